#!/usr/bin/env python3
"""A stand-in for the maker's web site, on loopback only, for the update tests.

GET /humbel_update.php?...  answers as the current mode says:
    202, 200, 404        that status, a short body
    redirect             three redirects, then 202
    toomany              redirects without end
    hang                 reads the request and never answers (closes after 20 s)
    trickle              sends a 202 answer one byte a second
    delay                waits `delay` ms, then 202
    keepalive            202 with no body and no `Connection: close`: the
                         connection stays open for another request
GET /__mode?mode=M&delay=MS  sets the mode;  GET /__log  lists the requests
seen (method, path, headers as JSON);  GET /__reset clears the log.
The server exits by itself after --lifetime seconds.
"""
import argparse
import json
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

state = {"mode": "202", "delay": 0, "log": []}
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)

        if url.path == "/__mode":
            with lock:
                state["mode"] = query.get("mode", ["202"])[0]
                state["delay"] = int(query.get("delay", ["0"])[0])
            return self.reply(200, b"ok")
        if url.path == "/__log":
            with lock:
                body = json.dumps(state["log"]).encode()
            return self.reply(200, body)
        if url.path == "/__reset":
            with lock:
                state["log"].clear()
            return self.reply(200, b"ok")

        with lock:
            state["log"].append({"method": self.command, "path": self.path,
                                 "headers": dict(self.headers.items())})
            mode, delay = state["mode"], state["delay"]

        if url.path.startswith("/hop/"):
            hop = int(url.path.split("/")[2])
            if mode == "toomany" or hop < 3:
                return self.reply(302, headers=[("Location", "/hop/%d" % (hop + 1))])
            return self.reply(202, b"newer")

        if mode == "redirect" or mode == "toomany":
            return self.reply(302, headers=[("Location", "/hop/1")])
        if mode == "hang":
            time.sleep(20)
            self.close_connection = True
            return
        if mode == "trickle":
            answer = b"HTTP/1.1 202 Accepted\r\nContent-Length: 5\r\nConnection: close\r\n\r\nnewer"
            try:
                for i in range(len(answer)):
                    self.wfile.write(answer[i:i + 1])
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass   # the client gave up
            self.close_connection = True
            return
        if mode == "keepalive":
            self.send_response(202)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "delay":
            time.sleep(delay / 1000.0)
            return self.reply(202, b"newer")
        return self.reply(int(mode), b"body that is never read")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--lifetime", type=float, default=900)
    args = parser.parse_args()

    # Exit with the test program that started this server, even when it dies
    # without stopping it.
    parent = os.getppid()

    def watch_parent():
        while os.getppid() == parent:
            time.sleep(0.2)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()

    ThreadingHTTPServer.allow_reuse_address = True
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    stopper = threading.Timer(args.lifetime, server.shutdown)
    stopper.daemon = True
    stopper.start()
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
