#!/usr/bin/env python3
"""A small HTTP/1.1 server for the tests of the HTTP client and the game.

It listens on 127.0.0.1 on a port the system chooses, prints "port N" on
its standard output once it accepts connections, and runs until its
standard input closes or it gets SIGTERM. With --cert and --key it speaks
HTTPS only.

Documents:
  /today.asp            today's date ("%d-%02d-%02d", local time), or the
                        bytes of --today-file, read at every request (404
                        while the file is missing)
  /recommend_ios.txt    the cross-promotion list: --recommend-file, or a
                        list of two apps whose images are files/NAME here
  /files/NAME           the bytes of the file NAME in --files, read at every
                        request (404 while it is missing)
  /echo...              any method: "METHOD target", the request's header
                        lines, an empty line, then the request's body

Faults, chosen by the path:
  /slow/S               answers "slow" after S seconds (a fraction is fine)
  /drop                 closes the connection without an answer
  /status/N             status N with the body "status N"
  /large/N              a body of N bytes ("x"), with its length
  /chunked/N            a body of N bytes, chunked, length unknown
  /headers/N            status 200 with about N bytes of header lines
  /garbage              bytes that are no HTTP, then the connection closes
  /redirect/N           N redirects, then "arrived"
  /loop                 redirects to itself, forever
  /redirect-to?url=U    one redirect to U
"""

import argparse
import datetime
import http.server
import os
import signal
import socket
import ssl
import sys
import threading
import time
import urllib.parse

# Its images are files/NAME on this server ({root}: its own address).
DEFAULT_RECOMMEND = """{"apps": [
 {"aid": "100000001", "n": "corvalent-blocks", "fr": "0", "i": "{root}files/icon_blocks.png", "p": ""},
 {"aid": "100000002", "n": "corvalent-tiles", "fr": "0", "i": "{root}files/icon_tiles.png",
  "p": "{root}files/poster_tiles.png"}
]}
"""


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TesseraTestServer/1"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        if self.server.verbose:
            sys.stderr.write("http_test_server: " + (format % args) + "\n")

    def answer(self, status, body, content_type="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_any(self):
        body = self.read_body()
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        parts = path.strip("/").split("/")
        head = parts[0] if parts else ""
        number = None
        if len(parts) > 1:
            try:
                number = float(parts[1])
            except ValueError:
                number = None

        if path == "/today.asp":
            if self.server.today_file:
                text = read_file(self.server.today_file)
                if text is None:
                    return self.answer(404, b"no date today\n")
            else:
                now = datetime.date.today()
                text = ("%d-%02d-%02d" % (now.year, now.month, now.day)).encode()
            return self.answer(200, text)
        if path == "/recommend_ios.txt":
            if self.server.recommend_file:
                text = read_file(self.server.recommend_file)
            else:
                root = "%s://127.0.0.1:%d/" % (self.server.scheme, self.server.server_address[1])
                text = DEFAULT_RECOMMEND.replace("{root}", root).encode()
            if text is None:
                return self.answer(404, b"no list\n")
            return self.answer(200, text, "application/json")
        if head == "files" and len(parts) == 2 and self.server.files and not parts[1].startswith("."):
            text = read_file(os.path.join(self.server.files, parts[1]))
            if text is None:
                return self.answer(404, b"no such file\n")
            return self.answer(200, text, "application/octet-stream")
        if head.startswith("echo"):
            lines = ["%s %s" % (self.command, self.path)]
            lines += ["%s: %s" % (name, value) for name, value in self.headers.items()]
            return self.answer(200, ("\n".join(lines) + "\n\n").encode("latin-1") + body)
        if head == "slow" and number is not None:
            time.sleep(number)
            return self.answer(200, b"slow")
        if head == "drop":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return None
        if head == "status" and number is not None:
            return self.answer(int(number), b"status %d" % int(number))
        if head == "large" and number is not None:
            return self.answer(200, b"x" * int(number))
        if head == "chunked" and number is not None:
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            left = int(number)
            while left > 0:
                piece = min(left, 65536)
                self.wfile.write(b"%x\r\n" % piece + b"x" * piece + b"\r\n")
                left -= piece
            self.wfile.write(b"0\r\n\r\n")
            return None
        if head == "headers" and number is not None:
            count = int(number) // 100 + 1
            return self.answer(200, b"headers", extra=[("X-Filler-%d" % i, "y" * 80) for i in range(count)])
        if head == "garbage":
            self.close_connection = True
            self.wfile.write(bytes((i * 37 + 11) % 256 for i in range(512)))
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return None
        if head == "redirect" and number is not None:
            left = int(number)
            if left <= 0:
                return self.answer(200, b"arrived")
            return self.answer(302, b"", extra=[("Location", "/redirect/%d" % (left - 1))])
        if head == "loop":
            return self.answer(302, b"", extra=[("Location", "/loop")])
        if head == "redirect-to":
            target = urllib.parse.parse_qs(url.query).get("url", [""])[0]
            return self.answer(302, b"", extra=[("Location", target)])
        return self.answer(404, b"not found\n")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up (time-outs, refused certificates) are part of the tests.
        if self.verbose:
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--today-file", help="file whose bytes today.asp answers")
    parser.add_argument("--recommend-file", help="file whose bytes recommend_ios.txt answers")
    parser.add_argument("--files", help="folder whose files /files/NAME answers")
    parser.add_argument("--cert", help="certificate chain (PEM): speak HTTPS")
    parser.add_argument("--key", help="the certificate's private key (PEM)")
    parser.add_argument("--verbose", action="store_true", help="log requests and errors to stderr")
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.verbose = args.verbose
    server.today_file = args.today_file
    server.recommend_file = args.recommend_file
    server.files = args.files
    server.scheme = "https" if args.cert else "http"
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        # The handshake happens in the connection's own thread.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    def stop(*_):
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    # The test that started the server holds its standard input: when the
    # test ends, however it ends, the server ends too.
    threading.Thread(target=lambda: (sys.stdin.buffer.read(), stop()), daemon=True).start()

    sys.stdout.write("port %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
