#!/usr/bin/env python3
"""The score board end to end, on a real SQLite file and a real PostgreSQL
server started here (initdb in a temporary folder, on 127.0.0.1): the
shipped replays are accepted with the driver's scores, edited ones with
valid checksums refused with 422, damaged ones with 400; the rate limit,
many clients at once, a SIGKILL during uploads, two boards on one database,
names shown as text, and the page in headless Chromium.

usage: e2e_board.py RUN_DIR SOURCE_DIR    (exit 77: skipped)
"""
import glob
import hashlib
import http.client
import os
import pwd
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

RUN, SRC = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
BOARD = os.path.join(RUN, "vortuxe-board")
SIM = os.path.join(RUN, "vortuxe-sim")
PG_BIN = "/usr/lib/postgresql/15/bin"
EVIL = "<b>x</b>&<script>"  # a player's name
fails = 0


def check(what, ok, detail=""):
    global fails
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok or not detail else " (%s)" % detail))
    fails += 0 if ok else 1
    return ok


# ---- replay files, as documented in src/state/replay.cpp ---------------------

HEADER_END = 112  # magic and 27 words
W = {"cell": 1, "start": 2, "rand": 4, "library": 16, "steps": 18, "end": 19, "score": 20,
     "inputs": 23, "passes": 24, "checks": 25, "rules": 26}


def word(b, name):
    return struct.unpack_from("<I", b, 4 + 4 * W[name])[0]


def reseal(b):
    h = 2166136261
    for c in b[:-4]:
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    struct.pack_into("<I", b, len(b) - 4, h)
    return bytes(b)


def edited(data, **words):
    b = bytearray(data)
    for name, v in words.items():
        struct.pack_into("<I", b, 4 + 4 * W[name], v & 0xFFFFFFFF)
    return reseal(b)


def count(v):
    out = bytearray()
    while v >= 128:
        out.append((v & 127) | 128)
        v >>= 7
    out.append(v)
    return bytes(out)


def steps_of(data):
    """The input of every step."""
    at, end, steps = HEADER_END, HEADER_END + word(data, "inputs"), []
    while at < end:
        bits, n, shift = data[at], 0, 0
        at += 1
        while True:
            n |= (data[at] & 127) << shift
            at += 1
            shift += 7
            if not data[at - 1] & 128:
                break
        steps += [bits] * n
    return steps


def with_steps(data, steps):
    runs, i = bytearray(), 0
    while i < len(steps):
        j = i
        while j < len(steps) and steps[j] == steps[i]:
            j += 1
        runs += bytes([steps[i]]) + count(j - i)
        i = j
    old = word(data, "inputs")
    b = bytearray(data[:HEADER_END]) + runs + bytearray(data[HEADER_END + old:])
    struct.pack_into("<I", b, 4 + 4 * W["inputs"], len(runs))
    return reseal(b)


def made_up(template, steps):
    """A well-formed game from the title of the given length: fire held, one
    step a pass, checkpoints of zeros."""
    checks = (steps - 1) // 60
    inputs, passes = bytes([16]) + count(steps), bytes([1]) + count(steps)
    b = bytearray(template[:HEADER_END])
    for name, v in (("steps", steps), ("end", 1), ("start", 0), ("inputs", len(inputs)),
                    ("passes", len(passes)), ("checks", checks)):
        struct.pack_into("<I", b, 4 + 4 * W[name], v)
    b += inputs + passes + bytes(8 * checks) + bytes(4)
    return reseal(b)


# ---- processes ----------------------------------------------------------------

def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Board:
    started = []  # every board, stopped at the end whatever happened

    logs = []  # their standard error, read for sanitizer reports at the end

    def __init__(self, db, *extra):
        log = os.path.join(os.environ["HOME"], "board-%d.err" % len(Board.logs))
        Board.logs.append(log)
        self.proc = subprocess.Popen([BOARD, "--listen", "127.0.0.1:0", "--db", db] + list(extra),
                                     stdout=subprocess.PIPE, stderr=open(log, "w"), text=True)
        Board.started.append(self.proc)
        line = self.proc.stdout.readline()
        m = re.search(r"127\.0\.0\.1:(\d+)/", line)
        if not m:
            raise RuntimeError("the board did not start: " + line + open(log).read())
        self.port = int(m.group(1))

    def ask(self, method, path, body=None, timeout=60):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        headers = {"Content-Type": "application/octet-stream"} if body is not None else {}
        try:
            c.request(method, path, body=body, headers=headers)
        except (BrokenPipeError, ConnectionResetError):
            pass  # refused before the whole body was sent: the answer is there
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, data

    def upload(self, data, name=None):
        q = "" if name is None else "?name=" + urlquote(name)
        status, body = self.ask("POST", "/api/replays" + q, data)
        return status, body.decode("utf-8", "replace").strip()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=30)

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=30)


def urlquote(s):
    from urllib.parse import quote
    return quote(s, safe="")


def entry(text):
    import json
    return json.loads(text)


def scores(board, cell, limit=100):
    import json
    status, body = board.ask("GET", "/api/scores?cell=%d&limit=%d" % (cell, limit))
    return json.loads(body) if status == 200 else None


class Postgres:
    """A server of its own in a temporary folder, run as nobody (the server
    refuses root)."""

    def __init__(self, tmp):
        self.dir = os.path.join(tmp, "pg")
        os.mkdir(self.dir)
        user = "nobody" if os.getuid() == 0 else None
        if user:
            nobody = pwd.getpwnam(user)
            os.chown(self.dir, nobody.pw_uid, nobody.pw_gid)
            os.chmod(tmp, 0o755)
        self.port = free_port()
        subprocess.run([PG_BIN + "/initdb", "-D", self.dir + "/data", "-U", "board", "--auth=trust",
                        "--no-sync"], user=user, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.proc = subprocess.Popen([PG_BIN + "/postgres", "-D", self.dir + "/data", "-h", "127.0.0.1",
                                      "-p", str(self.port), "-k", self.dir, "-c", "fsync=on"], user=user,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if subprocess.run([PG_BIN + "/pg_isready", "-h", "127.0.0.1", "-p", str(self.port)],
                              stdout=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        self.url = "postgresql://board@127.0.0.1:%d/postgres" % self.port

    def stop(self):
        self.proc.send_signal(signal.SIGINT)  # a fast shut-down
        self.proc.wait(timeout=30)


# ---- the checks -----------------------------------------------------------------

def driver_scores(replays):
    """What the headless driver prints for each shipped replay."""
    out = {}
    for f in replays:
        r = subprocess.run([SIM, "--data", RUN + "/data", "--replay", f, "--verify"], capture_output=True, text=True)
        m = re.search(r"^replay end steps (\d+) score (\d+)", r.stdout, re.M)
        out[f] = (int(m.group(1)), int(m.group(2))) if r.returncode == 0 and m else None
    return out


def accepted_and_refused(board, replays, expected, what):
    """The shipped replays accepted as the driver scores them; every edit refused."""
    for f in replays:
        data = open(f, "rb").read()
        status, body = board.upload(data, EVIL if f == replays[1] else "pilot")
        e = entry(body) if status in (200, 201) else {}
        want = expected[f]
        check("%s: %s accepted with the driver's score (%d)" % (what, os.path.basename(f), status),
              status == 201 and want is not None and (e["steps"], e["score"]) == want and e["cell"] == word(data, "cell"),
              body)
    data = open(replays[3], "rb").read()
    status, body = board.upload(data, "again")
    check(what + ": the same file twice is one entry", status == 200 and entry(body)["name"] == "pilot", body)

    cell3 = data
    steps = steps_of(cell3)
    flipped = list(steps)
    flipped[500] ^= 4  # left held for one step
    cursor = list(steps)
    cursor[0], cursor[1] = 16 | 8, 0  # fire held, but the cursor moves a cell on before the start
    refused = [
        ("a doubled score", edited(cell3, score=2 * word(cell3, "score")), r"^replay desynchronised at step \d+"),
        ("another rand seed", edited(cell3, rand=word(cell3, "rand") + 1), r"^replay desynchronised at step \d+"),
        ("one input changed", with_steps(cell3, flipped), r"^replay desynchronised at step 540 "),
        ("another cell in the header", edited(cell3, cell=4), r"^made with another stage table$"),
        ("a start on another cell", with_steps(cell3, cursor),
         r"^replay refused: its game starts cell 4, its header names cell 3$"),
        ("another pattern library", edited(cell3, library=word(cell3, "library") ^ 1),
         r"^made with another pattern library$"),
        ("other rules of play", edited(cell3, rules=word(cell3, "rules") + 1),
         r"^made with another version of the game$"),
        ("another format version", reseal(bytearray(cell3[:4] + struct.pack("<I", 3) + cell3[8:])),
         r"^made with another version of the game \(replay format version 3"),
        ("a game started by the driver", edited(cell3, start=1), r"^not started from the title$"),
        ("a game cut short", edited(cell3, end=0), r"^cut short"),
        ("a claim of 2^20 + 60 steps", made_up(cell3, (1 << 20) + 60), r"^longer than the board plays"),
    ]
    for name, body, reason in refused:
        t = time.time()
        status, text = board.upload(body)
        check("%s: %s refused with 422" % (what, name), status == 422 and re.search(reason, text), "%d %s" % (status, text))
    t = time.time()
    status, text = board.upload(made_up(cell3, 1 << 20))
    check("%s: a made-up game of 2^20 steps refused within seconds (%.1f s)" % (what, time.time() - t),
          status == 422 and time.time() - t < 10, "%d %s" % (status, text))
    # 2^24 steps need more checkpoints than an upload may hold.
    status, text = board.upload(made_up(cell3, 1 << 24))
    check(what + ": a game of 2^24 steps refused at once (413)", status == 413, "%d %s" % (status, text))

    damaged = [
        ("an empty body", b"", "not a Vortuxe replay"),
        ("a flipped byte", cell3[:200] + bytes([cell3[200] ^ 1]) + cell3[201:], "damaged (checksum mismatch)"),
        ("a cut file", cell3[:-10], "truncated"),
        ("a claim of 2^24 steps", edited(cell3, steps=1 << 24), "damaged"),
    ]
    for name, body, reason in damaged:
        status, text = board.upload(body)
        check("%s: %s refused with 400" % (what, name), status == 400 and text.startswith(reason), "%d %s" % (status, text))
    status, _ = board.upload(b"\0" * ((1 << 20) + 1))
    check(what + ": above 1 MiB refused with 413", status == 413)
    status, text = board.upload(data, "x" * 25)
    check(what + ": a name of 25 characters refused with 400", status == 400, text)

    # Names are text wherever they are shown.
    status, page = board.ask("GET", "/")
    page = page.decode()
    check(what + ": a name with HTML is shown as text on the page",
          "&lt;b&gt;x&lt;/b&gt;&amp;&lt;script&gt;" in page and "<b>x</b>" not in page and "<script>" not in page)
    check(what + ": and in the API", scores(board, 1)[0]["name"] == EVIL)

    # The tables: exactly the accepted ones, best first.
    tops = [scores(board, c) for c in range(14)]
    check(what + ": each cell holds its one accepted game",
          all(len(t) == 1 and t[0]["cell"] == c for c, t in enumerate(tops)), tops)
    status, got = board.ask("GET", tops[5][0]["replay"])
    check(what + ": the download is the exact bytes", status == 200 and got == open(replays[5], "rb").read())
    for path, code in (("/api/scores?cell=14", 400), ("/api/scores", 400), ("/api/scores?cell=1&limit=0", 400),
                       ("/replays/999999.vrp", 404)):
        status, _ = board.ask("GET", path)
        check("%s: %s answers %d" % (what, path, code), status == code, status)


def many_clients(board, replays, expected, what):
    """200 uploads from 20 clients at once: the shipped files (each several
    times) and edits of them; every upload answered, the tables exact."""
    files = [open(f, "rb").read() for f in replays]
    jobs = []
    for i in range(200):
        f = files[i % len(files)]
        if i % 3 == 2:
            jobs.append((edited(f, score=word(f, "score") + 10), False))
        else:
            jobs.append((f, True))
    answers = [None] * len(jobs)

    def client(k):
        for i in range(k, len(jobs), 20):
            try:
                answers[i] = board.upload(jobs[i][0])
            except Exception as e:  # noqa: BLE001 - any failure is an unanswered upload
                answers[i] = (0, str(e))

    threads = [threading.Thread(target=client, args=(k,)) for k in range(20)]
    t = time.time()
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    good = all(a[0] in (200, 201) if ok else a[0] == 422 for a, (_, ok) in zip(answers, jobs))
    check("%s: 200 uploads from 20 clients all answered as they should (%.1f s)" % (what, time.time() - t), good,
          [a for a in answers if a[0] not in (200, 201, 422)][:3])
    ids = {}
    for a, (f, ok) in zip(answers, jobs):
        if ok and a[0] in (200, 201):
            ids.setdefault(f, set()).add(entry(a[1])["id"])
    check(what + ": each file is one entry", all(len(v) == 1 for v in ids.values()) and len(ids) == len(files))
    tops = [scores(board, c) for c in range(14)]
    exact = all(len(t) == 1 and (t[0]["steps"], t[0]["score"]) == expected[replays[c]] for c, t in enumerate(tops))
    check(what + ": the tables hold exactly the accepted ones", exact, tops)


def killed_during_uploads(db, replays, what):
    """SIGKILL while uploads are under way: every acknowledged entry is there
    after a restart, and every entry there is whole."""
    board = Board(db, "--rate", "0", "--data", RUN + "/data")
    files = [open(f, "rb").read() for f in replays]
    acked, lock = {}, threading.Lock()

    def client(f):
        try:
            status, body = board.upload(f)
            if status in (200, 201):
                with lock:
                    acked[entry(body)["id"]] = f
        except Exception:  # noqa: BLE001 - the board was killed under it
            pass

    threads = [threading.Thread(target=client, args=(f,)) for f in files]
    for th in threads:
        th.start()
    end = time.time() + 30
    while time.time() < end:
        with lock:
            if len(acked) >= 3:
                break
        time.sleep(0.002)
    board.kill()
    for th in threads:
        th.join()
    board = Board(db, "--rate", "0", "--data", RUN + "/data")
    present = {e["id"]: e for c in range(14) for e in scores(board, c)}
    kept = all(i in present and board.ask("GET", "/replays/%d.vrp" % i)[1] == f for i, f in acked.items())
    check("%s: after a SIGKILL every acknowledged entry is kept (%d acknowledged, %d of %d there)"
          % (what, len(acked), len(present), len(files)), kept)
    whole = all(board.ask("GET", e["replay"])[1] in files for e in present.values())
    check(what + ": and every entry there is whole", whole)
    board.stop()


def workers_killed(board, replays):
    """Workers killed under the board: fresh ones take their place, and the
    next uploads are verified as ever."""
    pid = board.proc.pid
    workers = [int(p) for p in open("/proc/%d/task/%d/children" % (pid, pid)).read().split()]
    for w in workers:
        os.kill(w, signal.SIGKILL)
    data = open(replays[2], "rb").read()
    answers = [board.upload(edited(data, score=word(data, "score") + n))[0] for n in range(1, 4)]
    check("%d workers killed: the next uploads are verified (%s)" % (len(workers), answers),
          len(workers) > 0 and answers == [422] * 3)


def rate_limit(db):
    board = Board(db, "--rate", "5", "--data", RUN + "/data")
    codes = [board.upload(b"not a replay")[0] for _ in range(6)]
    check("--rate 5: the sixth upload of a minute gets 429", codes == [400] * 5 + [429], codes)
    board.stop()


def newer_schema(db):
    """A database of a newer board's schema is left alone: one line, exit 2."""
    import sqlite3
    store = sqlite3.connect(db[len("sqlite:"):])
    store.execute("UPDATE board_schema SET version = 99")
    store.commit()
    store.close()
    r = subprocess.run([BOARD, "--listen", "127.0.0.1:0", "--db", db], capture_output=True, text=True, timeout=30)
    check("a newer board's database is refused in one line",
          r.returncode == 2 and r.stderr == "vortuxe-board: the database was made by a newer board\n", r.stderr)


def page_in_chromium(board, tmp, replays):
    chromium = shutil.which("chromium")
    if not chromium:
        print("SKIP: chromium is not installed (scripts/install-deps.sh installs it)")
        return
    # The check runs in the board's own origin: the page in a frame, its
    # tables read and each download link fetched and hashed by the browser.
    probe = """<!DOCTYPE html><html><body><pre id="out">waiting</pre>
<iframe id="f" src="/" style="width:900px;height:600px"></iframe>
<script>
document.getElementById('f').onload = async () => {
  const d = document.getElementById('f').contentDocument, lines = [];
  lines.push('tables ' + d.querySelectorAll('table.scores').length);
  for (const a of d.querySelectorAll('a.download')) {
    const bytes = await (await fetch(a.href)).arrayBuffer();
    const sum = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)))
      .map(b => b.toString(16).padStart(2, '0')).join('');
    lines.push('link ' + a.getAttribute('href') + ' ' + sum);
  }
  for (const n of d.querySelectorAll('td.name')) lines.push('name ' + n.textContent);
  document.getElementById('out').textContent = lines.join('\\n') + '\\ndone';
};
</script></body></html>"""
    web = board.web_root
    open(os.path.join(web, "probe.html"), "w").write(probe)
    profile = os.path.join(tmp, "chromium")
    args = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile,
            "--virtual-time-budget=10000"]
    url = "http://127.0.0.1:%d" % board.port
    r = subprocess.run(args + ["--dump-dom", url + "/play/probe.html"], capture_output=True, text=True, timeout=120)
    out = re.search(r'<pre id="out">(.*?)</pre>', r.stdout, re.S)
    out = out.group(1) if out else ""
    check("chromium: the page has a table for every cell", "tables 14" in out, out[:200])
    sums = {hashlib.sha256(open(f, "rb").read()).hexdigest() for f in replays}
    links = re.findall(r"^link (\S+) ([0-9a-f]{64})$", out, re.M)
    check("chromium: %d download links give the exact bytes" % len(links),
          len(links) >= 14 and all(s in sums for _, s in links), out[:300])
    check("chromium: the HTML name is text", "name &lt;b&gt;x&lt;/b&gt;&amp;&lt;script&gt;" in out, out[-300:])
    shot = os.environ.get("BOARD_SCREENSHOT")
    if shot:
        subprocess.run(args + ["--window-size=1000,1300", "--screenshot=" + shot, url + "/"],
                       capture_output=True, timeout=120)


def main():
    if not os.access(BOARD, os.X_OK):
        print("SKIP: vortuxe-board was not built (cpp-httplib, libsqlite3 or libpq missing)")
        return 77
    replays = sorted(glob.glob(SRC + "/tests/replays/cell-*.vrp"))
    expected = driver_scores(replays)
    check("the driver verifies the 14 shipped replays", len(replays) == 14 and all(expected.values()))
    tmp = tempfile.mkdtemp(prefix="vortuxe-board-")
    os.environ["HOME"] = tmp
    pg = None
    try:
        sqlite = "sqlite:" + tmp + "/board.sqlite"
        web = os.path.join(tmp, "web")
        os.mkdir(web)
        board = Board(sqlite, "--rate", "0", "--data", RUN + "/data", "--web-root", web)
        board.web_root = web
        accepted_and_refused(board, replays, expected, "sqlite")
        page_in_chromium(board, tmp, replays)
        workers_killed(board, replays)
        board.stop()
        rate_limit("sqlite:" + tmp + "/rate.sqlite")
        newer_schema("sqlite:" + tmp + "/rate.sqlite")
        killed_during_uploads("sqlite:" + tmp + "/killed.sqlite", replays, "sqlite")

        if not os.access(PG_BIN + "/initdb", os.X_OK):
            print("SKIP: PostgreSQL is not installed (scripts/install-deps.sh installs it)")
            return 1 if fails else 77
        pg = Postgres(tmp)
        a = Board(pg.url, "--rate", "0", "--data", RUN + "/data")
        accepted_and_refused(a, replays, expected, "postgresql")
        a.stop()
        subprocess.run([PG_BIN + "/psql", "-h", "127.0.0.1", "-p", str(pg.port), "-U", "board", "-d", "postgres",
                        "-qc", "DELETE FROM entries"], check=True)
        # Two boards at once on one database, each verifying its own uploads.
        a = Board(pg.url, "--rate", "0", "--data", RUN + "/data")
        b = Board(pg.url, "--rate", "0", "--data", RUN + "/data")
        sa, ea = a.upload(open(replays[0], "rb").read(), "on a")
        sb, eb = b.upload(open(replays[1], "rb").read(), "on b")
        seen = scores(a, 1) and scores(b, 0)
        check("postgresql: two boards see each other's entries",
              sa == 201 and sb == 201 and scores(a, 1)[0]["name"] == "on b" and scores(b, 0)[0]["name"] == "on a"
              and seen)
        b.stop()
        many_clients(a, replays, expected, "postgresql")
        a.stop()
        subprocess.run([PG_BIN + "/psql", "-h", "127.0.0.1", "-p", str(pg.port), "-U", "board", "-d", "postgres",
                        "-qc", "DELETE FROM entries"], check=True)
        killed_during_uploads(pg.url, replays, "postgresql")
        reports = [log for log in Board.logs
                   if re.search(r"Sanitizer|runtime error", open(log, errors="replace").read())]
        check("no sanitizer report from any board or worker", not reports,
              reports and open(reports[0], errors="replace").read()[:2000])
    finally:
        for p in Board.started:
            if p.poll() is None:
                p.kill()
                p.wait()
        if pg:
            pg.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    print("all checks passed" if not fails else "%d check(s) failed" % fails)
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
