#!/usr/bin/env python3
"""A static HTTPS server on 127.0.0.1 for the online catalogue's tests.

usage: https_server.py ROOT CERT KEY PORT_FILE LOG_FILE

Serves the files of ROOT with ETag and Last-Modified (and 304 for a
matching If-None-Match). ROOT/behaviour.json, read on every request, can
make a path misbehave: {"/x.dat": {"status": 404} | {"redirect": URL} |
{"stall": SECONDS} | {"delay": SECONDS} (then answers as usual) |
{"cut": BYTES} (announces the whole file, sends BYTES, closes)}. Every request is appended to LOG_FILE as one JSON line: the
method, the path and the headers.
"""
import hashlib
import http.server
import json
import os
import ssl
import sys
import time

ROOT, CERT, KEY, PORT_FILE, LOG_FILE = sys.argv[1:6]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def behaviour(self):
        try:
            with open(os.path.join(ROOT, "behaviour.json")) as f:
                return json.load(f).get(self.path, {})
        except FileNotFoundError:
            return {}

    def do_GET(self):
        # The absolute form ("GET https://host/path"), which servers must take
        # and wine's WinHTTP sends through a proxy's tunnel.
        if self.path.startswith("https://"):
            self.path = "/" + self.path.split("/", 3)[3] if self.path.count("/") >= 3 else "/"
        with open(LOG_FILE, "a") as log:
            log.write(json.dumps({"method": "GET", "path": self.path, "headers": dict(self.headers)}) + "\n")
        how = self.behaviour()
        if "stall" in how:
            time.sleep(how["stall"])
            return self.close_now()
        if "delay" in how:
            time.sleep(how["delay"])
        if "status" in how:
            return self.answer(how["status"], b"no\n")
        if "redirect" in how:
            self.send_response(302)
            self.send_header("Location", how["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        path = os.path.join(ROOT, self.path.lstrip("/").split("?")[0])
        if not os.path.isfile(path):
            return self.answer(404, b"not found\n")
        with open(path, "rb") as f:
            body = f.read()
        etag = '"' + hashlib.sha256(body).hexdigest()[:16] + '"'
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: how["cut"]] if "cut" in how else body)
        if "cut" in how:
            self.close_now()

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def close_now(self):
        self.wfile.flush()
        self.close_connection = True


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(PORT_FILE + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(PORT_FILE + ".part", PORT_FILE)
server.serve_forever()
