#!/bin/sh
# Makes the sysroot of a cross-build from Debian's own packages of one
# architecture (mipsel, the handheld's, unless --arch names another, such as
# armhf or arm64): apt runs with a private state (its own lists, cache and an
# empty dpkg status, that architecture as the only one, the host's sources),
# downloads the closure of the libraries below, and each package is unpacked
# with dpkg -x into one folder. Nothing is installed on the host.
#
#   scripts/make-sysroot.sh [--arch ARCH] [DIR]
#       (default DIR: build-cross/sysroot for mipsel, build-ARCH/sysroot else)
#
# The result is cached: a second run with the same architecture and package
# list does nothing. Needs root or write access to DIR only; apt-get and
# dpkg-deb come with Debian.
set -e
cd "$(dirname "$0")/.."
. ./scripts/common.sh
arch_option make-sysroot "$@"
shift "$arch_args"
if [ "$arch" = mipsel ]; then
    out="${1:-build-cross/sysroot}"
else
    out="${1:-build-$arch/sysroot}"
fi
mkdir -p "$out"
out="$(cd "$out" && pwd)"
apt="$out.apt"

# What the game, its tools and its tests link against (with the static
# archives of the packaged game), and what they need to run under the
# emulator. The compilers' own C and C++ development files come
# with the cross toolchain, so those packages are left out of the sysroot
# (their absolute linker scripts would point at the host).
PKGS="libsdl1.2-dev libsdl-mixer1.2-dev libbulletml-dev libpugixml-dev
libgtest-dev libncurses-dev libstdc++6 libgcc-s1 libc6"
SKIP="libc6-dev linux-libc-dev libcrypt-dev libstdc++-12-dev libgcc-12-dev
libnsl-dev libtirpc-dev rpcsvc-proto"

want="$arch: $(echo $PKGS | tr ' ' '\n' | sort | tr '\n' ' ')"
if [ -f "$out/.packages" ] && [ "$(cat "$out/.packages")" = "$want" ]; then
    echo "sysroot: $out is up to date"
    exit 0
fi

rm -rf "$apt"
private_apt "$apt" "APT::Architecture \"$arch\";" "APT::Architectures { \"$arch\"; };" \
    'APT::Install-Recommends "false";' 'APT::Install-Suggests "false";'
export APT_CONFIG="$apt/apt.conf"
echo "sysroot: reading the $arch package lists"
apt-get -q update >"$apt/update.log" 2>&1 || { cat "$apt/update.log"; exit 1; }
echo "sysroot: downloading the closure of: $want"
apt-get -q -y --download-only install $PKGS >"$apt/install.log" 2>&1 ||
    { cat "$apt/install.log"; exit 1; }

rm -rf "$out"
mkdir -p "$out"
n=0
for deb in "$apt"/archives/*.deb; do
    name="$(dpkg-deb -f "$deb" Package)"
    case " $(echo $SKIP) " in *" $name "*) continue ;; esac
    dpkg-deb -x "$deb" "$out"
    n=$((n + 1))
done

# Absolute symlinks point into the host; make each relative to the sysroot.
find "$out" -type l | while read -r link; do
    target="$(readlink "$link")"
    case "$target" in
    /*)
        dir="$(dirname "$link")"
        rel="$(realpath -m --relative-to="$dir" "$out$target")"
        ln -sfn "$rel" "$link"
        ;;
    esac
done

rm -f "$apt"/archives/*.deb
echo "$want" > "$out/.packages"
echo "sysroot: $n packages unpacked into $out ($(du -sh "$out" | cut -f1))"
