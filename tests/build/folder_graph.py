#!/usr/bin/env python3
"""Prints which source folder includes which, and checks the layering:
rules/ includes the standard library only; engine/ includes no folder above it; board/ includes
nothing from screen/; at most one pair of folders includes each other.
Usage: tests/build/folder_graph.py [source root]"""
import re
import sys
from collections import defaultdict
from pathlib import Path

FOLDERS = ["app", "content", "board", "session", "screen", "services", "replay", "rules", "engine", "server"]
MAX_MUTUAL_PAIRS = 1

# The C++ standard library's headers (C++20), and the C headers it carries.
STD_HEADERS = set("""
algorithm any array atomic barrier bit bitset charconv chrono cmath compare complex concepts condition_variable
coroutine cstddef cstdint cstdio cstdlib cstring ctime cassert cctype cerrno cfenv cfloat cinttypes climits clocale
csetjmp csignal cstdarg cuchar cwchar cwctype deque exception execution filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore
set shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream
system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def main() -> int:
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    edges = defaultdict(lambda: defaultdict(int))
    problems = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp") or "web" in path.relative_to(root / folder).parts[:-1]:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            where = path.relative_to(root)
            for kind, name in INCLUDE.findall(text):
                target = name.split("/")[0] if "/" in name else None
                if kind == '"' and target in FOLDERS and target != folder:
                    edges[folder][target] += 1
                if folder == "rules":
                    if kind == '"' and target != "rules":
                        problems.append(f"{where}: rules/ includes \"{name}\", outside the rules")
                    if kind == "<" and name not in STD_HEADERS:
                        problems.append(f"{where}: rules/ includes <{name}>, not the standard library")
    print("folder includes (number of include lines):")
    for folder in FOLDERS:
        targets = edges.get(folder, {})
        listed = ", ".join(f"{t} ({n})" for t, n in sorted(targets.items())) or "-"
        print(f"  {folder:9} -> {listed}")
    for target in edges.get("engine", {}):
        problems.append(f"engine/ includes {target}/: engine/ knows nothing above it")
    if "screen" in edges.get("board", {}):
        problems.append("board/ includes screen/")
    mutual = sorted({tuple(sorted((a, b))) for a in edges for b in edges[a] if a in edges.get(b, {})})
    print("folders that include each other:", ", ".join(f"{a}-{b}" for a, b in mutual) or "none")
    if len(mutual) > MAX_MUTUAL_PAIRS:
        problems.append(f"{len(mutual)} pairs of folders include each other (at most {MAX_MUTUAL_PAIRS})")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
