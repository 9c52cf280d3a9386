# shellcheck shell=sh
# Shell functions the build scripts share (sourced, not run).

# private_apt DIR [LINE...]: a private apt state in DIR: its own lists and
# archive cache and an empty dpkg status, and DIR/apt.conf pointing apt there,
# each LINE added after that. Nothing on the host changes.
private_apt() {
    pa_dir=$1
    shift
    mkdir -p "$pa_dir/lists/partial" "$pa_dir/archives/partial"
    : >"$pa_dir/status"
    {
        cat <<CONF
Dir::State "$pa_dir";
Dir::State::lists "$pa_dir/lists";
Dir::State::status "$pa_dir/status";
Dir::Cache "$pa_dir";
Dir::Cache::archives "$pa_dir/archives";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
CONF
        for pa_line in "$@"; do echo "$pa_line"; done
    } >"$pa_dir/apt.conf"
}

# private_apt_debian DIR TYPE ARCH [LINE...]: private_apt whose only sources
# are TYPE (deb or deb-src) entries on deb.debian.org for the host's own
# suite, its updates and security suites (DIR/sources.list), for ARCH when
# it is not empty; each LINE is added to the apt configuration.
private_apt_debian() {
    pa_suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    pa_opts="${3:+arch=$3 }signed-by=/usr/share/keyrings/debian-archive-keyring.gpg"
    mkdir -p "$1"
    cat >"$1/sources.list.new" <<LIST
$2 [$pa_opts] http://deb.debian.org/debian $pa_suite main
$2 [$pa_opts] http://deb.debian.org/debian $pa_suite-updates main
$2 [$pa_opts] http://deb.debian.org/debian-security $pa_suite-security main
LIST
    mv "$1/sources.list.new" "$1/sources.list"
    pa_dir=$1
    shift 3
    private_apt "$pa_dir" "Dir::Etc::sourcelist \"$pa_dir/sources.list\";" \
        'Dir::Etc::sourceparts "/nonexistent";' 'APT::Sandbox::User "root";' "$@"
}

# private_apt_debian_src DIR: the deb-src sources of the host's own suites.
private_apt_debian_src() {
    private_apt_debian "$1" deb-src ""
}

# The source packages every bundled-library build starts from (the console,
# ARM and browser builds). Security versions whose files are missing on the
# mirror are pinned to the last version that fetches.
PINNED_SOURCES="zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u5"

# arch_option SCRIPT "$@": sets arch from leading --arch ARCH or --arch=ARCH
# (default mipsel) and arch_args to how many arguments that took, for the
# caller to shift; an architecture other than mipsel, armhf or arm64 stops
# SCRIPT with status 2.
# shellcheck disable=SC2034 # arch and arch_args are for the caller
arch_option() {
    arch=mipsel
    arch_args=0
    case "${2-}" in
    --arch) arch="${3-}" arch_args=2 ;;
    --arch=*) arch="${2#--arch=}" arch_args=1 ;;
    esac
    case "$arch" in
    mipsel | armhf | arm64) ;;
    *) echo "$1: unknown architecture '$arch' (mipsel, armhf or arm64)" >&2; exit 2 ;;
    esac
}

# step NAME COMMAND...: runs a step of a build, its output in $work/NAME.log;
# on failure shows the log's end and stops. The caller defines log and work.
# shellcheck disable=SC2154
step() {
    name=$1
    shift
    log "$name"
    if ! "$@" >"$work/$name.log" 2>&1; then
        tail -40 "$work/$name.log" >&2
        log "$name failed (log: $work/$name.log)"
        exit 1
    fi
}
