#!/usr/bin/env python3
"""sweep.py - a whole update of a Zubanet client, failed at every point.

A full update (unzip.dll, plain files, a preserved file, a rename, a system
file and a merge database) runs again and again on copies of one machine:
  calls   every call of each fault kind of the layer fails, once (KIND:N) and
          from then on (KIND:N+), the scripted user answering Cancel;
  kills   the run ends with SIGKILL as the Nth call of a kind begins
          (W16_KILL), in crash mode (-C);
  disks   drive C holds room for the run up to each cluster from the first
          write to the last; Cancel at the disk question, and Retry once the
          test has freed room on the host.
After each run: it ended within its time with success (dialog 213), a user
stop or a fatal error that both the log and the box name; MAIN.IDX opens and
holds every record it had, each with its old data or its new; every file of
the client and of the Windows directory is its old self, its new self whole,
or absent where the update deletes it before extracting; nothing else on the
machine changed but C:\\update.log. Then a clean rerun must succeed and leave
what a run that never failed leaves. A table at the end gives the runs and
outcomes by kind and every run that broke a check, with the command that
reproduces it (--only NAME).

  tests/sweep/sweep.py --build build                  the full sweep
  tests/sweep/sweep.py --build build --sample 6       every 6th point (CI)
  tests/sweep/sweep.py --build build --only write:17+ one run, kept in --work
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

KINDS = ["alloc", "open", "read", "write", "seek", "close", "meta", "load", "window"]
CLIENT = "ZUB25"
NO_DIALOG = {"done, 213 not shown", "ended: a dialog not shown"}
RUN_SECONDS = 60          # the time one run of setup may take
TOOL_SECONDS = 60         # and one call of a tool

CLIENT_RECORDS = ['0x14000044 t text "ZUB25"'] + [
    '0x%08x t text "client record %d"' % (0x01000100 + i, i) for i in range(24)]
MERGE_RECORDS = [
    '0x%08x t text "update record %d, the new data"' % (0x01000100 + i, i) for i in range(0, 24, 3)
] + ['0x%08x b hex %s' % (0x14000200 + i, " ".join("%02x" % ((i * 7 + j) & 255) for j in range(40)))
     for i in range(30)]

MANIFEST = r"""title = Zubanet 2.6 Update
record = Zubanet 2.6 sweep
marker = SWEEP 2.6
welcome = Welcome to the Zubanet 2.6 update.
notfound = Setup could not find Zubanet 2.5 on this computer.
version = 2.6
accept = 2.5
# A run that stopped after the stamp leaves a client at 2.6: the same
# update must still take it, so that running setup again completes it.
accept = 2.6
dir = TOOL
dir = IDB
preserve = TOOL\*.INI
rename = TOOL\X.OLD -> X.BAK
unzip = beside
file VORA.EXE = files/VORA.EXE
file TOOL\X.DAT = files/X.DAT
file TOOL\USER.INI = files/USER.INI
file HELP\VORA.HLP = files/VORA.HLP
file system\ole2.dll = files/OLE2.DLL
file IDB\MERGE.DB = files/MERGE.DB
"""


def data(seed, size):
    """SIZE bytes that do not compress much, the same for every SEED."""
    out = bytearray()
    block = hashlib.sha256(seed.encode()).digest()
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


def write(path, content, stamp=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)
    if stamp is not None:
        os.utime(path, (stamp, stamp))


def tool(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=TOOL_SECONDS, **kw)


def checked(args, **kw):
    r = tool(args, **kw)
    if r.returncode != 0:
        sys.exit("sweep: %s failed (%d): %s" % (" ".join(args), r.returncode,
                                               (r.stdout + r.stderr).decode(errors="replace")))
    return r


class Fixture:
    """The package, the machine before the update and what a clean run leaves."""

    def __init__(self, build, work):
        self.build = build
        self.bin = os.path.join(build, "bin")
        self.work = work
        for old in ("base", "package", "cd"):   # a fixture of an earlier sweep in WORK
            shutil.rmtree(os.path.join(work, old), ignore_errors=True)
        # setup runs from the update's CD in drive D, as a user starts it.
        self.cd = os.path.join(work, "cd")
        self.setup = os.path.join(self.cd, "SETUP.EXE")
        self.base = os.path.join(work, "base")
        stamp_old = time.mktime((1995, 6, 1, 12, 0, 0, 0, 0, -1))
        stamp_new = time.mktime((1996, 3, 1, 12, 0, 0, 0, 0, -1))
        pkg = os.path.join(work, "package")
        files = os.path.join(pkg, "files")
        write(os.path.join(pkg, "manifest"), MANIFEST.encode())
        write(os.path.join(pkg, "merge.txt"), ("\n".join(MERGE_RECORDS) + "\n").encode())
        write(os.path.join(files, "VORA.EXE"), data("new program", 70000), stamp_new)
        write(os.path.join(files, "X.DAT"), data("new data", 9000), stamp_new)
        write(os.path.join(files, "USER.INI"), b"[user]\r\nnew=1\r\n", stamp_new)
        write(os.path.join(files, "VORA.HLP"), data("help", 30000), stamp_new)
        write(os.path.join(files, "OLE2.DLL"), data("new library", 12000), stamp_new + 86400)
        checked([self.tool("idbtool"), "make", os.path.join(files, "MERGE.DB"), "--type",
                 "0x00000001", os.path.join(pkg, "merge.txt")])
        os.utime(os.path.join(files, "MERGE.DB"), (stamp_new, stamp_new))
        os.makedirs(self.cd, exist_ok=True)
        checked([self.tool("mkpkg"), "build", os.path.join(pkg, "manifest"), "-o", self.setup])
        self.package_files = {
            r"VORA.EXE": "VORA.EXE", r"TOOL\X.DAT": "X.DAT", r"HELP\VORA.HLP": "VORA.HLP",
            r"IDB\MERGE.DB": "MERGE.DB", r"OLE2.DLL": "OLE2.DLL"}
        self.package_hashes = {}
        for name, host in self.package_files.items():
            self.package_hashes[self.client_key(name)] = digest(os.path.join(files, host))
        self.package_hashes[self.client_key("UNZIP.DLL")] = digest(self.tool("unzip.dll"))

        checked([self.tool("w16"), "init", self.base, "--free", "C=20M"])
        ini = os.path.join(self.base, "machine.ini")
        with open(ini) as f:
            text = f.read()
        # No drive of the host's root: the run sees only its own machine.
        text = re.sub(r"(?m)^Z=.*\n", "D=cdrom,%s\n" % self.cd, text)
        text = re.sub(r"(?m)^free=.*$", "free=20M\ncluster=2048", text)
        with open(ini, "w") as f:
            f.write(text)
        c = os.path.join(self.base, "drive_c")
        client = os.path.join(c, CLIENT)
        write(os.path.join(client, "VORA.EXE"), data("old program", 70000), stamp_old)
        write(os.path.join(client, "TOOL", "X.DAT"), data("old data", 8000), stamp_old)
        write(os.path.join(client, "TOOL", "X.OLD"), data("renamed", 3000), stamp_old)
        write(os.path.join(client, "TOOL", "USER.INI"), b"[user]\r\nmine=1\r\n", stamp_old)
        write(os.path.join(client, "unzip.dll"), data("old decompressor", 20000), stamp_old)
        write(os.path.join(client, "MAIL", "INBOX.MBX"), data("mail", 5000), stamp_old)
        write(os.path.join(c, "WINDOWS", "SYSTEM", "OLE2.DLL"), data("old library", 11000),
              stamp_old)
        write(os.path.join(c, "AUTOEXEC.BAT"), b"PATH C:\\DOS;C:\\WINDOWS\r\n", stamp_old)
        write(os.path.join(c, "DOS", "COMMAND.COM"), data("dos", 4000), stamp_old)
        os.makedirs(os.path.join(client, "IDB"))
        desc = os.path.join(work, "client.txt")
        write(desc, ("version 2.5\n" + "\n".join(CLIENT_RECORDS) + "\n").encode())
        checked([self.tool("idbtool"), "make", os.path.join(client, "IDB", "MAIN.IDX"), desc])
        checked([self.tool("w16"), "--machine", self.base, "profile", "set", "VORA", "AppPath",
                 "C:\\" + CLIENT])
        self.before = State(self, self.base)
        self.used = self.drive_used(self.base)
        self.cluster = 2048

        clean = Run(self, "clean", {}).go()
        if clean.outcome != "success":
            sys.exit("sweep: the clean run did not succeed: %s\n%s" % (clean.outcome, clean.detail))
        self.after = clean.state
        self.counts = clean.counts
        crash = Run(self, "clean -C", {"W16_TRACE": "file"}, crash=True).go()
        self.crash_log = crash.state.log_lines()
        self.log_writes = log_writes(crash.stderr)
        self.crash_counts = crash.counts
        self.peak = self.drive_used(clean.machine)
        clean.discard()
        crash.discard()

    def tool(self, name):
        return os.path.join(self.bin, name)

    @staticmethod
    def client_key(name):
        return ("drive_c/%s/%s" % (CLIENT, name.replace("\\", "/"))).upper()

    @staticmethod
    def drive_used(machine):
        """Bytes the files of drive C take, each in whole clusters of 2048."""
        used = 0
        for root, _, names in os.walk(os.path.join(machine, "drive_c")):
            for n in names:
                p = os.path.join(root, n)
                if os.path.isfile(p) and not os.path.islink(p):
                    used += -(-os.path.getsize(p) // 2048) * 2048
        return used


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class State:
    """The files of a machine's drives and the live records of MAIN.IDX."""

    def __init__(self, fixture, machine):
        self.machine = machine
        self.files = {}
        for drive in sorted(os.listdir(machine)):
            top = os.path.join(machine, drive)
            if not drive.startswith("drive_") or not os.path.isdir(top):
                continue
            for root, _, names in os.walk(top):
                for n in names:
                    p = os.path.join(root, n)
                    key = os.path.relpath(p, machine).upper()
                    self.files[key] = digest(p) if os.path.isfile(p) else "link"
        idx = os.path.join(machine, "drive_c", CLIENT, "IDB", "MAIN.IDX")
        r = tool([fixture.tool("idbtool"), "dump", idx])
        self.db_opens = r.returncode == 0 and b"\nopens:" in r.stdout
        self.db_text = r.stdout.decode(errors="replace") + r.stderr.decode(errors="replace")
        self.records = parse_dump(self.db_text)

    def log_lines(self):
        for name in ("drive_c/%s/update.log" % CLIENT, "drive_c/update.log"):
            path = os.path.join(self.machine, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    lines = f.read().decode("latin-1").split("\r\n")
                return lines[:-1] if lines[-1] == "" else lines
        return []


def log_writes(trace):
    """For each _lwrite of a traced run in order: 1 when it wrote the run log."""
    logs, out = set(), []
    for line in trace.splitlines():
        m = re.search(r'_lcreat\("([^"]*)", \d+\) = (\d+)', line)
        if m and m.group(1).lower().endswith("update.log"):
            logs.add(m.group(2))
        m = re.search(r"_lwrite\((\d+),", line)
        if m:
            out.append(1 if m.group(1) in logs else 0)
    return out


def scratch(key):
    """The program's work files: the install's staging file, a system file's
    copy and unzip.dll's member until each is whole; never reported
    installed, truncated or replaced by the next run."""
    return key.rsplit("/", 1)[-1] in ("DECWORKF", "DECWORKS", "DECWORKU")


def parse_dump(text):
    """gid -> (kind, data text) of the live records of an idbtool dump."""
    records = {}
    current = None
    for line in text.split("\n"):
        m = re.match(r"@\d+\s+gid \d+ \((0x[0-9A-Fa-f]+)\)\s+kind (\S+).*\s(\w+)$", line)
        if m:
            current = (m.group(1).lower(), m.group(2)) if m.group(3) == "live" else None
            if current:
                records[current[0]] = (current[1], "")
        elif line.startswith("@"):
            current = None
        elif current and line.startswith("      "):
            kind, body = records[current[0]]
            records[current[0]] = (kind, body + line.strip() + "\n")
    return records


class Run:
    """One run of setup on a fresh copy of the machine, and its checks."""

    def __init__(self, fixture, name, env, crash=False, kill=False, free=None, retry=False,
                 keep=False):
        self.fx = fixture
        self.name = name
        self.env = env
        self.crash = crash
        self.kill = kill
        self.free = free
        self.retry = retry
        self.keep = keep
        self.broken = []
        self.asides = False   # left an old copy set aside under decoldNN
        self.documented = []  # what a run reported done left by design (see check)
        self.no_log = False   # a fatal error that the box showed, with no log on the disk
        self.outcome = "?"
        self.detail = ""

    def command(self):
        """The command that reproduces this run."""
        return "tests/sweep/sweep.py --build %s --only '%s'" % (self.fx.build, self.name)

    def rules(self, retry):
        answer = '"Retry"' if retry else '"Cancel"'
        return "\n".join([
            "on dialog 201 click 401",      # Welcome: Update
            "on dialog 213 click 408",      # done: OK
            "on dialog 212 click 408",      # stopped: OK
            "on dialog 215 click 406",      # not found: Exit
            "on dialog 208 click 406",      # review: Cancel
            "on dialog 205 click 403",      # leave? Exit
            "on box click %s" % answer,
            'on box click "OK"',
            ""])

    def setup(self, machine, env, crash, retry):
        """Runs setup; (status, transcript lines, stderr, seconds)."""
        script = os.path.join(machine, "answers.script")
        transcript = os.path.join(machine, "transcript.txt")
        with open(script, "w") as f:
            f.write(self.rules(retry))
        full = dict(os.environ)
        for k in ("W16_FAULTS", "W16_KILL", "W16_TRACE", "W16_SNAPSHOTS", "DISPLAY"):
            full.pop(k, None)
        full.update({"W16_MACHINE": machine, "W16_DISPLAY": "headless", "W16_SCRIPT": script,
                     "W16_TRANSCRIPT": transcript})
        full.update(env)
        args = [self.fx.setup] + (["-C"] if crash else [])
        start = time.monotonic()
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=full,
                             start_new_session=True)
        stop = threading.Event()
        if retry:
            threading.Thread(target=self.make_room, args=(machine, transcript, stop),
                             daemon=True).start()
        try:
            _, err = p.communicate(timeout=RUN_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            _, err = p.communicate()
            stop.set()
            return None, [], err.decode(errors="replace"), time.monotonic() - start
        stop.set()
        lines = []
        if os.path.exists(transcript):
            with open(transcript, "rb") as f:
                lines = f.read().decode(errors="replace").splitlines()
            os.remove(transcript)
        os.remove(script)
        return p.returncode, lines, err.decode(errors="replace"), time.monotonic() - start

    @staticmethod
    def make_room(machine, transcript, stop):
        """Frees the ballast on the host once the program asks about the disk."""
        ballast = os.path.join(machine, "drive_c", "BALLAST.BIN")
        while not stop.is_set():
            try:
                with open(transcript, "rb") as f:
                    if b"disk" in f.read().lower():
                        os.remove(ballast)
                        return
            except FileNotFoundError:
                pass
            time.sleep(0.005)

    def go(self):
        self.machine = tempfile.mkdtemp(prefix="run-", dir=self.fx.work)
        shutil.rmtree(self.machine)
        shutil.copytree(self.fx.base, self.machine, symlinks=True)
        if self.free is not None:
            self.limit_drive(self.free)
        env = dict(self.env)
        counts = os.path.join(self.machine, "counts.txt")
        env["W16_FAULT_COUNTS"] = counts
        status, transcript, err, secs = self.setup(self.machine, env, self.crash, self.retry)
        self.seconds = secs
        self.stderr = err
        self.counts = {}
        if os.path.exists(counts):
            with open(counts) as f:
                for line in f:
                    k, n = line.split()
                    self.counts[k] = int(n)
            os.remove(counts)
        self.state = State(self.fx, self.machine)
        log = self.state.log_lines()
        self.in_merge = (any(l.startswith("Wrote GID") for l in log)
                         and not any(l.startswith("New version:") for l in log))
        self.classify(status, transcript, err)
        return self

    def limit_drive(self, room, ballast=True):
        ini = os.path.join(self.machine, "machine.ini")
        with open(ini) as f:
            text = f.read()
        text = re.sub(r"(?m)^free=.*$", "free=%d" % room, text)
        with open(ini, "w") as f:
            f.write(text)
        if self.retry and ballast:
            # The room the test will make at the disk question.
            write(os.path.join(self.machine, "drive_c", "BALLAST.BIN"), b"\0" * (4 << 20))

    def classify(self, status, transcript, err):
        shown = " ".join(transcript)
        log = self.state.log_lines()
        fatal_log = [l for l in log if l.startswith("Fatal error #")]
        fatal_box = re.search(r"An error \(#(\d+)\) has occurred", shown)
        self.detail = "exit %s; %s" % (status, err.strip()[-400:])
        if "Sanitizer" in err or "runtime error:" in err:
            self.broken.append("a sanitizer reported: " + err.strip()[-300:])
        if status is None:
            self.outcome = "hung"
            self.broken.append("did not end within %d s" % RUN_SECONDS)
        elif self.kill and status == -signal.SIGKILL:
            self.outcome = "killed"
        elif status == 0 and "dialog 213" in shown:
            self.outcome = "success"
        elif status == 0 and ("dialog 212" in shown or "answer box IDCANCEL" in shown
                              or re.search(r"click 40[36] ", shown)):
            self.outcome = "user stop"
        elif status == 0 and ("Failed to create dialog" in shown or
                              any(l.startswith("Failed to run dialog") for l in log)):
            # A dialog that cannot be shown ends the flow (its box said so);
            # when that is the report 213, the update itself is done.
            done = any(l.startswith("New version:") for l in log)
            self.outcome = "done, 213 not shown" if done else "ended: a dialog not shown"
        elif status == 3 and "Application Error" in shown:
            self.outcome = "user stop (memory)"
        elif status == 1 and fatal_box and fatal_log:
            n = fatal_box.group(1)
            self.outcome = "fatal %s" % n
            if fatal_log[-1] != "Fatal error #%s" % n:
                self.broken.append("the box says #%s, the log %r" % (n, fatal_log[-1]))
        elif status == 1 and fatal_box:
            self.outcome = "fatal %s" % fatal_box.group(1)
            self.no_log = True
            if not self.log_unwritable(err):
                self.broken.append("the box names the fatal error, the log does not")
        else:
            self.outcome = "exit %s" % status
            self.broken.append("no clean end: " + self.detail)

    def log_unwritable(self, err):
        """Only a fault that fails every later call of its kind, or a disk
        without room, may keep the log from the disk: one failed call must
        not cost the log."""
        onward = self.env.get("W16_FAULTS", "").endswith("+") or self.free is not None
        return not self.state.log_lines() and onward

    # ---- the checks after the run -------------------------------------------------

    def check(self):
        before, after, now = self.fx.before, self.fx.after, self.state
        if self.outcome == "success":
            # A run that reports the update done must have done all of it,
            # but for two things it leaves by design: an installed system
            # library kept when a stamp could not be read ("Retaining
            # existing"), and a MERGE.DB whose delete failed, whole.
            allowed = [(self.fx.client_key(r"IDB\MERGE.DB"),
                        self.fx.package_hashes[self.fx.client_key(r"IDB\MERGE.DB")])]
            if "Retaining existing" in self.state.log_lines():
                key = "DRIVE_C/WINDOWS/SYSTEM/OLE2.DLL"
                allowed.append((key, before.files[key]))
            self.same_as_clean(now, "reported done, but", allowed)
        if not now.db_opens:
            self.broken.append("MAIN.IDX does not open: " + now.db_text.strip()[-300:])
        else:
            for gid, rec in before.records.items():
                new = after.records.get(gid)
                got = now.records.get(gid)
                if got is None:
                    self.broken.append("MAIN.IDX lost record %s" % gid)
                elif got != rec and got != new:
                    self.broken.append("MAIN.IDX record %s holds neither its old nor its new data"
                                       % gid)
            for gid, got in now.records.items():
                if gid not in before.records and got != after.records.get(gid):
                    self.broken.append("MAIN.IDX record %s is not the update's" % gid)
        client = ("drive_c/%s/" % CLIENT).upper()
        windows = "DRIVE_C/WINDOWS/"
        idx = client + "IDB/MAIN.IDX"
        free_room = {client + "UPDATE.LOG", "DRIVE_C/UPDATE.LOG", "DRIVE_C/BALLAST.BIN", idx}
        renamed = {client + "TOOL/X.BAK": client + "TOOL/X.OLD"}
        aside = self.set_aside(now)
        for key in sorted(set(before.files) | set(now.files)):
            if key in free_room or scratch(key) or key in aside:
                continue
            old, got, new = before.files.get(key), now.files.get(key), after.files.get(key)
            inside = key.startswith(client) or key.startswith(windows)
            if not inside:
                if got != old:
                    self.broken.append("%s changed outside the client and Windows" % key)
                continue
            allowed = {old, new, self.fx.package_hashes.get(key)}
            if key in renamed:
                allowed.add(before.files.get(renamed[key]))
            if got is None:
                deletable = (key in self.fx.package_hashes or key in renamed.values()
                             or key in aside.values())
                if old is not None and not deletable:
                    self.broken.append("%s is gone" % key)
            elif got not in allowed:
                self.broken.append("%s is neither its old self nor its new self whole" % key)

    def set_aside(self, state):
        """decoldNN -> the file whose old self it holds, in its directory.

        A file being replaced is renamed aside before the new one is moved
        onto its name, as DOS renames only onto a free name; a failure or a
        death between the two renames leaves the old self under the aside
        name (and the name free until a rerun), and a failed delete of the
        aside copy leaves it beside the new one. The program cannot tell
        later which file such a copy stood for, so it stays."""
        found = {}
        for key, value in state.files.items():
            folder, _, leaf = key.rpartition("/")
            if not re.match(r"DECOLD\d\d$", leaf):
                continue
            for other, old in self.fx.before.files.items():
                if other.rpartition("/")[0] == folder and old == value:
                    found[key] = other
        if found:
            self.asides = True
        return found

    def check_crash_log(self):
        """The crash-mode log of a killed run: the clean run's lines up to the kill."""
        lines = self.state.log_lines()
        m = re.match(r"write:(\d+)$", self.env.get("W16_KILL", ""))
        if m:
            # Each line is one write: those before the killing call all count.
            written = sum(self.fx.log_writes[:int(m.group(1)) - 1])
            if len(lines) != written:
                self.broken.append("the crash-mode log holds %d lines, %d were written before the kill"
                                   % (len(lines), written))
        want = self.fx.crash_log[:len(lines)]
        if lines != want:
            self.broken.append("the crash-mode log is not the clean run's up to the kill")

    def rerun(self):
        """A clean run on what this one left must complete the update."""
        if self.free is not None:
            self.limit_drive(20 << 20, ballast=False)   # the user made room
        status, transcript, err, _ = self.setup(self.machine, {}, False, False)
        if "Sanitizer" in err or "runtime error:" in err:
            self.broken.append("a sanitizer reported in the rerun: " + err.strip()[-300:])
        if status != 0 or "dialog 213" not in " ".join(transcript):
            self.broken.append("the rerun did not complete the update (exit %s): %s"
                               % (status, err.strip()[-300:]))
            return
        self.same_as_clean(State(self.fx, self.machine), "after the rerun")

    def same_as_clean(self, now, when, allowed=()):
        """NOW holds what a run that never failed leaves (logs and work files
        aside); ALLOWED: (key, content) pairs that may stand instead."""
        after = self.fx.after
        if now.records != after.records:
            self.broken.append("%s MAIN.IDX differs from a clean run's" % when)
        skip = ("/UPDATE.LOG", "/MAIN.IDX", "/BALLAST.BIN")
        aside = self.set_aside(now)
        for key in sorted(set(now.files) | set(after.files)):
            if key.endswith(skip) or scratch(key) or key in aside:
                continue
            if now.files.get(key) != after.files.get(key):
                if (key, now.files.get(key)) in allowed:
                    self.documented.append(key)
                    continue
                self.broken.append("%s %s differs from a clean run's" % (when, key))

    def discard(self):
        if not self.keep:
            shutil.rmtree(self.machine, ignore_errors=True)

    def whole(self):
        self.go()
        self.check()
        if self.kill and self.outcome == "killed":
            self.check_crash_log()
        self.rerun()
        self.discard()
        return self


# ---- the plan of runs ---------------------------------------------------------------

def spread(total, step):
    """1..TOTAL, every STEP-th, always with the first and the last."""
    if total <= 0:
        return []
    points = set(range(1, total + 1, step)) | {total}
    return sorted(points)


def plan(fx, args):
    runs = []
    want = set(args.sweeps.split(","))
    if "calls" in want:
        for kind in KINDS:
            for n in spread(fx.counts.get(kind, 0), args.sample):
                for suffix in ("", "+"):
                    name = "%s:%d%s" % (kind, n, suffix)
                    runs.append(("calls " + kind, Run(fx, name, {"W16_FAULTS": name})))
    if "kills" in want:
        for kind in ("write", "open", "meta", "seek", "close", "read"):
            for n in spread(fx.crash_counts.get(kind, 0), args.sample):
                name = "kill %s:%d" % (kind, n)
                runs.append(("kills " + kind, Run(fx, name, {"W16_KILL": "%s:%d" % (kind, n)},
                                                  crash=True, kill=True)))
    if "disks" in want:
        # From no room at all to past the most the run holds at once: its
        # growth, and its largest archive staged beside its extracted file.
        clusters = -(-(fx.peak - fx.used + 2 * 70000) // fx.cluster) + 2
        for k in spread(clusters, args.sample):
            room = fx.used + (k - 1) * fx.cluster
            runs.append(("disks cancel", Run(fx, "disk %d" % (k - 1), {}, free=room)))
            runs.append(("disks retry", Run(fx, "disk %d retry" % (k - 1), {},
                                            free=room + (4 << 20), retry=True)))
    return runs


def by_name(fx, name):
    m = re.match(r"kill (\w+:\d+)$", name)
    if m:
        return Run(fx, name, {"W16_KILL": m.group(1)}, crash=True, kill=True, keep=True)
    m = re.match(r"disk (\d+)( retry)?$", name)
    if m:
        room = fx.used + int(m.group(1)) * fx.cluster
        retry = bool(m.group(2))
        return Run(fx, name, {}, free=room + ((4 << 20) if retry else 0), retry=retry, keep=True)
    return Run(fx, name, {"W16_FAULTS": name}, keep=True)


def table(results, fx, elapsed):
    """Runs and outcomes by sweep and kind, then every run that broke a check."""
    groups = {}
    for group, run in results:
        groups.setdefault(group, []).append(run)
    print()
    for title, counts in (("calls of a clean run", fx.counts),
                          ("calls of a clean run in crash mode (-C)", fx.crash_counts)):
        print("%s: %s" % (title, ", ".join("%s %d" % (k, counts.get(k, 0)) for k in KINDS)))
    header = ["sweep", "runs", "success", "user stop", "no dialog", "killed", "broken",
              "fatal errors (number x runs)"]
    rows = []
    for group, runs in list(groups.items()) + [("all", [r for _, r in results])]:
        fatal = {}
        for r in runs:
            if r.outcome.startswith("fatal "):
                n = int(r.outcome.split()[1])
                fatal[n] = fatal.get(n, 0) + 1
        rows.append([group, str(len(runs)),
                     str(sum(1 for r in runs if r.outcome == "success")),
                     str(sum(1 for r in runs if r.outcome.startswith("user stop"))),
                     str(sum(1 for r in runs if r.outcome in NO_DIALOG)),
                     str(sum(1 for r in runs if r.outcome == "killed")),
                     str(sum(1 for r in runs if r.broken)),
                     " ".join("#%dx%d" % (n, fatal[n]) for n in sorted(fatal))])
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(widths[i]) if i in (0, len(header) - 1) else cell.rjust(widths[i])
                        for i, cell in enumerate(row)).rstrip())
    other = sorted({r.outcome for _, r in results} -
                   {"success", "killed"} - NO_DIALOG - {r.outcome for _, r in results
                                            if r.outcome.startswith(("fatal ", "user stop"))})
    if other:
        print("other outcomes: " + ", ".join(other))
    merge_kills = [r for _, r in results if r.outcome == "killed" and r.in_merge]
    if any(r.kill for _, r in results):
        print("kills inside the merge (records written, the version not yet stamped): %d"
              % len(merge_kills))
    no_log = [r.name for _, r in results if r.no_log]
    if no_log:
        print("fatal errors shown with no log on the disk (its writes failing too): %d (%s)"
              % (len(no_log), ", ".join(no_log[:12]) + (" ..." if len(no_log) > 12 else "")))
    kept = [r.name for _, r in results if r.documented]
    if kept:
        print("reported done, leaving by design an old system library (a stamp not read) "
              "or a whole MERGE.DB (its delete failed): %d (%s)" % (len(kept), ", ".join(kept[:12])))
    asides = [r.name for _, r in results if r.asides]
    if asides:
        print("runs that left an old copy set aside under decoldNN: %d (%s)"
              % (len(asides), ", ".join(asides[:12]) + (" ..." if len(asides) > 12 else "")))
    broken = [r for _, r in results if r.broken]
    print("%d runs in %.0f s, %d broke a check" % (len(results), elapsed, len(broken)))
    for r in broken:
        print("BROKEN %s (%s): %s" % (r.name, r.outcome, "; ".join(r.broken[:4])))
        print("   reproduce: %s" % r.command())
    return 1 if broken else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", required=True, help="the CMake build folder")
    ap.add_argument("--work", help="a folder for the machines (default: a temporary one)")
    ap.add_argument("--sample", type=int, default=1, help="take every Nth call (1: all)")
    ap.add_argument("--sweeps", default="calls,kills,disks")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", help="one run by its name in the table; its machine is kept")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="zubsweep-")
    os.makedirs(work, exist_ok=True)
    try:
        return sweep(args, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


def sweep(args, work):
    start = time.monotonic()
    fx = Fixture(os.path.abspath(args.build), os.path.abspath(work))
    if args.only:
        r = by_name(fx, args.only).go()
        r.check()
        if r.kill and r.outcome == "killed":
            r.check_crash_log()
        print("%s: %s, %s" % (r.name, r.outcome, r.detail))
        kept = r.machine + "-as-left"
        shutil.copytree(r.machine, kept, symlinks=True)
        print("the machine as the run left it: %s; after the rerun: %s" % (kept, r.machine))
        r.rerun()
        for b in r.broken:
            print("BROKEN " + b)
        return 1 if r.broken else 0
    runs = plan(fx, args)
    print("sweep: %d runs on %d jobs in %s" % (len(runs), args.jobs, work), flush=True)
    results = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(run.whole): group for group, run in runs}
        for done, f in enumerate(concurrent.futures.as_completed(futures), 1):
            results.append((futures[f], f.result()))
            if done % 50 == 0:
                print("  %d of %d done" % (done, len(runs)), flush=True)
    order = {id(run): i for i, (_, run) in enumerate(runs)}
    results.sort(key=lambda gr: order[id(gr[1])])
    return table(results, fx, time.monotonic() - start)


if __name__ == "__main__":
    sys.exit(main())
