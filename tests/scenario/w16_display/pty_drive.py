"""Runs a program on a pseudo-terminal as a person at the console would.

usage: pty_drive.py STEPS LIMIT PROGRAM [ARGS...]

STEPS is a file of lines "TEXT<tab>ANSWER": wait until the program's output
(after the previous step's text) shows TEXT, then type ANSWER and Enter. The
output goes to standard output as it came. After LIMIT seconds the program is
killed, with a last line naming the step it was waiting for.
"""
import os
import pty
import select
import sys
import time

steps = []
with open(sys.argv[1], encoding="latin-1") as f:
    for line in f:
        line = line.rstrip("\n")
        if line:
            text, _, answer = line.partition("\t")
            steps.append((text.encode("latin-1"), answer.encode("latin-1")))
limit = time.time() + float(sys.argv[2])
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[3], sys.argv[3:])
out = b""
seen = 0  # where the next step's text is looked for
ended = False
while time.time() < limit:
    r, _, _ = select.select([fd], [], [], 0.5)
    if not r:
        continue
    try:
        data = os.read(fd, 4096)
    except OSError:
        data = b""
    if not data:
        ended = True
        break
    out += data
    while steps:
        at = out.find(steps[0][0], seen)
        if at < 0:
            break
        seen = at + len(steps[0][0])
        os.write(fd, steps[0][1] + b"\n")
        steps.pop(0)
if not ended:
    os.kill(pid, 9)
    waiting = steps[0][0].decode("latin-1") if steps else "the program's end"
    out += b"\n(the program did not end within %s s; waiting for: %s)\n" % (
        sys.argv[2].encode(), waiting.encode("latin-1"))
sys.stdout.write(out.decode("latin-1"))
sys.stdout.flush()
os.waitpid(pid, 0)
