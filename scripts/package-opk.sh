#!/bin/sh
# Makes the console package: a SquashFS image holding the statically linked
# game (MIPS32 release 1, soft float, musl: it runs on every Ingenic console,
# those without an FPU too), the complete data folder, a 32 x 32 icon drawn
# by the build, the launcher entries of OpenDingux and RetroFW, and in
# licenses/ the licences of the game and of every library linked into it.
#
#   scripts/package-opk.sh [OUT]      (default: build-cross/vortuxe.opk)
#
# Builds the game first with scripts/console-build.sh (JOBS=N sets its
# parallel jobs); its first run builds the console toolchain and libraries
# (about 8 minutes on 15 cores), later runs reuse them.
set -e
cd "$(dirname "$0")/.."
out="${1:-build-cross/vortuxe.opk}"
./scripts/console-build.sh vortuxe.dge

run=build-cross/console
stage=build-cross/opk
rm -rf "$stage"
mkdir -p "$stage"
mipsel-linux-gnu-strip -o "$stage/vortuxe.dge" "$run/vortuxe.dge"
cp -R "$run/data" "$stage/data"
# Scores of test runs never ship.
find "$stage/data" -name '*.prf' -exec rm -f {} +
cp "$run/icons/vortuxe-32.png" "$stage/vortuxe.png"
./scripts/licenses.sh --static "$(sed -n 's/^VORTUXE_CONSOLE_LIBS:[A-Z]*=//p' "$run/CMakeCache.txt")" \
    "$stage/licenses"
for family in gcw0 retrofw; do
    cat > "$stage/default.$family.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Vortuxe
Comment=Vertical shoot-'em-up of BulletML barrages
Exec=vortuxe.dge
Icon=vortuxe
Terminal=false
Categories=games;
DESKTOP
done
chmod -R u=rwX,go=rX "$stage"

rm -f "$out"
mksquashfs "$stage" "$out" -all-root -noappend -no-xattrs -comp gzip -quiet -no-progress
echo "package-opk: $out ($(du -k "$out" | cut -f1) KiB, game $(du -k "$stage/vortuxe.dge" | cut -f1) KiB)"
