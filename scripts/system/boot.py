#!/usr/bin/env python3
"""Boots one package in a whole emulated machine and plays it as a player
would, for scripts/system-check.sh.

    boot.py NAME OUT_DIR

NAME is a row of BOOTS below. The paths of the kernels, busybox, the
packages and the host's vortuxe-sim come from the environment that
system-check.sh sets. Keys go in through QMP send-key, the screen comes out
through QMP screendump, the sound through QEMU's wav capture; the serial
line carries the "SYSTEM ..." lines of init.sh. Prints one line a check,
"ok NAME: what" or "FAIL NAME: what", and writes the screenshots, the wav
and the logs into OUT_DIR.
"""
import array
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ENV = os.environ

# Each boot: the machine, its kernel and modules, the package and how the
# game is started, the display mode and where the 320 x 240 picture sits in
# it (the factor and the offset of its top-left corner). The ARM machines
# have no OSS emulation, as most of their firmwares: their sound is ALSA's.
def malta(cpu="24Kc", card="ES1370", modules="snd-ens1370 snd-pcm-oss", mode=(320, 240), **more):
    """The OPK on a Malta board with a cirrusfb display (the release 1
    kernel has every driver built in: no modules)."""
    row = dict(arch="mipsel", qemu="qemu-system-mipsel", kernel="MALTA_KERNEL", package="OPK",
               machine=["-M", "malta", "-m", "256", "-cpu", cpu, "-device", card + ",audiodev=snd0"],
               modules="loop squashfs " + modules if modules else "", append="video=cirrusfb:%dx%d-16@60" % mode,
               mode=mode, scale=mode[0] // 320, sound="pcmC0D0p")
    row.update(more)
    return row


def virt(arch, qemu, board, cpu, mode, scale):
    """An ARM package on a virt board: virtio-gpu, a virtio keyboard, USB sound."""
    return dict(arch=arch, qemu=qemu, kernel=arch.upper() + "_KERNEL", package="ZIP_" + arch.upper(),
                machine=["-M", board, "-cpu", cpu, "-m", "512",
                         "-device", "virtio-gpu-pci,xres=%d,yres=%d" % mode, "-device", "virtio-keyboard-pci",
                         "-device", "qemu-xhci", "-device", "usb-audio,audiodev=snd0"],
                modules="virtio-pci virtio-gpu virtio-input xhci-pci snd-usb-audio",
                append="console=ttyAMA0", mode=mode, scale=scale, sound="pcmC0D0p")


BOOTS = {
    "malta-24kc": malta(),
    "malta-oss": malta(env="ALSA_CONFIG_PATH=/nonexistent", sound="dsp"),
    "malta-ac97": malta(card="AC97", modules="snd-intel8x0", unmute="Master PCM", amixer=True),
    "malta-640": malta(mode=(640, 480)),
    "malta-4kc": malta(cpu="4Kc", kernel="R1_KERNEL", busybox="BUSYBOX_R1", modules=""),
    "arm64": virt("arm64", "qemu-system-aarch64", "virt", "cortex-a53", (1280, 720), 3),
    "armhf": virt("armhf", "qemu-system-arm", "virt,highmem=off", "cortex-a7", (720, 720), 2),
}

TIMEOUT = 300  # seconds for a whole boot


class Boot:
    def __init__(self, name, out):
        self.name, self.out, self.row = name, out, BOOTS[name]
        self.results = []
        self.serial = os.path.join(out, "serial.log")
        self.wav = os.path.join(out, "sound.wav")
        self.start = time.monotonic()
        self.marks = {}  # event -> wav size in bytes when it happened

    def check(self, ok, what):
        self.results.append(ok)
        print("%s %s: %s" % ("ok" if ok else "FAIL", self.name, what), flush=True)
        return ok

    # ---- the initramfs -------------------------------------------------------

    def modules(self, stage, tree):
        """The modules asked for and those they need (scripts/debian-binary.sh
        ran depmod on the tree when it unpacked it)."""
        if not self.row["modules"]:
            return
        base = os.path.join(tree, "lib", "modules")
        ver = os.listdir(base)[0]
        for m in self.row["modules"].split():
            r = subprocess.run(["modprobe", "-d", tree, "-S", ver, "--show-depends", m],
                               capture_output=True, text=True)
            for line in r.stdout.splitlines():
                if line.startswith("insmod "):
                    src = line.split()[1]
                    dst = stage + src[len(tree):]
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    shutil.copy(src, dst)
        for f in ("modules.builtin", "modules.order", "modules.builtin.modinfo"):
            shutil.copy(os.path.join(base, ver, f), os.path.join(stage, "lib/modules", ver))
        subprocess.run(["depmod", "-b", stage, ver], check=True)

    def initramfs(self):
        row, stage = self.row, os.path.join(self.out, "root")
        shutil.rmtree(stage, ignore_errors=True)
        for d in ("bin", "dev", "proc", "sys", "tmp", "etc", "pkg", "usr/share"):
            os.makedirs(os.path.join(stage, d))
        shutil.copy(os.path.join(ENV[row.get("busybox", "BUSYBOX_" + row["arch"].upper())], "bin/busybox"),
                    os.path.join(stage, "bin"))
        shutil.copy(os.path.join(HERE, "init.sh"), os.path.join(stage, "init"))
        os.chmod(os.path.join(stage, "init"), 0o755)
        shutil.copytree(os.path.join(ENV["ALSA_DATA"], "usr/share/alsa"), os.path.join(stage, "usr/share/alsa"))
        with open(os.path.join(stage, "etc/group"), "w") as f:
            f.write("root:x:0:\naudio:x:29:\nvideo:x:44:\n")
        with open(os.path.join(stage, "etc/passwd"), "w") as f:
            f.write("root:x:0:0:root:/root:/bin/sh\n")
        if row.get("amixer"):
            # Debian's amixer with the libraries it loads.
            for key in ("AMIXER", "LIBASOUND", "LIBC"):
                subprocess.run(["cp", "-a", ENV[key] + "/.", stage], check=True)
            for d in ("usr/share/doc", "usr/share/man", "usr/share/locale", "usr/share/lintian"):
                shutil.rmtree(os.path.join(stage, d), ignore_errors=True)
        if row["kernel"] != "R1_KERNEL":
            self.modules(stage, ENV[row["kernel"] + "_TREE"])
        pkg = ENV[row["package"]]
        self.package = "/pkg/" + ("vortuxe.opk" if pkg.endswith(".opk") else "vortuxe.zip")
        shutil.copy(pkg, stage + self.package)
        env = "SDL_VIDEODRIVER=fbcon SDL_NOMOUSE=1 " + row.get("env", "")
        with open(os.path.join(stage, "etc/system.conf"), "w") as f:
            f.write('MODULES="%s"\nPACKAGE="%s"\nGAME_ENV="%s"\nUNMUTE="%s"\n'
                    % (row["modules"], self.package, env, row.get("unmute", "")))
        image = os.path.join(self.out, "initramfs.gz")
        with open(image, "wb") as f:
            cpio = subprocess.Popen("find . | cpio -o -H newc -R 0:0 --quiet | gzip -1", shell=True,
                                    cwd=stage, stdout=f)
            cpio.wait()
        shutil.rmtree(stage)
        return image

    # ---- the machine ---------------------------------------------------------

    def launch(self, image):
        row = self.row
        kernel = ENV[row["kernel"]]
        self.qmp_path = os.path.join(self.out, "qmp.sock")
        append = "console=ttyS0 " + row["append"] if row["arch"] == "mipsel" else row["append"]
        cmd = [row["qemu"]] + row["machine"] + [
            "-kernel", kernel, "-initrd", image, "-append", append + " quiet " + ENV.get("APPEND", ""),
            "-audiodev", "wav,id=snd0,path=" + self.wav,
            "-display", "none", "-serial", "file:" + self.serial,
            "-qmp", "unix:%s,server=on,wait=off" % self.qmp_path, "-no-reboot"]
        self.proc = subprocess.Popen(cmd, stdout=open(os.path.join(self.out, "qemu.log"), "w"),
                                     stderr=subprocess.STDOUT)
        for _ in range(100):
            if os.path.exists(self.qmp_path):
                break
            time.sleep(0.05)
        self.qmp = socket.socket(socket.AF_UNIX)
        self.qmp.connect(self.qmp_path)
        self.qmpf = self.qmp.makefile("rw")
        self.qmpf.readline()
        self.command("qmp_capabilities")

    def command(self, name, **args):
        self.qmpf.write(json.dumps({"execute": name, "arguments": args}) + "\n")
        self.qmpf.flush()
        while True:
            reply = json.loads(self.qmpf.readline())
            if "return" in reply or "error" in reply:
                return reply

    def lines(self):
        try:
            with open(self.serial, errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, prefix, limit):
        """Waits for a serial line starting with prefix; returns it or None."""
        end = time.monotonic() + limit
        while time.monotonic() < end and self.proc.poll() is None:
            for line in self.lines():
                if line.startswith(prefix):
                    return line
            time.sleep(0.1)
        for line in self.lines():
            if line.startswith(prefix):
                return line
        return None

    def key(self, keys, hold=500, gap=600):
        """Presses keys together for hold ms, then waits gap ms more."""
        self.command("send-key", keys=qcodes(keys), **{"hold-time": hold})
        time.sleep((hold + gap) / 1000.0)

    def mark(self, event):
        self.marks[event] = os.path.getsize(self.wav) if os.path.exists(self.wav) else 0

    def dump(self, name):
        path = os.path.join(self.out, name + ".ppm")
        self.command("screendump", filename=path)
        for _ in range(50):
            if os.path.exists(path) and os.path.getsize(path) > 0:
                break
            time.sleep(0.05)
        time.sleep(0.1)
        return read_ppm(path)

    def steer(self, keys, name, there):
        """Holds keys, then dumps the screen until the ship is there (the
        emulated game may lag the keys; the ship blinks after a loss)."""
        self.command("send-key", keys=qcodes(keys), **{"hold-time": 400})
        end = time.monotonic() + 6
        while True:
            img = self.dump(name)
            x = ship_x(img, *self.place())
            if (x is not None and there(x)) or time.monotonic() > end:
                return img
            time.sleep(0.1)

    def wait_file(self, name):
        """A screenshot the guest copies to the serial line at once."""
        end = time.monotonic() + 30
        while time.monotonic() < end:
            files = self.files(name)
            if name in files:
                return files[name]
            time.sleep(0.2)
        return None

    def place(self):
        """Where the 320 x 240 picture is on the screen: x, y, factor."""
        (w, h), k = self.row["mode"], self.row["scale"]
        return (w - 320 * k) // 2, (h - 240 * k) // 2, k

    # ---- the play -----------------------------------------------------------

    def play(self):
        boot = self.wait_for("SYSTEM boot", 90)
        if not self.check(boot is not None, "the kernel starts init (%.0f s)" % self.elapsed()):
            return
        title = self.wait_for("SYSTEM title", 120)
        if not self.check(title is not None, "the game reaches its title (%.0f s after power-on)" % self.elapsed()):
            return
        self.t_title = self.elapsed()
        time.sleep(2.0)
        self.mark("title")
        self.title1 = self.dump("title1")
        time.sleep(2.0)
        self.mark("title-end")
        self.key(["down"])
        self.title2 = self.dump("title2")
        self.key(["ctrl"], gap=300)
        self.mark("stage")
        self.stage1 = self.dump("stage1")
        # The ship flies left, then right, firing, before the first barrage
        # can reach it: a dump while each is held.
        self.left = self.steer(["left", "ctrl"], "left", lambda x: x < 140)
        self.right = self.steer(["right", "ctrl"], "right", lambda x: x > 200)
        self.mark("fire-end")
        self.key(["ret"], gap=3000)  # the trails fade out while paused
        self.key(["f12"], gap=200)
        self.check(self.wait_for("SYSTEM shot 1", 30) is not None, "F12 saves a screenshot while paused")
        # "PAUSE" blinks: one of the dumps of the next five seconds shows
        # the phase the picture was taken in.
        png = self.wait_file("vortuxe-0001.png")
        self.shot = png_to_ppm(png, os.path.join(self.out, "f12.ppm")) if png else None
        end, want = time.monotonic() + 5, None
        while True:
            self.paused = self.dump("paused")
            if self.shot is None or time.monotonic() > end:
                break
            want = want or expected_screen(self.shot, self.paused, *self.place())
            if self.paused[2].translate(TOP5) == want:
                break
        # The pause menu's last entry, QUIT (the cursor stops there: more
        # presses than needed stand in for one that a slow pass missed).
        for _ in range(2):
            for _ in range(4):
                self.key(["down"])
            self.key(["ctrl"], gap=200)
            if self.wait_for("SYSTEM exit", 20):
                break
        self.wait_for("SYSTEM done", 60)
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def elapsed(self):
        return time.monotonic() - self.start

    # ---- what the host checks ---------------------------------------------

    def files(self, only=None):
        """The files the guest sent back, by name."""
        files, name, body = {}, None, []
        for line in self.lines():
            if line.startswith("SYSTEM file "):
                name, body = line[12:].strip(), []
            elif line.startswith("SYSTEM end") and name and only in (None, name):
                files[name] = base64.b64decode("".join(body))
                with open(os.path.join(self.out, name), "wb") as f:
                    f.write(files[name])
                name = None
            elif name:
                body.append(line.strip())
        return files

    def judge(self):
        lines = self.lines()
        game = [l[5:] for l in lines if l.startswith("GAME ")]
        devices = next((l for l in lines if l.startswith("SYSTEM devices")), "")
        exit_line = next((l for l in lines if l.startswith("SYSTEM exit")), None)
        files = self.files()
        row = self.row
        w, h = row["mode"]
        ox, oy, k = self.place()

        self.check(non_blank(self.title1, ox, oy, k), "the title is on the screen (%d colours)" %
                   colours(self.title1))
        replay = next((n for n in files if n.endswith(".vrp") and n.startswith("last")), None)
        cell, held = read_replay(files[replay]) if replay else (None, {})
        self.check(cell == 1, "down moves the menu: the game played is of cell %s" % cell)
        self.check(differs(self.title2, self.stage1), "Ctrl starts a stage (the screen changes)")
        left, right = ship_x(self.left, ox, oy, k), ship_x(self.right, ox, oy, k)
        self.check(left is not None and right is not None and left < 140 and right > 200 and
                   held.get("left", 0) >= 20 and held.get("right", 0) >= 20,
                   "held keys move the ship: at x %s after left, %s after right (from 160); the replay holds "
                   "left %d steps, right %d, fire %d" %
                   (left, right, held.get("left", 0), held.get("right", 0), held.get("fire", 0)))
        if self.shot is None:
            self.check(False, "the paused screen equals the game's F12 picture (no picture came back)")
        else:
            diff = picture_diff(self.paused, self.shot, ox, oy, k)
            self.check(diff == 0, "the paused screen equals the game's F12 picture, enlarged %d times at "
                       "(%d, %d) in %d x %d (%d pixels differ)" % (k, ox, oy, w, h, diff))
        dev = row["sound"]
        opened = next((l[len("SYSTEM sound "):] for l in lines if l.startswith("SYSTEM sound ")), "")
        self.check(opened.endswith("/" + dev), "the game plays through %s (opened: %s; devices: %s)" %
                   (dev, opened or "none", devices[len("SYSTEM devices "):].strip()))
        music, title_shots, shots = self.levels()
        self.check(music > 300 and title_shots == 0,
                   "music in the captured sound at the title (RMS %d, no shot sound)" % music)
        self.check(shots >= 1, "effects in the captured sound: %d shot sounds in the stage" % shots)
        saved = [l for l in game if l.startswith("Replay saved")]
        self.check(bool(saved), "a replay is saved: %s" % (saved[0] if saved else "none"))
        if replay and ENV.get("SIM"):
            r = subprocess.run([ENV["SIM"], "--data", ENV["DATA"], "--replay",
                                os.path.join(self.out, replay), "--verify"], capture_output=True, text=True)
            self.check(r.returncode == 0, "the saved replay verifies on the host: %s" %
                       (r.stdout.strip().splitlines() or [r.stderr.strip()])[-1])
        rc = exit_line.split()[-1] if exit_line else "none"
        self.check(rc == "0", "QUIT in the pause menu ends the game normally (exit status %s)" % rc)
        with open(os.path.join(self.out, "game.log"), "w") as f:
            f.write("\n".join(game) + "\n")
        print("info %s: title after %.0f s, whole boot %.0f s" % (self.name, self.t_title, self.elapsed()))

    def levels(self):
        """The RMS of the title's music, and the shot sounds heard at the
        title and in the stage: the places where the capture, brought to
        11025 Hz, matches the game's shot.wav (normalised correlation of
        0.5 or more). Both are compared as sample-to-sample differences: the
        shot is noise, the music mostly lower tones, which the differences
        weaken, so a shot well under the music still stands out."""
        try:
            with wave.open(self.wav) as wf:
                rate, ch = wf.getframerate(), wf.getnchannels()
                data = array.array("h", wf.readframes(wf.getnframes()))
            with wave.open(os.path.join(ENV["DATA"], "sounds", "shot.wav")) as wf:
                step = wf.getframerate() // 11025
                shot = array.array("h", wf.readframes(wf.getnframes()))[::step]
        except (wave.Error, FileNotFoundError, EOFError):
            return 0, 0, 0
        frame = lambda mark: max(0, (self.marks[mark] - 44) // (2 * ch))
        a, b = frame("title"), frame("title-end")
        part = data[a * ch:b * ch:ch]
        music = int((sum(v * v for v in part) / len(part)) ** 0.5) if part else 0
        rise = lambda x: [x[i] - x[i - 1] for i in range(1, len(x))]
        sig = rise(data[::ch * (rate // 11025)])
        shot = rise(shot)
        n, norm = len(shot), sum(v * v for v in shot) ** 0.5
        onsets = []
        for i in range(0, len(sig) - n, 2):
            seg = sig[i:i + n]
            energy = sum(v * v for v in seg)
            if energy and sum(x * y for x, y in zip(seg, shot)) >= 0.5 * norm * energy ** 0.5:
                if not onsets or i - onsets[-1] > 330:  # 30 ms apart
                    onsets.append(i)
        at = lambda mark: frame(mark) * 11025 // rate
        title = sum(1 for i in onsets if at("title") <= i < at("title-end"))
        stage = sum(1 for i in onsets if at("stage") <= i)
        return music, title, stage

    def run(self):
        try:
            image = self.initramfs()
            self.check(True, "initramfs of %d KiB" % (os.path.getsize(image) // 1024))
            self.launch(image)
            self.play()
            if self.results[-1:] != [False]:
                self.judge()
        except Exception as e:  # a broken boot is a failed check, not a crash
            self.check(False, "the boot broke: %r" % e)
        finally:
            if getattr(self, "proc", None) and self.proc.poll() is None:
                self.proc.kill()
        return all(self.results)


def qcodes(keys):
    return [{"type": "qcode", "data": k} for k in keys]


def read_replay(data):
    """The menu cell of a replay and the steps each pad bit was held."""
    word = lambda i: int.from_bytes(data[4 * i:4 * i + 4], "little")
    if data[:4] != b"VRPL" or word(1) not in (1, 2):
        return None, {}
    # Version 2 adds the rules word after the header of version 1.
    cell, input_bytes, header = word(2), word(24), 108 + 4 * (word(1) - 1)
    held, pos, end = {}, header, header + input_bytes
    while pos < end:
        bits, n, shift = data[pos], 0, 0
        pos += 1
        while True:
            n |= (data[pos] & 127) << shift
            shift += 7
            pos += 1
            if not data[pos - 1] & 128:
                break
        for bit, name in ((1, "up"), (2, "down"), (4, "left"), (8, "right"), (16, "fire")):
            if bits & bit:
                held[name] = held.get(name, 0) + n
    return cell, held


# ---- pictures ------------------------------------------------------------------

def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w * h * 3:]


def png_to_ppm(png, path):
    src = path + ".png"
    with open(src, "wb") as f:
        f.write(png)
    subprocess.run(["convert", src, "-depth", "8", "ppm:" + path], check=True)
    return read_ppm(path)


def pixel(img, x, y):
    w, _, d = img
    i = (y * w + x) * 3
    # As a 16-bit framebuffer holds it.
    return d[i] >> 3, d[i + 1] >> 2, d[i + 2] >> 3


def colours(img):
    w, h, d = img
    return len({d[i:i + 3] for i in range(0, w * h * 3, 3 * 7)})


def non_blank(img, ox, oy, k):
    seen = set()
    for y in range(0, 240, 4):
        for x in range(0, 320, 4):
            seen.add(pixel(img, ox + x * k, oy + y * k))
    return len(seen) >= 8


def differs(a, b):
    return a[2] != b[2]


def ship_x(img, ox, oy, k):
    """The ship's x in the picture: the middle of its green, a colour
    nothing else has."""
    xs = [x for y in range(120, 240) for x in range(320) if pixel(img, ox + x * k, oy + y * k) == (21, 55, 21)]
    return (min(xs) + max(xs)) // 2 if len(xs) > 10 else None


# Every channel cut to its top 5 bits: a 16-bit and a 32-bit framebuffer's
# dump of one picture are then the same bytes.
TOP5 = bytes(v & 0xF8 for v in range(256))


def expected_screen(ref, dump, ox, oy, k):
    """The bytes, cut by TOP5, of a screen dump that shows the picture ref
    enlarged k times at (ox, oy) on black."""
    w, h, _ = dump
    pic = ref[2].translate(TOP5)
    rows = []
    for y in range(240):
        row = b"".join(pic[i:i + 3] * k for i in range(y * 960, y * 960 + 960, 3))
        rows.append(bytes(ox * 3) + row + bytes((w - ox - 320 * k) * 3))
    blank = bytes(w * 3)
    out = [blank] * oy
    for r in rows:
        out += [r] * k
    out += [blank] * (h - oy - 240 * k)
    return b"".join(out)


def picture_diff(dump, ref, ox, oy, k):
    """Pixels of the 320 x 240 picture that differ from the screen's, and
    screen pixels outside it that are not black."""
    bad = 0
    for y in range(240):
        for x in range(320):
            p = pixel(ref, x, y)
            for dy in range(k):
                for dx in range(k):
                    if pixel(dump, ox + x * k + dx, oy + y * k + dy) != p:
                        bad += 1
    w, h, d = dump
    mode_w, mode_h = ox * 2 + 320 * k, oy * 2 + 240 * k
    for y in range(0, mode_h, 3):
        for x in range(0, mode_w, 3):
            inside = ox <= x < ox + 320 * k and oy <= y < oy + 240 * k
            if not inside and pixel(dump, x, y) != (0, 0, 0):
                bad += 1
    return bad


def main():
    name, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    sys.exit(0 if Boot(name, out).run() else 1)


if __name__ == "__main__":
    main()
