#!/usr/bin/python3
"""The web service as the uploader's tests need it, on loopback, in Debian's python3 alone.

  upload_server.py PORT_FILE OUT_DIR [--cert CERT --key KEY] [--proxy] [--small-window]

Binds 127.0.0.1 on a free port and writes the port to PORT_FILE once it listens.

As the service (http.server; with a certificate TLS only): each request (request line, headers
and, for a POST, the body of its Content-Length) is written whole to OUT_DIR/request-N. The
answer is the bytes of OUT_DIR/reply when that file exists, else "HTTP/1.0 200 OK" with a short
body. OUT_DIR/mode changes the answer ("trickle" reads the body slowly, 16 KB a tenth of a
second, so that the progress window can be watched): "close" closes at once without a byte, "slow" sends one
byte a second and never a line end, "huge" sends 40,000 bytes without a line end.

With --proxy it is a small proxy instead: the first line of each connection is appended to
OUT_DIR/proxy-log; CONNECT host:port opens a tunnel ("HTTP/1.0 200 Connection established"),
a request with an absolute http:// URL is relayed whole to that host. It serves until killed."""
import http.server
import os
import socket
import socketserver
import ssl
import sys
import threading
import time


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


class Service(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    count = 0
    lock = threading.Lock()

    def record(self, body):
        with Service.lock:
            Service.count += 1
            n = Service.count
        head = ("%s\r\n" % self.requestline + str(self.headers).replace("\n", "\r\n")).encode("latin-1")
        path = os.path.join(self.server.out_dir, "request-%d" % n)
        with open(path + ".part", "wb") as out:
            out.write(head + body)
        os.rename(path + ".part", path)

    def answer(self):
        mode = (read_file(os.path.join(self.server.out_dir, "mode")) or b"").strip()
        if mode == b"close":
            return
        if mode == b"slow":
            try:
                for _ in range(120):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass
            return
        if mode == b"huge":
            self.wfile.write(b"y" * 40000)
            return
        reply = read_file(os.path.join(self.server.out_dir, "reply"))
        if reply is None:
            reply = b"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nok\n"
        self.wfile.write(reply)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        mode = (read_file(os.path.join(self.server.out_dir, "mode")) or b"").strip()
        piece = 16384 if mode == b"trickle" else 1 << 20
        body = b""
        while len(body) < length:
            if mode == b"trickle":
                time.sleep(0.1)
            chunk = self.rfile.read(min(piece, length - len(body)))
            if not chunk:
                break
            body += chunk
        self.record(body)
        self.answer()

    def do_GET(self):
        self.record(b"")
        self.answer()

    def log_message(self, *args):
        pass


def pipe(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    finally:
        try:
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class Proxy(socketserver.BaseRequestHandler):
    def handle(self):
        client = self.request
        data = b""
        while b"\r\n\r\n" not in data and b"\n\n" not in data:
            chunk = client.recv(4096)
            if not chunk:
                return
            data += chunk
        first = data.split(b"\n", 1)[0].rstrip(b"\r")
        with open(os.path.join(self.server.out_dir, "proxy-log"), "ab") as log:
            log.write(first + b"\n")
        words = first.split(b" ")
        if words[0] == b"CONNECT":
            host, port = words[1].rsplit(b":", 1)
            upstream = socket.create_connection((host.decode(), int(port)))
            client.sendall(b"HTTP/1.0 200 Connection established\r\n\r\n")
            rest = data.split(b"\r\n\r\n", 1)[1]
            if rest:
                upstream.sendall(rest)
        elif len(words) > 1 and words[1].startswith(b"http://"):
            hostport = words[1][7:].split(b"/", 1)[0]
            host, _, port = hostport.partition(b":")
            upstream = socket.create_connection((host.decode(), int(port or b"80")))
            upstream.sendall(data)
        else:
            client.sendall(b"HTTP/1.0 400 Bad Request\r\n\r\n")
            return
        back = threading.Thread(target=pipe, args=(upstream, client))
        back.start()
        pipe(client, upstream)
        back.join()
        upstream.close()


class ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


class ThreadingProxy(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port_file, out_dir = sys.argv[1], sys.argv[2]
    if "--proxy" in sys.argv:
        server = ThreadingProxy(("127.0.0.1", 0), Proxy)
    else:
        server = ThreadingServer(("127.0.0.1", 0), Service, bind_and_activate=False)
        server.allow_reuse_address = True
        if "--small-window" in sys.argv:
            # A small receive window: the sender feels a slow reader at once.
            server.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        server.server_bind()
        server.server_activate()
        if "--cert" in sys.argv:
            cert = sys.argv[sys.argv.index("--cert") + 1]
            key = sys.argv[sys.argv.index("--key") + 1]
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            server.socket = context.wrap_socket(server.socket, server_side=True)
    server.out_dir = out_dir
    with open(port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
