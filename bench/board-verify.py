#!/usr/bin/env python3
"""Uploads the score board verifies a second on one core, for a game of ten
minutes: the autopilot records an endless game from the title (about 37500
logic steps of 16 ms), and the board is sent it again and again, one upload
at a time, its entry deleted in between so that every upload is played
anew. The time counted is the whole upload: HTTP, the worker's fork, the
playback and the commit.

usage: bench/board-verify.py [BUILD_DIR] [UPLOADS]   (defaults: build, 20)
"""
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time
import http.client

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
uploads = int(sys.argv[2]) if len(sys.argv) > 2 else 20
tmp = tempfile.mkdtemp(prefix="vortuxe-board-bench-")
game = os.path.join(tmp, "game.vrp")
env = dict(os.environ, HOME=tmp)
subprocess.run([build + "/vortuxe-bot", "--cell", "10", "--from-title", "--max-scene", "36", "--max-steps",
                "60000", "--data", build + "/data", "--record", game], env=env, check=True,
               stdout=subprocess.DEVNULL)
data = open(game, "rb").read()
steps = int.from_bytes(data[4 + 4 * 18:8 + 4 * 18], "little")

db = os.path.join(tmp, "bench.sqlite")
board = subprocess.Popen([build + "/vortuxe-board", "--listen", "127.0.0.1:0", "--db", "sqlite:" + db, "--rate",
                          "0", "--data", build + "/data"], stdout=subprocess.PIPE, text=True, env=env)
try:
    port = int(re.search(r"127\.0\.0\.1:(\d+)/", board.stdout.readline()).group(1))
    store = sqlite3.connect(db)
    total = 0.0
    for i in range(uploads):
        store.execute("DELETE FROM entries")
        store.commit()
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        t = time.perf_counter()
        c.request("POST", "/api/replays", body=data, headers={"Content-Type": "application/octet-stream"})
        r = c.getresponse()
        body = r.read()
        total += time.perf_counter() - t
        c.close()
        if r.status != 201:
            sys.exit("board-verify: upload %d answered %d: %s" % (i, r.status, body.decode().strip()))
    rate = uploads / total
    print("board-verify: a game of %d steps (%d:%02d at 16 ms a step), %d uploads one at a time in %.2f s" %
          (steps, steps * 16 // 60000, steps * 16 // 1000 % 60, uploads, total))
    print("board-verify: %.2f uploads verified a second per core (%.2f for exactly ten minutes, goal 2)" %
          (rate, rate * steps / 37500))
finally:
    board.terminate()
    board.wait()
    subprocess.run(["rm", "-rf", tmp])
