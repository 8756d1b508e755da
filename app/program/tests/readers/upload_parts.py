#!/usr/bin/python3
"""Reads one request as the web service received it (the local test server's request-N file):
the request line and headers, then the body by Content-Length as multipart/form-data, with
Python's own e-mail parser.

  upload_parts.py REQUEST OUT_FILE

Prints "PATH <request path>", then "FIELD <name> <value>" for every text part in order, and
"FILE <file name> <bytes>" for the uploaded file, whose bytes are written to OUT_FILE. With
--table it reads OUT_FILE afterwards as tab-separated text with Python's csv module and prints
"ROW <cells joined by |>" for each row. Exits 2 when the request is not well formed."""
import csv
import email.parser
import email.policy
import sys


def main():
    request, out_file = sys.argv[1], sys.argv[2]
    data = open(request, "rb").read()
    head, sep, body = data.partition(b"\r\n\r\n")
    if not sep:
        return 2
    lines = head.split(b"\r\n")
    method, path, _ = lines[0].decode("latin-1").split(" ")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.decode("latin-1").partition(":")
        headers[name.strip().lower()] = value.strip()
    if method != "POST" or int(headers.get("content-length", "-1")) != len(body):
        print("bad length", file=sys.stderr)
        return 2
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + headers["content-type"].encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart() or message.defects:
        return 2
    print("PATH %s" % path)
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        payload = part.get_payload(decode=True)
        filename = part.get_filename()
        if filename is not None:
            with open(out_file, "wb") as out:
                out.write(payload)
            print("FILE %s %d" % (filename, len(payload)))
        else:
            print("FIELD %s %s" % (name, payload.decode("cp1252")))
    if "--table" in sys.argv[3:]:
        with open(out_file, newline="", encoding="latin-1") as table:
            for row in csv.reader(table, delimiter="\t"):
                print("ROW %s" % "|".join(row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
