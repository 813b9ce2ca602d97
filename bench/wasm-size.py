#!/usr/bin/env python3
"""Where the page's WebAssembly goes: its code by library and its largest functions.

Usage: bench/wasm-size.py PROGRAM.wasm [--top N] [--archives DIR...] [--objects DIR...]

PROGRAM.wasm must keep its function names (a link with --profiling-funcs: the same code as the
shipped one, plus a name section). Each function is put in the library that defines it, by the
symbols of the static libraries and object files given (llvm-nm); what none of them defines is
emscripten's own (libc, libc++, malloc, its JS glue's helpers) or named by its prefix.
"""
import argparse
import collections
import os
import subprocess
import sys


def leb(data, at):
    result = shift = 0
    while True:
        b = data[at]
        at += 1
        result |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return result, at


def sections(data):
    at = 8
    while at < len(data):
        kind = data[at]
        size, at = leb(data, at + 1)
        yield kind, data[at:at + size]
        at += size


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    imported = 0
    bodies, names, other = [], {}, collections.Counter()
    for kind, body in sections(data):
        if kind == 2:  # imports: functions among them take the first indices
            count, at = leb(body, 0)
            for _ in range(count):
                for _ in range(2):
                    n, at = leb(body, at)
                    at += n
                k = body[at]
                at += 1
                if k == 0:
                    _, at = leb(body, at)
                    imported += 1
                elif k == 1:
                    at += 1
                    flags, at = leb(body, at)
                    _, at = leb(body, at)
                    if flags & 1:
                        _, at = leb(body, at)
                elif k == 2:
                    flags, at = leb(body, at)
                    _, at = leb(body, at)
                    if flags & 1:
                        _, at = leb(body, at)
                elif k == 3:
                    at += 2
        elif kind == 10:  # code
            count, at = leb(body, 0)
            for _ in range(count):
                size, start = leb(body, at)
                bodies.append(start + size - at)
                at = start + size
        elif kind == 0:
            n, at = leb(body, 0)
            if body[at:at + n] == b"name":
                at += n
                while at < len(body):
                    sub = body[at]
                    size, at = leb(body, at + 1)
                    end = at + size
                    if sub == 1:
                        count, p = leb(body, at)
                        for _ in range(count):
                            index, p = leb(body, p)
                            n, p = leb(body, p)
                            names[index] = body[p:p + n].decode("utf-8", "replace")
                            p += n
                    at = end
            else:
                other["custom " + body[at:at + n].decode("utf-8", "replace")] += len(body)
        else:
            other[{1: "types", 2: "imports", 3: "functions", 4: "tables", 5: "memory", 6: "globals",
                   7: "exports", 8: "start", 9: "elements", 11: "data", 12: "data count"}.get(kind, str(kind))] += len(body)
    funcs = [(names.get(imported + i, f"function {imported + i}"), size) for i, size in enumerate(bodies)]
    return funcs, other


def defined(path):
    out = subprocess.run(["llvm-nm", "--defined-only", "--no-sort", "-j", "-C", path], capture_output=True, text=True)
    return set(line.strip() for line in out.stdout.split("\n") if line.strip())


def main():
    p = argparse.ArgumentParser()
    p.add_argument("wasm")
    p.add_argument("--top", type=int, default=40)
    p.add_argument("--lib", action="append", default=[], metavar="NAME=FILE[,FILE...]",
                   help="a library's name and its archives or object files")
    a = p.parse_args()
    owners = {}
    for item in a.lib:
        name, files = item.split("=", 1)
        for f in files.split(","):
            for symbol in defined(f):
                owners.setdefault(symbol, name)
    funcs, other = read(a.wasm)
    demangled = subprocess.run(["llvm-cxxfilt"], input="\n".join(n for n, _ in funcs), capture_output=True,
                               text=True).stdout.split("\n")

    def library(name, plain):
        if name in owners:
            return owners[name]
        if plain in owners:
            return owners[plain]
        if plain.startswith(("std::", "void std::", "bool std::")):
            return "libc++"
        if plain.startswith(("nlohmann::", "fmt::", "spdlog::")):
            return plain.split("::")[0]
        if plain.startswith("__cxa") or plain.startswith("__cxxabiv1") or "typeinfo" in plain:
            return "libc++abi"
        return "libc and emscripten"

    by_lib = collections.Counter()
    count = collections.Counter()
    rows = []
    for (name, size), plain in zip(funcs, demangled):
        lib = library(name, plain)
        by_lib[lib] += size
        count[lib] += 1
        rows.append((size, lib, plain))
    code = sum(by_lib.values())
    total = os.path.getsize(a.wasm) - other.get("custom name", 0)
    print(f"{a.wasm}: {total} bytes without its names; code {code} bytes in {len(funcs)} functions")
    print("\n| library | code bytes | share | functions |\n|---|---:|---:|---:|")
    for lib, size in by_lib.most_common():
        print(f"| {lib} | {size:,} | {100 * size / code:.1f} % | {count[lib]} |")
    print("\n| section | bytes |\n|---|---:|")
    for kind, size in other.most_common():
        if kind != "custom name":
            print(f"| {kind} | {size:,} |")
    print(f"\n| the {a.top} largest functions | library | bytes |\n|---|---|---:|")
    for size, lib, plain in sorted(rows, reverse=True)[:a.top]:
        shown = plain if len(plain) < 110 else plain[:107] + "..."
        print(f"| `{shown.replace('|', '/')}` | {lib} | {size:,} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
