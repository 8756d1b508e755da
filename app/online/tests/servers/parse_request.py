#!/usr/bin/python3
"""Reads an upload request file as the web service would: the request line and the headers, then
the body by Content-Length, parsed with Python's own e-mail parser as multipart/form-data.

Prints, one a line: "REQUEST <method> <path> <version>", "LENGTH <Content-Length> <bytes after
the header block>", "BOUNDARY <boundary>", "HEADER <name>: <value>" for each header, then
"PART <name> <filename as hex, or -> <value as hex, or ->" for each form part in order. Exits 2 when the file
is no well-formed request."""
import email.parser
import email.policy
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    head, sep, body = data.partition(b"\r\n\r\n")
    if not sep:
        print("no header block", file=sys.stderr)
        return 2
    lines = head.split(b"\r\n")
    method, path, version = lines[0].decode("latin-1").split(" ")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.decode("latin-1").partition(":")
        headers[name.strip()] = value.strip()
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + headers["Content-Type"].encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart() or message.defects:
        print("defects: %r" % (message.defects,), file=sys.stderr)
        return 2
    out = ["REQUEST %s %s %s" % (method, path, version),
           "LENGTH %s %d" % (headers["Content-Length"], len(body)),
           "BOUNDARY %s" % message.get_boundary()]
    out += ["HEADER %s: %s" % item for item in headers.items()]
    for part in message.iter_parts():
        if part.defects:
            print("part defects: %r" % (part.defects,), file=sys.stderr)
            return 2
        out.append("PART %s %s %s" % (part.get_param("name", header="content-disposition"),
                                      (part.get_filename() or "").encode("latin-1").hex() or "-",
                                      part.get_payload(decode=True).hex() or "-"))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
