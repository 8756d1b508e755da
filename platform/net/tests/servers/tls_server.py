#!/usr/bin/python3
"""A small web server on loopback for the network tests, in Debian's python3 alone.

  tls_server.py PORT_FILE OUT_DIR [--cert CERT --key KEY]

Binds 127.0.0.1 on a free port and writes the port to PORT_FILE once it listens. With a
certificate it speaks TLS only. Each POST's body (read by its Content-Length) is written to
OUT_DIR/request-N (the whole request: request line, headers and body) and answered
"HTTP/1.0 200 OK" with the body "received <length> <sha256 of the body>". A connection that
fails (a client that refused the certificate) is counted in OUT_DIR/failed. It serves until
killed."""
import hashlib
import http.server
import os
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    count = 0

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        Handler.count += 1
        head = ("%s\r\n" % self.requestline + str(self.headers).replace("\n", "\r\n")).encode("latin-1")
        path = os.path.join(self.server.out_dir, "request-%d" % Handler.count)
        digest = hashlib.sha256()
        received = 0
        with open(path + ".part", "wb") as out:
            out.write(head)
            while received < length:
                chunk = self.rfile.read(min(1 << 20, length - received))
                if not chunk:
                    break
                received += len(chunk)
                digest.update(chunk)
                out.write(chunk)
        os.rename(path + ".part", path)
        answer = ("received %d %s\n" % (received, digest.hexdigest())).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


class Server(http.server.HTTPServer):
    def handle_error(self, request, client_address):
        with open(os.path.join(self.out_dir, "failed"), "a") as out:
            out.write("1\n")


def main():
    port_file, out_dir = sys.argv[1], sys.argv[2]
    cert = key = None
    if "--cert" in sys.argv:
        cert = sys.argv[sys.argv.index("--cert") + 1]
        key = sys.argv[sys.argv.index("--key") + 1]
    server = Server(("127.0.0.1", 0), Handler)
    server.out_dir = out_dir
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
