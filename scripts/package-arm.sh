#!/bin/sh
# Makes the package for ARM Linux handhelds of one architecture (armhf:
# 32-bit Cortex-A7 class; arm64: Cortex-A53/A35 class), laid out as the
# ports collections of their community firmwares: a launcher "Vortuxe.sh"
# beside the folder "vortuxe", which holds the statically linked game in
# bin/, its data in share/vortuxe/data/ (the installed game's layout), the
# icon vortuxe.png and the settings of the common button layout
# vortuxe.cfg. The launcher starts the game from that folder with the
# scores, replays and settings in vortuxe/saves/.vortuxe/.
#
#   scripts/package-arm.sh ARCH [OUT]    (default OUT: build-ARCH/vortuxe-ARCH.zip)
#
# Cross-builds the game first with scripts/cross-build.sh --arch ARCH
# (JOBS=N sets its parallel jobs).
set -e
cd "$(dirname "$0")/.."
arch="$1"
case "$arch" in
armhf) desc="32-bit ARM (armhf)" triplet=arm-linux-gnueabihf ;;
arm64) desc="64-bit ARM (arm64)" triplet=aarch64-linux-gnu ;;
*) echo "usage: scripts/package-arm.sh armhf|arm64 [OUT]" >&2; exit 2 ;;
esac
top="build-$arch"
out="${2:-$top/vortuxe-$arch.zip}"
./scripts/cross-build.sh --arch "$arch" vortuxe.dge manpage

stage="$top/package"
game="$stage/vortuxe"
rm -rf "$stage"
mkdir -p "$stage"
# The installed layout carries only the shipped data, and the installed game
# keeps its scores in $HOME/.vortuxe/ even on a writable card.
cmake --install "$top/build" --prefix "$(pwd)/$game" >/dev/null
"$triplet-strip" "$game/bin/vortuxe"
rm -rf "$game/share/applications" "$game/share/man" "$game/share/icons"
cp "$top/build/icons/vortuxe-128.png" "$game/vortuxe.png"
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

# A 64-bit game cannot run on a 32-bit system; the other way round mostly works.
refuse=""
if [ "$arch" = arm64 ]; then
    refuse='case "$(uname -m)" in
armv*)
    echo "Vortuxe: this is the $desc package and this system is 32-bit ($(uname -m)): use vortuxe-armhf.zip" >&2
    exit 1
    ;;
esac'
fi
cat > "$stage/Vortuxe.sh" <<LAUNCHER
#!/bin/sh
# Vortuxe, a vertical shoot-'em-up, for $desc handhelds. Starts the game
# from the folder "vortuxe" beside this script. Scores, replays and the
# settings file are kept in vortuxe/saves/.vortuxe/ (the game's output in
# vortuxe/saves/log.txt), or in \$HOME/.vortuxe/ when the card is read-only;
# the first start puts the settings of the usual buttons there (A fire,
# B slow, Start pause, Select quit).
# On a screen larger than 320 x 240 the picture is enlarged by a whole factor.
$refuse
game="\$(cd "\$(dirname "\$0")/vortuxe" && pwd)" || exit 1
cd "\$game" || exit 1
# SDL's framebuffer driver needs no mouse.
export SDL_NOMOUSE=1
log=""
if mkdir -p saves 2>/dev/null && [ -w saves ]; then
    export HOME="\$game/saves"
    log=saves/log.txt
fi
# The button layout's settings, unless the player has settings already.
if [ -n "\$HOME" ] && [ ! -e "\$HOME/.vortuxe/vortuxe.cfg" ]; then
    mkdir -p "\$HOME/.vortuxe" 2>/dev/null && cp vortuxe.cfg "\$HOME/.vortuxe/vortuxe.cfg" 2>/dev/null
fi
if [ -n "\$log" ]; then
    exec ./bin/vortuxe "\$@" >"\$log" 2>&1
fi
exec ./bin/vortuxe "\$@"
LAUNCHER
chmod -R u=rwX,go=rX "$stage"
chmod 755 "$stage/Vortuxe.sh"

rm -f "$out"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
(cd "$stage" && zip -q -r -X "$out" Vortuxe.sh vortuxe)
echo "package-arm: $out ($(du -k "$out" | cut -f1) KiB, game $(du -k "$game/bin/vortuxe" | cut -f1) KiB)"
