#!/usr/bin/env python3
"""Serves the browser build's page (build-web/page/) the way it is meant to be served.

Usage: web/serve.py [--bind ADDRESS] [--port PORT] [FOLDER]

- the pre-compressed copy of a file (.br, else .gz, written by the build) when the browser
  accepts it, with Content-Encoding and Vary: Accept-Encoding;
- the right types (application/wasm lets the browser compile while it downloads);
- files whose names carry their hash (stackwell.1a2b3c4d5e.wasm) kept for a year; the page,
  its worker, manifest and icons with Cache-Control: no-cache and Last-Modified, so a visit
  checks for a new build and gets a short 304 when there is none;
- / answered with the page; only files inside FOLDER, no folder listings. Binds to 127.0.0.1 unless told otherwise
  (--bind 0.0.0.0 to reach it from a phone on the same network).
"""
import argparse
import email.utils
import http.server
import os
import re
import sys

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
    ".png": "image/png", ".ttf": "font/ttf", ".json": "application/json", ".svg": "image/svg+xml",
}
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]
HASHED = re.compile(r"\.[0-9a-f]{10}\.\w+$")


def cache_control(path):
    return "public, max-age=31536000, immutable" if HASHED.search(path) else "no-cache"


class Handler(http.server.SimpleHTTPRequestHandler):
    # Kept-alive connections: on a phone's link every new one costs a round trip.
    protocol_version = "HTTP/1.1"

    def send_head(self):
        path = self.translate_path(self.path)
        if self.path.split("?", 1)[0] == "/":
            path = os.path.join(self.directory, "stackwell.html")
        if not os.path.isfile(path):
            self.send_error(404, "Not found")
            return None
        accepted = {part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")}
        send, encoding = path, None
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix):
                send, encoding = path + suffix, name
                break
        try:
            f = open(send, "rb")
        except OSError:
            self.send_error(404, "Not found")
            return None
        stat = os.fstat(f.fileno())
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    f.close()
                    self.send_response(304)
                    self.send_header("Content-Length", "0")
                    self.send_header("Cache-Control", cache_control(path))
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError):
                pass
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(stat.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", cache_control(path))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.end_headers()
        return f

    def log_message(self, format, *args):
        if os.environ.get("STACKWELL_SERVE_QUIET") != "1":
            super().log_message(format, *args)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description="Serves the browser build of Stackwell.")
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--port", type=int, default=8000)
    p.add_argument("folder", nargs="?", default=os.path.join(os.path.dirname(here), "build-web", "page"))
    a = p.parse_args()
    folder = os.path.abspath(a.folder)

    def handler(*args, **kwargs):
        return Handler(*args, directory=folder, **kwargs)

    server = http.server.ThreadingHTTPServer((a.bind, a.port), handler)
    host, port = server.server_address[:2]
    print(f"serving {folder} at http://{host}:{port}/stackwell.html", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
