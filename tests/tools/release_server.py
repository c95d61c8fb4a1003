#!/usr/bin/env python3
"""A loopback stand-in for the release service and its downloads, for tests. Standard library only.

Usage:
  release_server.py --routes ROUTES.json [--port-file FILE] [--log FILE]
                    [--tls-cert CERT.pem --tls-key KEY.pem] [--hold-until FILE]

It listens on 127.0.0.1 on a free port. Once it listens it writes the port to FILE with --port-file
(through a temporary file and a rename, so a reader never sees half of it), and otherwise prints it on a
line of its own on standard output. With --tls-cert and --tls-key it speaks HTTPS with that certificate. With
--hold-until, every connection it accepts waits, before anything is read from it (before the handshake, with HTTPS),
until FILE exists (300 seconds at most). It runs until it is killed.

The route table is read again for every request, so a test may replace ROUTES.json (write a new file and
rename it over the old one) while the server runs. Its form:

  {"routes": [ROUTE, ...]}

The first route that matches a request answers it; a request no route matches gets 404 "no route".
A ROUTE is an object with these members, all optional but "path":
  "path"               the request path without its query, matched exactly ("/repos/a/b/releases")
  "prefix"             true: "path" is a prefix of the request path instead
  "query"              when present, the raw query (the text after "?") must equal it
  "method"             when present, the request method must equal it (default: any)
  "status"             status code (default 200, or 302 with "redirect")
  "body"               the answer's body as text (UTF-8)
  "file"               path of a file whose bytes are the body (instead of "body")
  "headers"            [[name, value], ...] extra answer headers
  "redirect"           value of the Location header (a path on this server or a whole address)
  "chunked"            true: Transfer-Encoding chunked, in pieces of "chunk_size" bytes (default 4096)
  "content_length"     the Content-Length sent instead of the body's real length (a lie); null for none
  "truncate_at"        send only this many body bytes, then close the connection
  "stall_at"           send only this many body bytes, then keep the connection open and send nothing more
  "stall_headers"      true: read the request and never answer it
  "stall_seconds"      how long a stall lasts at most (default 300); the connection is closed afterwards
Every answer carries "Connection: close" and the connection is closed after it.

With --log FILE, every request is appended to FILE as one JSON line, before it is answered:
  {"method": "GET", "path": "/a", "query": "x=1", "headers": [[name, value], ...], "route": INDEX-or-null}
"path" is the raw request path without the query and "query" the raw text after "?" ("" when none).
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time

ARGS = None
LOG_LOCK = threading.Lock()


def load_routes():
    with open(ARGS.routes, "rb") as f:
        return json.loads(f.read().decode("utf-8")).get("routes", [])


def find_route(routes, method, path, query):
    for index, route in enumerate(routes):
        wanted = route.get("path", "")
        matched = path.startswith(wanted) if route.get("prefix") else path == wanted
        if not matched:
            continue
        if "query" in route and route["query"] != query:
            continue
        if "method" in route and route["method"] != method:
            continue
        return index, route
    return None, None


def log_request(entry):
    if not ARGS.log:
        return
    line = json.dumps(entry) + "\n"
    with LOG_LOCK:
        with open(ARGS.log, "a", encoding="utf-8") as f:
            f.write(line)
            f.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "release-server"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def setup(self):
        if ARGS.hold_until:
            deadline = time.monotonic() + 300
            while not os.path.exists(ARGS.hold_until) and time.monotonic() < deadline:
                time.sleep(0.01)
        super().setup()

    def handle_any(self):
        raw = self.path
        path, _, query = raw.partition("?")
        routes = load_routes()
        index, route = find_route(routes, self.command, path, query)
        log_request({
            "method": self.command,
            "path": path,
            "query": query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "route": index,
        })
        self.close_connection = True
        if route is None:
            self.answer({"status": 404, "body": "no route"})
        else:
            self.answer(route)

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = handle_any

    def stall(self, route):
        time.sleep(float(route.get("stall_seconds", 300)))

    def answer(self, route):
        if route.get("stall_headers"):
            self.stall(route)
            return
        if "file" in route:
            with open(route["file"], "rb") as f:
                size = os.fstat(f.fileno()).st_size
                self.send_body(route, size, f)
        else:
            data = route.get("body", "").encode("utf-8")
            self.send_body(route, len(data), data)

    def send_body(self, route, size, source):
        status = int(route.get("status", 302 if "redirect" in route else 200))
        self.send_response(status)
        for name, value in route.get("headers", []):
            self.send_header(name, value)
        if "redirect" in route:
            self.send_header("Location", route["redirect"])
        chunked = bool(route.get("chunked"))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif "content_length" in route:
            if route["content_length"] is not None:
                self.send_header("Content-Length", str(int(route["content_length"])))
        else:
            self.send_header("Content-Length", str(size))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command == "HEAD":
            return

        # How many body bytes go out, and what happens after them.
        limit = size
        if "truncate_at" in route:
            limit = min(limit, int(route["truncate_at"]))
        if "stall_at" in route:
            limit = min(limit, int(route["stall_at"]))
        cut = limit < size

        if chunked:
            piece = max(1, int(route.get("chunk_size", 4096)))
            sent = 0
            while sent < limit:
                length = min(piece, size - sent)
                data = read_at(source, sent, length)
                self.wfile.write(b"%x\r\n" % length)
                if sent + length > limit:
                    self.wfile.write(data[: limit - sent])
                    sent = limit
                    break
                self.wfile.write(data + b"\r\n")
                sent += length
            if not cut:
                self.wfile.write(b"0\r\n\r\n")
        else:
            send_bytes(self.connection, self.wfile, source, limit)
        self.wfile.flush()
        if cut and "stall_at" in route:
            self.stall(route)


def read_at(source, offset, length):
    if isinstance(source, bytes):
        return source[offset:offset + length]
    source.seek(offset)
    return source.read(length)


def send_bytes(connection, wfile, source, count):
    if count <= 0:
        return
    if isinstance(source, bytes):
        wfile.write(source[:count])
        return
    wfile.flush()
    connection.sendfile(source, 0, count)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        # Clients that hang up, and handshakes a client refuses, are part of the tests.
        pass


def write_port_file(path, port):
    temporary = path + ".tmp"
    with open(temporary, "w") as f:
        f.write("%d\n" % port)
    os.replace(temporary, path)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description="Loopback release server for tests.")
    parser.add_argument("--routes", required=True)
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--hold-until")
    ARGS = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    if ARGS.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.tls_cert, ARGS.tls_key)
        # The handshake runs on the connection's own thread, so a refused one never holds up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    port = server.server_address[1]
    if ARGS.port_file:
        write_port_file(ARGS.port_file, port)
    else:
        print(port, flush=True)
    try:
        server.serve_forever(poll_interval=0.05)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
