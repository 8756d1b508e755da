"""Reads a GEDCOM file into a new LifeLines database, as a user would through its menus, and
counts what it holds.

LifeLines reads GEDCOM only through its full-screen program, so this drives llines on a pseudo
terminal: create the database, Miscellaneous utilities, Read in a GEDCOM file, the name, the
character set when LifeLines asks for one, then back out. LifeLines checks the whole file first
and loads nothing when it finds an error; its complaints go to errs.log. A report run by llexec
then counts the individuals and families.

Usage: lifelines_count.py FILE.ged WORKDIR
Prints "individuals N", "families N" and "errors" followed by errs.log's lines (none when clean).
Exits 2 when the program did not answer as expected.
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import time

# The CHAR values of the export and the character sets LifeLines is told they are.
CODESETS = {"ANSI": "CP1252", "IBMPC": "CP437", "MACINTOSH": "MACINTOSH", "ANSEL": "ANSEL",
            "UTF-8": "UTF-8"}
REPORT = """proc main ()
{
  set(ni, 0)
  forindi (p, n) { incr(ni) }
  set(nf, 0)
  forfam (f, n) { incr(nf) }
  "individuals " d(ni) "\\n"
  "families " d(nf) "\\n"
}
"""


class Screen:
    def __init__(self, argv, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.environ["TERM"] = "vt100"
            os.execvp(argv[0], argv)
        self.seen = ""

    def wait(self, pattern, timeout=20.0):
        """Reads until pattern (a regular expression, case-blind) shows; False on time-out."""
        end = time.time() + timeout
        while time.time() < end:
            text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", " ", self.seen)
            match = re.search(pattern, text, re.I | re.S)
            if match:
                self.seen = ""
                return match
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.seen += os.read(self.fd, 65536).decode("latin-1")
                except OSError:
                    return None
        return None

    def wait_exit(self, timeout):
        end = time.time() + timeout
        while time.time() < end:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.pid = 0
                return True
            self.wait(r"$^", 0.1)  # keep the terminal drained
        return False

    def send(self, keys):
        os.write(self.fd, keys.encode("latin-1"))

    def close(self):
        if self.pid == 0:
            return
        try:
            os.kill(self.pid, 9)
        except OSError:
            pass
        os.waitpid(self.pid, 0)


def fail(message):
    print("lifelines: " + message)
    sys.exit(2)


def main():
    ged, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    # LifeLines adds ".ged" to the name it is given and keeps the field short.
    shutil.copyfile(ged, os.path.join(work, "in.ged"))
    with open(ged, "rb") as f:
        head = f.read(2000).decode("latin-1")
    char = re.search(r"^1 CHAR (.*?)\r?$", head, re.M)
    codeset = CODESETS.get(char.group(1).strip() if char else "", "CP1252")
    screen = Screen(["llines", "-u100,40", "db"], work)
    try:
        if not screen.wait(r"create"):
            fail("no offer to create the database")
        screen.send("y")
        if not screen.wait(r"Main Menu"):
            fail("no main menu")
        screen.send("u")
        if not screen.wait(r"GEDCOM file"):
            fail("no utilities menu")
        screen.send("r")
        if not screen.wait(r"enter file name"):
            fail("no file prompt")
        screen.send("in\r")
        # A character set LifeLines cannot convert (ANSEL: iconv has no table) is asked again;
        # then the bytes are taken as they are, which still reads every record.
        answers = [codeset, "*", "*"]
        while True:
            answer = screen.wait(r"(Enter codeset)|(Strike any key)", 60)
            if not answer:
                fail("the import did not end")
            if answer.group(1):
                if not answers:
                    fail("the character set was refused")
                screen.send(answers.pop(0) + "\r")
                continue
            break
        # Back to the main menu and out: the database is written as it closes.
        screen.send(" ")
        time.sleep(0.3)
        screen.send("q")
        screen.wait(r"Main Menu", 5)
        screen.send("q")
        screen.wait_exit(10)
    finally:
        screen.close()
    with open(os.path.join(work, "count.ll"), "w") as f:
        f.write(REPORT)
    subprocess.run(["llexec", "db", "-x", "count.ll"], cwd=work, input=b"count.out\n",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    counts = os.path.join(work, "count.out")
    if os.path.exists(counts):
        with open(counts) as f:
            sys.stdout.write(f.read())
    errors = os.path.join(work, "errs.log")
    print("errors")
    if os.path.exists(errors):
        with open(errors, encoding="latin-1") as f:
            sys.stdout.write(f.read())


main()
