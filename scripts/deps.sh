# Sourced by ./run, ./test and ./bench: installs the Debian packages that are
# missing, saying what it installs.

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
    pelmorath_sudo apt-get update -qq || return 1
    pelmorath_sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# What building and running the viewer needs.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libfreetype-dev
    libfontconfig-dev libpng-dev fonts-wine fonts-dejavu-core fontconfig)
# What the tests need on top.
TEST_PACKAGES=(libgtest-dev xvfb xdotool openbox x11-utils x11-apps wmctrl
    g++-mingw-w64-i686)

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
