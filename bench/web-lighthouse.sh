#!/usr/bin/env bash
# Lighthouse (npm's, run on Debian's chromium) on the built page served by web/serve.py: prints
# the accessibility and best-practices scores and every audit of theirs that did not pass.
# Usage: bench/web-lighthouse.sh [PAGE_FOLDER]   (default build-web/page; make web first)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/build-web/page}"
tools="$root/build-web/lighthouse"
if [ ! -x "$tools/node_modules/.bin/lighthouse" ]; then
  mkdir -p "$tools"
  (cd "$tools" && [ -f package.json ] || echo '{"private": true}' >"$tools/package.json"
   cd "$tools" && npm install --no-audit --no-fund --loglevel=error lighthouse@12)
fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
STACKWELL_SERVE_QUIET=1 python3 "$root/web/serve.py" --port "$port" "$folder" >/dev/null &
server=$!
trap 'kill $server' EXIT
sleep 1
report="$root/build-web/lighthouse/report.json"
CHROME_PATH="${CHROMIUM:-$(command -v chromium)}" "$tools/node_modules/.bin/lighthouse" "http://127.0.0.1:$port/" \
  --only-categories=accessibility,best-practices --form-factor=mobile --screenEmulation.deviceScaleFactor=3 \
  --chrome-flags="--headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader" \
  --output=json --output-path="$report" --quiet
python3 - "$report" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"lighthouse {r['lighthouseVersion']} on {r['environment']['hostUserAgent'].split(') ')[-1]}:",
      ", ".join(f"{c['title'].lower()} {c['score']:.2f}" for c in r["categories"].values()))
for c in r["categories"].values():
    for ref in c["auditRefs"]:
        a = r["audits"][ref["id"]]
        if ref.get("weight", 0) > 0 and a.get("score") is not None and a["score"] < 1:
            print(f"  {c['title']}: {a['title']} ({a['score']})")
PY
