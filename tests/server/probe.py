#!/usr/bin/env python3
"""Hostile-client probes of stackwell-api, on loopback, bounded in time.

    tests/server/probe.py build/stackwell-api [--before OLD_EXE] [--seconds 30]

Runs each probe against a fresh server process and prints the figures; with --before, the same
probes run first against another build and both columns are printed side by side (the other
build is measured, never checked). Exits 1 when a figure of the server under test misses its
bound. The bounds are loose enough for a busy two-core machine; the goals are printed beside them.
"""

import argparse
import json
import os
import platform
import re
import resource
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

REQUEST = b"GET /stackwell HTTP/1.1\r\nHost: probe\r\n\r\n"


class Server:
    """One stackwell-api process on a free loopback port, its access log thrown away (a server
    without log_file writes it to stdout, a later one takes the file)."""

    def __init__(self, exe, config):
        self.dir = tempfile.TemporaryDirectory()
        path = os.path.join(self.dir.name, "config.json")
        with open(path, "w") as f:
            json.dump(dict(config, host="127.0.0.1", port=0, log_file="/dev/null"), f)
        self.proc = subprocess.Popen([exe, "--config", path], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 10
        self.port = 0
        while time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            found = re.search(r"127\.0\.0\.1:(\d+)/", line)
            if found:
                self.port = int(found.group(1))
                break
            if not line and self.proc.poll() is not None:
                break
        if not self.port:
            raise RuntimeError(f"{exe} did not start")
        # Keep its stderr drained so it never blocks on a full pipe.
        threading.Thread(target=lambda: self.proc.stderr.read(), daemon=True).start()

    def rss_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.dir.cleanup()


def read_response(sock):
    """One whole response from a blocking socket; its status, or 0 when the server hung up."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return 0
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = re.search(rb"(?i)\r\ncontent-length:\s*(\d+)", head)
    need = int(length.group(1)) if length else 0
    while len(body) < need:
        chunk = sock.recv(65536)
        if not chunk:
            break
        body += chunk
    return int(head[9:12])


def one_request(port, timeout=2.0):
    """A fresh connection, one request; (latency in ms, status) or (None, 0) on a failure."""
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
            s.sendall(REQUEST)
            status = read_response(s)
    except OSError:
        return None, 0
    return (time.monotonic() - start) * 1000, status


def probe_sequential(port, seconds):
    """One kept-alive connection, requests one after another."""
    times = []
    with socket.create_connection(("127.0.0.1", port), timeout=3) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        end = time.monotonic() + seconds
        while time.monotonic() < end and len(times) < 5000:
            start = time.monotonic()
            s.sendall(REQUEST)
            if read_response(s) != 200:
                break
            times.append((time.monotonic() - start) * 1000)
    if not times:
        return {"requests": 0, "mean_ms": float("inf"), "p99_ms": float("inf")}
    times.sort()
    return {"requests": len(times), "mean_ms": statistics.fmean(times),
            "p99_ms": times[min(len(times) - 1, int(len(times) * 0.99))]}


def wrk_ms(text):
    value, unit = float(text[:-2] if text.endswith(("us", "ms")) else text[:-1]), text.lstrip("0123456789.")
    return value * {"us": 0.001, "ms": 1.0, "s": 1000.0, "m": 60000.0}[unit]


def probe_wrk(port, seconds, connections, close):
    threads = max(2, min(8, len(os.sched_getaffinity(0)) // 2))
    cmd = ["wrk", "-t", str(threads), "-c", str(connections), "-d", f"{seconds}s", "--latency",
           "--timeout", "2s"]
    if close:
        cmd += ["-H", "Connection: close"]
    out = subprocess.run(cmd + [f"http://127.0.0.1:{port}/stackwell"], capture_output=True, text=True,
                         timeout=seconds + 60).stdout
    rps = re.search(r"Requests/sec:\s*([\d.]+)", out)
    p99 = re.search(r"\n\s*99%\s+(\S+)", out)
    errors = re.search(r"connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    socket_errors = [int(x) for x in errors.groups()] if errors else [0, 0, 0, 0]
    return {"rps": float(rps.group(1)) if rps else 0.0,
            "p99_ms": wrk_ms(p99.group(1)) if p99 else float("inf"),
            "errors": sum(socket_errors[:3]) + (int(non2xx.group(1)) if non2xx else 0),
            "timeouts": socket_errors[3]}


def probe_slow(port, count, seconds):
    """`count` clients sending a request a byte a second while a normal client asks every 100 ms."""
    line = b"GET /stackwell HTTP/1.1\r\nHost: probe\r\nX-Slow: " + b"s" * 64 + b"\r\n\r\n"
    sel = selectors.DefaultSelector()
    slow = []
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        slow.append({"sock": s, "start": time.monotonic(), "sent": 0, "cut": None})
        sel.register(s, selectors.EVENT_READ, slow[-1])
    normal = []
    stop = threading.Event()

    def ask():
        while not stop.is_set():
            normal.append(one_request(port)[0])
            stop.wait(0.1)

    asker = threading.Thread(target=ask)
    asker.start()
    end = time.monotonic() + seconds
    next_byte = time.monotonic()
    while time.monotonic() < end and any(c["cut"] is None for c in slow):
        if time.monotonic() >= next_byte:
            for c in slow:
                if c["cut"] is None and c["sent"] < len(line):
                    try:
                        c["sent"] += c["sock"].send(line[c["sent"]:c["sent"] + 1])
                    except BlockingIOError:
                        pass
                    except OSError:
                        c["cut"] = time.monotonic() - c["start"]
            next_byte += 1.0
        for key, _ in sel.select(timeout=0.05):
            c = key.data
            try:
                data = c["sock"].recv(4096)
            except OSError:
                data = b""
            if not data and c["cut"] is None:
                c["cut"] = time.monotonic() - c["start"]
                sel.unregister(c["sock"])
    stop.set()
    asker.join()
    for c in slow:
        c["sock"].close()
    sel.close()
    cuts = [c["cut"] for c in slow if c["cut"] is not None]
    answered = [t for t in normal if t is not None]
    return {"slow": count, "cut": len(cuts),
            "cut_first_s": min(cuts) if cuts else float("nan"), "cut_last_s": max(cuts) if cuts else float("nan"),
            "normal": len(normal), "normal_failed": len(normal) - len(answered),
            "normal_max_ms": max(answered) if answered else float("inf")}


def probe_flood(port, clients, lines):
    """Clients sending `lines` header lines of 1 KB each, then the end of the headers."""
    header = b"X-Flood: " + b"f" * 1013 + b"\r\n"
    block = header * 64
    results = [None] * clients

    def flood(i):
        sent, status = 0, 0
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                s.sendall(b"GET /stackwell HTTP/1.1\r\nHost: probe\r\n")
                try:
                    while sent < lines:
                        s.sendall(block)
                        sent += 64
                    s.sendall(b"\r\n")
                except OSError:
                    pass  # the server stopped reading: what it answered may still be there
                try:
                    status = read_response(s)
                except OSError:
                    status = 0
        except OSError:
            pass
        results[i] = (min(sent, lines), status)

    start = time.monotonic()
    workers = [threading.Thread(target=flood, args=(i,)) for i in range(clients)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    statuses = sorted({r[1] for r in results})
    return {"clients": clients, "lines_sent_max": max(r[0] for r in results), "statuses": statuses,
            "seconds": time.monotonic() - start}


def probe_idle(port, count):
    """`count` connections, each served once and then left open."""
    sel = selectors.DefaultSelector()
    socks, answered = [], 0
    start = time.monotonic()
    for i in range(count):
        s = socket.socket()
        s.setblocking(False)
        # Spread over loopback addresses so the client's ports last.
        s.bind((f"127.0.{10 + i // 10000}.{1 + (i // 250) % 250}", 0))
        s.connect_ex(("127.0.0.1", port))
        socks.append(s)
        sel.register(s, selectors.EVENT_WRITE, {"sent": False, "buf": b""})
    end = start + 60
    pending = count
    while pending and time.monotonic() < end:
        for key, events in sel.select(timeout=0.5):
            s, st = key.fileobj, key.data
            if not st["sent"]:
                try:
                    s.send(REQUEST)
                    st["sent"] = True
                    sel.modify(s, selectors.EVENT_READ, st)
                except OSError:
                    sel.unregister(s)
                    pending -= 1
                continue
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            st["buf"] += data
            if not data or b"\r\n\r\n" in st["buf"] and st["buf"].endswith(b"}"):
                if data and st["buf"].startswith(b"HTTP/1.1 200"):
                    answered += 1
                sel.unregister(s)
                pending -= 1
    setup = time.monotonic() - start
    time.sleep(0.5)
    return socks, sel, {"connections": count, "answered": answered, "setup_s": setup}


def run_all(exe, seconds, idle_count, slow_count):
    fig = {}
    base = {"max_connections": 30000, "per_ip_connections": 0}
    server = Server(exe, base)
    try:
        fig["sequential"] = probe_sequential(server.port, 3)
        fig["rss_sequential"] = server.rss_mb()
        fig["wrk_keepalive"] = probe_wrk(server.port, seconds, 256, close=False)
        fig["rss_wrk_keepalive"] = server.rss_mb()
        fig["wrk_close"] = probe_wrk(server.port, seconds, 256, close=True)
        fig["rss_wrk_close"] = server.rss_mb()
        fig["slow"] = probe_slow(server.port, slow_count, 15)
        fig["rss_slow"] = server.rss_mb()
        fig["flood"] = probe_flood(server.port, 8, 100000)
        time.sleep(0.5)
        fig["rss_flood"] = server.rss_mb()
        fig["after_flood"] = one_request(server.port)[1]
    finally:
        server.close()
    # Idle connections are held longer than the default keep-alive, so the count is all open at once.
    server = Server(exe, dict(base, keep_alive_timeout_ms=120000, request_timeout_ms=120000))
    try:
        socks, sel, fig["idle"] = probe_idle(server.port, idle_count)
        fig["rss_idle"] = server.rss_mb()
        fig["idle"]["normal_ms"] = one_request(server.port)[0]
        for s in socks:
            s.close()
        sel.close()
    finally:
        server.close()
    return fig


def fmt(v):
    if v is None:
        return "-"
    if isinstance(v, float):
        return f"{v:,.3f}" if abs(v) < 10 else f"{v:,.0f}" if abs(v) >= 1000 else f"{v:,.1f}"
    return str(v)


ROWS = [
    ("one keep-alive connection: mean ms", lambda f: f["sequential"]["mean_ms"], "< 0.2", lambda v: v < 1.0),
    ("  p99 ms", lambda f: f["sequential"]["p99_ms"], "", None),
    ("wrk 256 keep-alive: req/s", lambda f: f["wrk_keepalive"]["rps"], ">= close req/s", None),
    ("  p99 ms", lambda f: f["wrk_keepalive"]["p99_ms"], "< 10", lambda v: v < 50),
    ("  errors", lambda f: f["wrk_keepalive"]["errors"], "0", lambda v: v == 0),
    ("  time-outs", lambda f: f["wrk_keepalive"]["timeouts"], "0", lambda v: v == 0),
    ("wrk 256 Connection: close: req/s", lambda f: f["wrk_close"]["rps"], "", None),
    ("  p99 ms", lambda f: f["wrk_close"]["p99_ms"], "", None),
    ("  errors + time-outs", lambda f: f["wrk_close"]["errors"] + f["wrk_close"]["timeouts"], "", None),
    ("keep-alive / close req/s", lambda f: f["wrk_keepalive"]["rps"] / max(f["wrk_close"]["rps"], 1), ">= 1",
     lambda v: v >= 1),
    ("slow clients (a byte a second)", lambda f: f["slow"]["slow"], "", None),
    ("  cut", lambda f: f["slow"]["cut"], "all", None),
    ("  first cut after s", lambda f: f["slow"]["cut_first_s"], "10", lambda v: 9.5 <= v <= 12.5),
    ("  last cut after s", lambda f: f["slow"]["cut_last_s"], "10", lambda v: 9.5 <= v <= 12.5),
    ("  normal requests meanwhile", lambda f: f["slow"]["normal"], "", None),
    ("  normal requests failed", lambda f: f["slow"]["normal_failed"], "0", lambda v: v == 0),
    ("  normal request slowest ms", lambda f: f["slow"]["normal_max_ms"], "< 100", lambda v: v < 250),
    ("header flood (8 x 100,000 lines of 1 KB)", lambda f: f["flood"]["clients"], "", None),
    ("  statuses", lambda f: "/".join(map(str, f["flood"]["statuses"])), "431", lambda v: v == "431"),
    ("  most lines sent", lambda f: f["flood"]["lines_sent_max"], "", None),
    ("  normal request after it", lambda f: f["after_flood"], "200", lambda v: v == 200),
    ("idle keep-alive connections", lambda f: f["idle"]["connections"], "10,000", None),
    ("  answered", lambda f: f["idle"]["answered"], "all", None),
    ("  normal request with them open ms", lambda f: f["idle"]["normal_ms"], "", lambda v: v is not None and v < 250),
    ("RSS MB after sequential", lambda f: f["rss_sequential"], "< 64", lambda v: v < 64),
    ("RSS MB after wrk keep-alive", lambda f: f["rss_wrk_keepalive"], "< 64", lambda v: v < 64),
    ("RSS MB after wrk close", lambda f: f["rss_wrk_close"], "< 64", lambda v: v < 64),
    ("RSS MB after slow clients", lambda f: f["rss_slow"], "< 64", lambda v: v < 64),
    ("RSS MB after header flood", lambda f: f["rss_flood"], "< 64", lambda v: v < 64),
    ("RSS MB with the idle connections", lambda f: f["rss_idle"], "< 128", lambda v: v < 128),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("exe")
    ap.add_argument("--before", help="another build, measured side by side, not checked")
    ap.add_argument("--seconds", type=int, default=30, help="length of each wrk run")
    ap.add_argument("--idle", type=int, default=10000, help="idle keep-alive connections")
    ap.add_argument("--slow", type=int, default=1000, help="slow clients")
    args = ap.parse_args()
    if not shutil.which("wrk"):
        sys.exit("probe: wrk is missing (Debian package wrk)")
    # Room for the idle connections on both ends: the server inherits this limit.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    idle = min(args.idle, hard - 200)

    model = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    cores = len(os.sched_getaffinity(0))
    print(f"machine: {platform.node()}, {cores} cores, {model}, load {os.getloadavg()[0]:.1f}; wrk {args.seconds} s per run")
    columns = []
    if args.before:
        columns.append(("before", run_all(args.before, args.seconds, idle, args.slow)))
    columns.append(("after", run_all(args.exe, args.seconds, idle, args.slow)))

    failed = []
    names = " | ".join(f"{n:>12}" for n, _ in columns)
    print(f"{'probe':<42} | {names} | {'goal':>14} | check")
    print("-" * (70 + 15 * len(columns)))
    after = columns[-1][1]
    for label, get, goal, check in ROWS:
        values = []
        for _, f in columns:
            try:
                values.append(get(f))
            except (KeyError, TypeError, ZeroDivisionError):
                values.append(None)
        verdict = ""
        if check is not None:
            ok = values[-1] is not None and check(values[-1])
            verdict = "ok" if ok else "MISSED"
            if not ok:
                failed.append(label.strip())
        cells = " | ".join(f"{fmt(v):>12}" for v in values)
        print(f"{label:<42} | {cells} | {goal:>14} | {verdict}")
    if after["slow"]["cut"] != after["slow"]["slow"]:
        failed.append("every slow client cut")
    if after["idle"]["answered"] != after["idle"]["connections"]:
        failed.append("every idle connection answered")
    print(f"(close-mode 42k req/s on the 15-core machine: keep-alive here is "
          f"{after['wrk_keepalive']['rps'] / 42000:.2f}x that)")
    if failed:
        print("probe: MISSED " + "; ".join(failed))
        sys.exit(1)
    print("probe: every figure within its bound")


if __name__ == "__main__":
    main()
