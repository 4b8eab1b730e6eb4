# Sourced by ./run, ./test and ./bench: installs the Debian packages that are
# missing, saying what it installs. When another program (a system update,
# say) holds the package manager's lock, apt-get waits for it, up to
# PELMORATH_APT_LOCK_TIMEOUT seconds (default 600), instead of giving up.

pelmorath_sudo() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages PKG...: installs those of PKG that are not installed.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    local timeout=${PELMORATH_APT_LOCK_TIMEOUT:-600}
    if pelmorath_lock_held; then
        echo "Another program holds the package manager's lock; waiting for it (up to $timeout s)"
    fi
    # apt-get update takes the lists lock, which the timeout does not cover:
    # tried again while another program holds a lock.
    local deadline=$((SECONDS + timeout))
    until pelmorath_sudo apt-get -o "DPkg::Lock::Timeout=$timeout" update -qq; do
        if ! pelmorath_lock_held || [ $SECONDS -ge $deadline ]; then return 1; fi
        sleep 5
    done
    pelmorath_sudo apt-get -o "DPkg::Lock::Timeout=$timeout" install -y -qq --no-install-recommends \
        "${missing[@]}" || return 1
}

# pelmorath_lock_held: true when some process holds a lock on dpkg's
# front-end lock or apt's lists lock (both seen in /proc/locks, which anyone
# may read; dpkg and apt lock by fcntl, which flock cannot test).
pelmorath_lock_held() {
    local file inode
    for file in ${PELMORATH_DPKG_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock}; do
        inode=$(stat -c %i "$file" 2>/dev/null) || continue
        grep -Eq " [0-9a-f]+:[0-9a-f]+:$inode " /proc/locks 2>/dev/null && return 0
    done
    return 1
}

# What building and running the viewer needs.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libfreetype-dev
    libfontconfig-dev libpng-dev fonts-wine fonts-dejavu-core fontconfig)
# What the tests need on top.
TEST_PACKAGES=(libgtest-dev xvfb xdotool openbox x11-utils x11-apps wmctrl
    g++-mingw-w64-i686 desktop-file-utils appstream groff-base man-db file python3)
# What ./test --package needs on top: the Debian package's checks (the
# Windows archives' checks need what ./test --windows installs).
PACKAGE_PACKAGES=(dpkg-dev lintian debootstrap unzip)

# configure_and_build PRESET [TARGET...]
configure_and_build() {
    local preset=$1
    shift
    cmake --preset "$preset" >/dev/null || return 1
    if [ $# -gt 0 ]; then
        cmake --build --preset "$preset" --target "$@" || return 1
    else
        cmake --build --preset "$preset" || return 1
    fi
}
