#!/usr/bin/env python3
"""Checks the loopback release server's routes from a plain socket, the way a strict client sees them."""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "release_server.py")


def raw_get(port, target, extra=b""):
    """Sends one request and returns everything the server sent until it closed the connection."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(b"GET " + target.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Test: yes\r\n" + extra + b"\r\n")
        data = b""
        while True:
            piece = s.recv(65536)
            if not piece:
                return data
            data += piece


def split_answer(data):
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return int(lines[0].split()[1]), headers, body


def dechunk(body):
    out, rest = b"", body
    while True:
        size_line, _, rest = rest.partition(b"\r\n")
        size = int(size_line, 16)
        if size == 0:
            return out
        out, rest = out + rest[:size], rest[size + 2:]


class ReleaseServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.asset = os.path.join(cls.dir.name, "asset.bin")
        with open(cls.asset, "wb") as f:
            f.write(bytes(range(256)) * 400)
        cls.routes = os.path.join(cls.dir.name, "routes.json")
        cls.log = os.path.join(cls.dir.name, "log.jsonl")
        cls.write_routes([
            {"path": "/list", "query": "per_page=20", "body": "[1]"},
            {"path": "/list", "body": "[2]"},
            {"path": "/assets/", "prefix": True, "file": cls.asset},
            {"path": "/chunked", "file": cls.asset, "chunked": True, "chunk_size": 1000},
            {"path": "/chunked-cut", "file": cls.asset, "chunked": True, "chunk_size": 1000, "truncate_at": 2500},
            {"path": "/cut", "file": cls.asset, "truncate_at": 777},
            {"path": "/lie", "body": "abc", "content_length": 10},
            {"path": "/unsized", "body": "abc", "content_length": None},
            {"path": "/go", "redirect": "/list"},
            {"path": "/moved", "redirect": "/list", "status": 301, "headers": [["X-Extra", "1"]]},
            {"path": "/stall", "body": "abcdef", "stall_at": 2, "stall_seconds": 0.3},
        ])
        port_file = os.path.join(cls.dir.name, "port")
        cls.server = subprocess.Popen([sys.executable, SCRIPT, "--routes", cls.routes, "--port-file", port_file,
                                       "--log", cls.log])
        deadline = time.time() + 20
        while not os.path.exists(port_file):
            if time.time() > deadline or cls.server.poll() is not None:
                raise RuntimeError("the release server did not start")
            time.sleep(0.01)
        with open(port_file) as f:
            cls.port = int(f.read())

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()
        cls.server.wait()
        cls.dir.cleanup()

    @classmethod
    def write_routes(cls, routes):
        with open(cls.routes + ".tmp", "w") as f:
            json.dump({"routes": routes}, f)
        os.replace(cls.routes + ".tmp", cls.routes)

    def asset_bytes(self):
        with open(self.asset, "rb") as f:
            return f.read()

    def test_routes_match_path_then_query(self):
        self.assertEqual(split_answer(raw_get(self.port, "/list?per_page=20"))[2], b"[1]")
        self.assertEqual(split_answer(raw_get(self.port, "/list?page=2"))[2], b"[2]")
        status, _, body = split_answer(raw_get(self.port, "/nowhere"))
        self.assertEqual((status, body), (404, b"no route"))
        status, headers, body = split_answer(raw_get(self.port, "/assets/any-name.zip"))
        self.assertEqual((status, headers["content-length"], body), (200, "102400", self.asset_bytes()))

    def test_chunked_and_cut_bodies(self):
        status, headers, body = split_answer(raw_get(self.port, "/chunked"))
        self.assertEqual(headers["transfer-encoding"], "chunked")
        self.assertNotIn("content-length", headers)
        self.assertEqual(dechunk(body), self.asset_bytes())
        _, _, body = split_answer(raw_get(self.port, "/chunked-cut"))
        self.assertFalse(body.endswith(b"0\r\n\r\n"))
        _, headers, body = split_answer(raw_get(self.port, "/cut"))
        self.assertEqual((headers["content-length"], body), ("102400", self.asset_bytes()[:777]))
        _, headers, body = split_answer(raw_get(self.port, "/lie"))
        self.assertEqual((headers["content-length"], body), ("10", b"abc"))
        _, headers, body = split_answer(raw_get(self.port, "/unsized"))
        self.assertNotIn("content-length", headers)
        self.assertEqual(body, b"abc")

    def test_redirects(self):
        status, headers, _ = split_answer(raw_get(self.port, "/go"))
        self.assertEqual((status, headers["location"]), (302, "/list"))
        status, headers, _ = split_answer(raw_get(self.port, "/moved"))
        self.assertEqual((status, headers["location"], headers["x-extra"]), (301, "/list", "1"))

    def test_stall_sends_part_then_nothing(self):
        started = time.time()
        _, _, body = split_answer(raw_get(self.port, "/stall"))
        self.assertEqual(body, b"ab")
        self.assertGreaterEqual(time.time() - started, 0.25)

    def test_every_request_is_logged(self):
        raw_get(self.port, "/list?per_page=20&x=%20y", b"Authorization: none\r\n")
        with open(self.log) as f:
            entries = [json.loads(line) for line in f]
        entry = entries[-1]
        self.assertEqual(entry["method"], "GET")
        self.assertEqual(entry["path"], "/list")
        self.assertEqual(entry["query"], "per_page=20&x=%20y")
        self.assertEqual(entry["route"], 1)  # the query is not exactly "per_page=20"
        self.assertIn(["X-Test", "yes"], entry["headers"])
        self.assertIn(["Authorization", "none"], entry["headers"])


if __name__ == "__main__":
    unittest.main()
