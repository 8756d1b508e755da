"""Writes the additional lexicon: the given names of the program's name equivalents (the
resource text of resources/gvx/name_equivalents.rc, in capitals there, written here as names
are written) and the genealogical words beside this script, one word a line in UTF-8."""
import re
import sys


def given_names(rc_path):
    names = set()
    with open(rc_path, encoding="cp1252") as rc:
        for line in rc:
            m = re.match(r'\s*"[MFU]-,(.*)\\0"', line)
            if not m:
                continue
            for name in m.group(1).split(","):
                # Single letters are initials, not words.
                if len(name) >= 2 and name.isalpha():
                    names.add(name.capitalize())
    return names


def words(path):
    out = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                out.add(line)
    return out


def main():
    rc_path, words_path, out_path = sys.argv[1:4]
    lexicon = sorted(given_names(rc_path) | words(words_path))
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        for word in lexicon:
            out.write(word + "\n")


if __name__ == "__main__":
    main()
