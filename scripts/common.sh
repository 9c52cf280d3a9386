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

# private_apt_debian_src DIR: private_apt whose only sources are deb-src
# entries on deb.debian.org for the host's own suite, its updates and
# security suites (DIR/sources.list).
private_apt_debian_src() {
    pa_suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    mkdir -p "$1"
    cat >"$1/sources.list.new" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $pa_suite main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $pa_suite-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $pa_suite-security main
LIST
    mv "$1/sources.list.new" "$1/sources.list"
    private_apt "$1" "Dir::Etc::sourcelist \"$1/sources.list\";" \
        'Dir::Etc::sourceparts "/nonexistent";' 'APT::Sandbox::User "root";'
}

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
