#!/usr/bin/env python3
"""A time-stamping authority for the tests: RFC 3161 requests over HTTP on 127.0.0.1, each
answered by `openssl ts -reply`. Prints the port it listens on, then serves until killed.
Besides /tsa, three paths answer wrongly: /tsa/garbage with DER that is no reply,
/tsa/other with a granted reply to another request, /tsa/rejecting with a rejection (the
configuration's section "rejecting" accepts no digest the request can use).

    tsa_server.py OPENSSL CONFIG KEY CERT WORKDIR
"""
import http.server
import os
import subprocess
import sys
import tempfile

OPENSSL, CONFIG, KEY, CERT, WORKDIR = sys.argv[1:6]
MAX_QUERY = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        if self.path not in ("/tsa", "/tsa/garbage", "/tsa/other", "/tsa/rejecting"):
            self.send_error(404, "no authority here")
            return
        length = int(self.headers.get("Content-Length", "0") or "0")
        if self.headers.get("Content-Type") != "application/timestamp-query" or not 0 < length <= MAX_QUERY:
            self.send_error(400, "expected an RFC 3161 query")
            return
        query = self.rfile.read(length)
        with tempfile.TemporaryDirectory(dir=WORKDIR) as folder:
            query_file = os.path.join(folder, "query")
            reply_file = os.path.join(folder, "reply")
            with open(query_file, "wb") as out:
                out.write(query)
            section = []
            if self.path == "/tsa/other":
                data_file = os.path.join(folder, "data")
                with open(data_file, "wb") as out:
                    out.write(b"another request")
                subprocess.run([OPENSSL, "ts", "-query", "-data", data_file, "-sha256", "-cert", "-out",
                                query_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            elif self.path == "/tsa/rejecting":
                section = ["-section", "rejecting"]
            done = subprocess.run([OPENSSL, "ts", "-reply", "-config", CONFIG] + section +
                                  ["-queryfile", query_file, "-inkey", KEY, "-signer", CERT, "-out", reply_file],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            if done.returncode != 0:
                self.send_error(500, "openssl ts -reply failed")
                return
            with open(reply_file, "rb") as reply:
                body = reply.read()
        if self.path == "/tsa/garbage":
            body = bytes([0x30, 0x03, 0x02, 0x01, 0x05])  # DER, but SEQUENCE { INTEGER 5 }
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
