#!/bin/sh
# Makes the package for ARM Linux handhelds of one architecture (armhf:
# 32-bit Cortex-A7 class; arm64: Cortex-A53/A35 class), laid out as the
# ports collections of their community firmwares: the launcher "Vortuxe.sh"
# beside the folder "vortuxe", which holds the port's description
# (port.json, README.md, gameinfo.xml and screenshot.png, a frame of play
# made by this build), the statically linked game (musl, ALSA then OSS) in
# bin/, its data in share/vortuxe/data/ (the installed game's layout), the
# icon vortuxe.png, the settings of the common button layout vortuxe.cfg and
# the licences of the game and of every library linked into it in licenses/.
# The launcher starts the game from that folder with the scores, replays and
# settings in vortuxe/saves/.vortuxe/ and its messages in vortuxe/saves/log.txt.
#
#   scripts/package-arm.sh ARCH [OUT]    (default OUT: build-ARCH/vortuxe-ARCH.zip)
#
# Builds the game first with scripts/console-build.sh --arch ARCH (JOBS=N
# sets its parallel jobs); its first run builds the toolchain and libraries.
set -e
cd "$(dirname "$0")/.."
arch="$1"
case "$arch" in
armhf) desc="32-bit ARM (armhf)" gnu=arm-linux-gnueabihf qemu=qemu-arm portarch=armhf ;;
arm64) desc="64-bit ARM (arm64)" gnu=aarch64-linux-gnu qemu=qemu-aarch64 portarch=aarch64 ;;
*) echo "usage: scripts/package-arm.sh armhf|arm64 [OUT]" >&2; exit 2 ;;
esac
top="build-$arch"
out="${2:-$top/vortuxe-$arch.zip}"
zipname="$(basename "$out")"
./scripts/console-build.sh --arch "$arch" vortuxe.dge vortuxe-sim manpage
build="$top/build"
libs="$(sed -n 's/^VORTUXE_CONSOLE_LIBS:[A-Z]*=//p' "$build/CMakeCache.txt")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

stage="$top/package"
game="$stage/vortuxe"
rm -rf "$stage"
mkdir -p "$stage"
# The installed layout carries only the shipped data, and the installed game
# keeps its scores in $HOME/.vortuxe/ even on a writable card.
cmake --install "$build" --prefix "$(pwd)/$game" >/dev/null
"$gnu-strip" "$game/bin/vortuxe"
rm -rf "$game/share/applications" "$game/share/man" "$game/share/icons" "$game/share/doc"
cp "$build/icons/vortuxe-128.png" "$game/vortuxe.png"
./scripts/licenses.sh --static "$libs" "$game/licenses"

# A frame of play, 320 x 240, taken by this build's own driver under the
# emulator: the first stage, the ship weaving through its first barrages.
shot="$top/shot"
rm -rf "$shot"
mkdir -p "$shot/home"
(cd "$shot" && HOME="$(pwd)/home" "$qemu" "../build/vortuxe-sim" --data ../build/data --steps 730 \
    --start 0 --input ../../tests/scripts/weave.txt --invincible --shot 700 --pref vortuxe.prf >sim.log 2>&1) ||
    { cat "$shot/sim.log" >&2; exit 1; }
png="$(ls "$shot"/home/.vortuxe/screenshots/*.png 2>/dev/null | head -1)"
[ -n "$png" ] || { echo "package-arm: the driver saved no screenshot" >&2; cat "$shot/sim.log" >&2; exit 1; }
cp "$png" "$game/screenshot.png"

# The settings of the common button layout, copied by the launcher to the
# player's folder when none is there, so that the player's own edits stay.
cat > "$game/vortuxe.cfg" <<'CONFIG'
# Vortuxe's settings for ARM handhelds, read from .vortuxe/vortuxe.cfg in
# the saves folder (see the README's "The options file"). The built-in pads
# of these devices number their buttons B 0, A 1, X 2, Y 3, L1 4, R1 5,
# Select 8, Start 9; a d-pad they report as buttons is 13 up, 14 down,
# 15 left, 16 right (one reported as a hat steers without a setting).
# Buttons that arrive as keys keep the keyboard's controls: arrows, Left
# Ctrl fire, Left Alt slow, Return pause, Escape quit.
pad_fire = 1       # A
pad_slow = 0       # B
pad_pause = 9      # Start
pad_quit = 8       # Select
pad_up = 13
pad_down = 14
pad_left = 15
pad_right = 16
CONFIG

summary="A vertical-scrolling shoot-'em-up: enemies and their barrages are BulletML scripts, stages are composed from them while they are played."
cat > "$game/port.json" <<JSON
{
  "version": 2,
  "name": "$zipname",
  "items": ["Vortuxe.sh", "vortuxe"],
  "items_opt": [],
  "attr": {
    "title": "Vortuxe",
    "porter": ["The Vortuxe developers"],
    "desc": "$summary",
    "inst": "Ready to run: unzip into the ports folder. Scores, replays and settings are kept in vortuxe/saves/.",
    "genres": ["action"],
    "image": {"screenshot": "screenshot.png"},
    "rtr": true,
    "exp": false,
    "runtime": null,
    "reqs": [],
    "arch": ["$portarch"],
    "version": "$version"
  }
}
JSON
cat > "$game/gameinfo.xml" <<XML
<?xml version="1.0"?>
<gameList>
  <game>
    <path>./Vortuxe.sh</path>
    <name>Vortuxe</name>
    <desc>$summary</desc>
    <image>./vortuxe/screenshot.png</image>
    <developer>The Vortuxe developers</developer>
    <publisher>The Vortuxe developers</publisher>
    <genre>Shoot'em up</genre>
    <players>1</players>
  </game>
</gameList>
XML
cat > "$game/README.md" <<README
# Vortuxe $version for $desc handhelds

$summary

Unzip into the ports folder of the card (for instance \`roms/ports/\`) and
start **Vortuxe** from the firmware's ports list. The game is one static
program (\`bin/vortuxe\`, musl): it needs none of the device's libraries.

- Controls: d-pad moves, A fires, B slows, Start pauses, Select quits
  (\`vortuxe.cfg\`, copied to \`saves/.vortuxe/vortuxe.cfg\` at the first
  start, renumbers the pad's buttons). Buttons that arrive as keys keep the
  keyboard's controls: arrows, Left Ctrl, Left Alt, Return, Escape.
- Scores, replays and settings: \`saves/.vortuxe/\`, or \`\$HOME/.vortuxe/\`
  when the card is read-only. The launcher's and the game's messages:
  \`saves/log.txt\`.
- Picture: SDL's framebuffer driver on \`/dev/fb0\`, enlarged by the largest
  whole factor that fits. Sound: ALSA, then OSS (\`/dev/dsp\`); when ALSA
  does not open, the log says why in one line.
- A black screen with the game running means that another program holds
  the display (DRM master), usually the firmware's front end; the launcher
  notes the display it found in the log. A start without a controlling
  terminal (not as root, not from a console) is moved onto the active
  console when the launcher may open it; otherwise the log says so.

Licences: the game is under the MIT licence; \`licenses/\` holds it and
the licence of every library linked into the game, and \`licenses/README\`
says where the sources come from (what the LGPL asks of a static program).
README

# A 64-bit game cannot run on a 32-bit system; the other way round mostly works.
refuse=""
if [ "$arch" = arm64 ]; then
    refuse='case "$(uname -m)" in
armv* | arm)
    say "this is the '"$desc"' package and this system is 32-bit ($(uname -m)): use vortuxe-armhf.zip"
    exit 1
    ;;
esac'
fi
cat > "$stage/Vortuxe.sh" <<LAUNCHER
#!/bin/sh
# Vortuxe, a vertical shoot-'em-up, for $desc handhelds. Starts the game
# from the folder "vortuxe" beside this script. Scores, replays and the
# settings file are kept in vortuxe/saves/.vortuxe/, the launcher's and the
# game's messages in vortuxe/saves/log.txt (or \$HOME/.vortuxe/ and
# \$HOME/.vortuxe/log.txt when the card is read-only); the first start puts
# the settings of the usual buttons there (A fire, B slow, Start pause,
# Select quit). On a screen larger than 320 x 240 the picture is enlarged by
# a whole factor.
game="\$(cd "\$(dirname "\$0")/vortuxe" && pwd)" || { echo "Vortuxe: no folder vortuxe beside \$0" >&2; exit 1; }
cd "\$game" || exit 1
log=""
if mkdir -p saves 2>/dev/null && [ -w saves ]; then
    export HOME="\$game/saves"
    log="\$game/saves/log.txt"
elif [ -n "\$HOME" ] && mkdir -p "\$HOME/.vortuxe" 2>/dev/null; then
    log="\$HOME/.vortuxe/log.txt"
fi
# (A failed redirection of ":" would end the shell: hence the subshells.)
[ -z "\$log" ] || ( : >"\$log" ) 2>/dev/null || log=""
# say MESSAGE: a line of the launcher's, on standard error and in the log.
say() {
    echo "Vortuxe: \$*" >&2
    [ -z "\$log" ] || echo "Vortuxe: \$*" >>"\$log"
}
$refuse
# SDL's framebuffer driver needs no mouse.
export SDL_NOMOUSE=1
# The button layout's settings, unless the player has settings already.
if [ -n "\$HOME" ] && [ ! -e "\$HOME/.vortuxe/vortuxe.cfg" ]; then
    mkdir -p "\$HOME/.vortuxe" 2>/dev/null && cp vortuxe.cfg "\$HOME/.vortuxe/vortuxe.cfg" 2>/dev/null
fi
# What the game will draw on: DRM's fbdev emulation shows nothing while
# another program (a front end drawing through KMS) holds the display.
if [ -e /dev/dri/card0 ]; then
    say "display: /dev/fb0 through DRM (\$(cat /sys/class/graphics/fb0/virtual_size 2>/dev/null)); a black screen means another program holds the display: quit it first"
fi
# SDL's framebuffer driver reads the keys from a console terminal: as root
# it opens a free one itself, otherwise it needs its controlling terminal.
# Without one the game is started on the active console when this user may
# open it, in a session of its own that takes it as controlling terminal.
run=""
if [ "\$(id -u)" != 0 ] && ! ( : </dev/tty ) 2>/dev/null; then
    vt="/dev/\$(cat /sys/class/tty/tty0/active 2>/dev/null)"
    if [ "\$vt" != /dev/ ] && [ -r "\$vt" ] && [ -w "\$vt" ] && command -v setsid >/dev/null; then
        say "no controlling terminal: the game starts on \$vt"
        # The launcher waits for the game where setsid can (-w).
        run="setsid -c"
        ! setsid -w true 2>/dev/null || run="setsid -w -c"
        exec <"\$vt"
    else
        say "no controlling terminal and no console to open (\${vt#/dev/}): the keys cannot be read; start it from the firmware's menu or a console"
    fi
fi
if [ -n "\$log" ]; then
    exec \$run ./bin/vortuxe "\$@" >>"\$log" 2>&1
fi
exec \$run ./bin/vortuxe "\$@"
LAUNCHER
chmod -R u=rwX,go=rX "$stage"
chmod 755 "$stage/Vortuxe.sh"

rm -f "$out"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
(cd "$stage" && zip -q -r -X "$out" Vortuxe.sh vortuxe)
echo "package-arm: $out ($(du -k "$out" | cut -f1) KiB, game $(du -k "$game/bin/vortuxe" | cut -f1) KiB)"
