#!/usr/bin/env bash
# What packaging/ ships, checked by the tools that will read it: the systemd unit by
# systemd-analyze verify, the nginx site by nginx -t (with a throw-away certificate), the
# logrotate file by logrotate's dry run, and the example config by the server itself.
#   tests/server/packaging.sh build/stackwell-api
set -euo pipefail
api="$(realpath "$1")"
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for tool in systemd-analyze nginx openssl logrotate; do
  command -v "$tool" > /dev/null || { echo "packaging: $tool is not installed (make deps)"; exit 77; }
done

# The unit, pointing at this build's binary (verify wants the program to exist).
sed "s|/usr/local/bin/stackwell-api|$api|" "$here/packaging/stackwell-api.service" > "$work/stackwell-api.service"
out=$(systemd-analyze verify --man=no "$work/stackwell-api.service" 2>&1 || echo "FAILED")
# Users and folders of the target machine are not this one's: only the unit's own faults count.
out=$(grep -v -e "Failed to resolve user" -e "Failed to resolve group" <<< "$out" || true)
if [ -n "$out" ]; then echo "systemd-analyze verify: $out"; exit 1; fi

# The nginx site, inside a minimal main config, with a self-signed certificate.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=stackwell.example.org \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null
sed -e "s|/etc/letsencrypt/live/stackwell.example.org/fullchain.pem|$work/cert.pem|" \
    -e "s|/etc/letsencrypt/live/stackwell.example.org/privkey.pem|$work/key.pem|" \
    -e "s|/var/www/stackwell|$work/www|" "$here/packaging/nginx-stackwell.conf" > "$work/site.conf"
mkdir -p "$work/www" "$work/logs"
cat > "$work/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/logs/error.log;
events {}
http {
  include /etc/nginx/mime.types;
  access_log $work/logs/access.log;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  include $work/site.conf;
}
CONF
nginx -t -q -c "$work/nginx.conf" -p "$work" > /dev/null 2>&1 || { nginx -t -c "$work/nginx.conf" -p "$work"; exit 1; }

# logrotate reads the file without rotating anything (the service's user is the target machine's).
sed "s/create 0640 stackwell stackwell/create 0640 $(id -un) $(id -gn)/" "$here/packaging/stackwell-api.logrotate" > "$work/logrotate.conf"
logrotate -d -s "$work/logrotate.state" "$work/logrotate.conf" > "$work/logrotate.out" 2>&1 || {
  cat "$work/logrotate.out"; exit 1; }
if grep -qi "error" "$work/logrotate.out"; then cat "$work/logrotate.out"; exit 1; fi

# The example config is one this server takes (every member known and in range).
"$api" --config "$here/packaging/api.json" --database none --port 0 --log-file "$work/api.log" &
pid=$!
for _ in $(seq 50); do grep -q "listening on" "$work/api.log" 2> /dev/null && break; sleep 0.1; done
grep -q "listening on" "$work/api.log" || { echo "the example config was refused"; kill $pid 2> /dev/null; exit 1; }
kill -TERM $pid
wait $pid
echo "packaging: the unit, the nginx site, the logrotate file and the example config are accepted"
