#!/usr/bin/python3
"""An FTP server on loopback for the file-transfer client's tests (python3-pyftpdlib).

  ftp_server.py PORT_FILE OUT_DIR [--cert CERT --key KEY] [--banner-lines N]

One user "kin" with the password "s3cret" may write into OUT_DIR/home. With a certificate the
server requires TLS on the control and the data connections (AUTH TLS, PROT P). The greeting
has N lines and more (a multi-line reply when N > 1). Writes the port to PORT_FILE once it listens."""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port_file, out_dir = sys.argv[1], sys.argv[2]
    home = os.path.join(out_dir, "home")
    os.makedirs(home, exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user("kin", "s3cret", home, perm="elw")
    handler = FTPHandler
    if "--cert" in sys.argv:
        handler = TLS_FTPHandler
        handler.certfile = sys.argv[sys.argv.index("--cert") + 1]
        handler.keyfile = sys.argv[sys.argv.index("--key") + 1]
        handler.tls_control_required = True
        handler.tls_data_required = True
    lines = 1
    if "--banner-lines" in sys.argv:
        lines = int(sys.argv[sys.argv.index("--banner-lines") + 1])
    # A banner longer than 75 characters goes out as a multi-line reply ("220-..." to "220 "); its
    # inner lines include one that begins like another reply.
    inner = ["welcome line %d of the loopback server for the file-transfer tests" % (i + 1)
             for i in range(lines)]
    if lines > 1:
        inner.insert(1, "230 an inner line that only looks like a reply")
    handler.banner = "\r\n".join(inner) if lines > 1 else "welcome"
    handler.authorizer = authorizer
    handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), handler)
    with open(port_file + ".part", "w") as out:
        out.write(str(server.address[1]))
    os.rename(port_file + ".part", port_file)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
