#!/usr/bin/env bash
# Checks what the install rules and the packages deliver, in throw-away
# folders.
#
#   scripts/package-checks.sh [--deb] [--windows]
#
# Always (part of every ./test): an install of build/ to a DESTDIR holds
# exactly the expected files; the desktop entry passes desktop-file-validate,
# the metainfo `appstreamcli validate --no-net` (the default, not pedantic,
# mode); each manual page formats with `groff -man -ww` and `man -l` without
# a warning; the installed programs' --version prints the version CMake has.
#
# --deb (./test --package): the Debian package built by CPack has no lintian
# error or warning, installs with `apt-get install ./pelmorath-preview_*.deb`
# into a fresh `debootstrap --variant=minbase` root of this machine's Debian
# release (from the network; the downloaded packages are kept in
# ~/.cache/pelmorath-preview), pulls in every library the programs need, and
# its pelmorath-render paints the example board there to the same PNG as the
# build tree's.
#
# --windows (./test --package, with MinGW-w64 and Wine): the ZIP of each
# Windows build holds the expected files, its program carries the icon and
# the version resource, and the program runs under Wine from the unpacked
# folder (the first-frame and version cases of tests/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/deps.sh

deb=0 windows=0
for arg in "$@"; do
    case "$arg" in
        --deb) deb=1 ;;
        --windows) windows=1 ;;
        *) echo "usage: scripts/package-checks.sh [--deb] [--windows]" >&2; exit 2 ;;
    esac
done

build=${PELMORATH_BUILD_DIR:-$root/build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "Package checks: no project version in $build/CMakeCache.txt" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorath-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "Package check FAILED: $*" >&2
    failures=$((failures + 1))
}

# --- The install -------------------------------------------------------------
start=$SECONDS
before_failures=$failures
dest=$work/destdir
# As a component, so build/install_manifest.txt keeps naming the user's own
# last install (it would name /usr's files, the packaged copy, otherwise).
DESTDIR=$dest cmake --install "$build" --prefix /usr --component Unspecified >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "Package check FAILED: cmake --install" >&2; exit 1; }
expected_files="usr/bin/pelmorath-preview
usr/bin/pelmorath-render
usr/share/applications/org.pelmorath.Preview.desktop
usr/share/doc/pelmorath-preview/README.md
usr/share/doc/pelmorath-preview/changelog.gz
usr/share/doc/pelmorath-preview/copyright
usr/share/doc/pelmorath-preview/examples/demo.drd
usr/share/doc/pelmorath-preview/examples/demo.scr
usr/share/icons/hicolor/256x256/apps/pelmorath-preview.png
usr/share/icons/hicolor/48x48/apps/pelmorath-preview.png
usr/share/icons/hicolor/scalable/apps/pelmorath-preview.svg
usr/share/man/man1/pelmorath-preview.1.gz
usr/share/man/man1/pelmorath-render.1.gz
usr/share/metainfo/org.pelmorath.Preview.metainfo.xml"
# The README's docs/ goes beside it, as the source has it.
expected_files=$( (echo "$expected_files"; find docs -type f | sed 's|^|usr/share/doc/pelmorath-preview/|') | LC_ALL=C sort)
installed=$(cd "$dest" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected_files" ]; then
    fail "the install holds other files than expected:
$(diff <(echo "$expected_files") <(echo "$installed") | grep '^[<>]')"
fi
for size in 48 256; do
    file "$dest/usr/share/icons/hicolor/${size}x${size}/apps/pelmorath-preview.png" |
        grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is not a PNG of that size"
done

desktop=$dest/usr/share/applications/org.pelmorath.Preview.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec=pelmorath-preview %f' "$desktop" || fail "the desktop entry does not pass the file as %f"

out=$(appstreamcli validate --no-net "$dest/usr/share/metainfo/org.pelmorath.Preview.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate --no-net: $out"
grep -q "release version=\"$version\"" "$dest/usr/share/metainfo/org.pelmorath.Preview.metainfo.xml" ||
    fail "the metainfo does not list release $version"

for page in pelmorath-preview pelmorath-render; do
    gz=$dest/usr/share/man/man1/$page.1.gz
    out=$(zcat "$gz" | groff -man -ww -z 2>&1) || fail "groff on $page.1: $out"
    [ -z "$out" ] || fail "groff warns on $page.1: $out"
    text=$(MANWIDTH=80 man --warnings=w -l "$gz" 2>"$work/man.err") || fail "man -l $page.1 failed"
    [ ! -s "$work/man.err" ] || fail "man -l $page.1 warns: $(cat "$work/man.err")"
    grep -q "^NAME" <<<"$text" && grep -q "$page $version" <<<"$text" ||
        fail "man -l $page.1 does not show its name section and version $version"
    grep -q "EXIT STATUS" <<<"$text" || fail "$page.1 has no exit status section"
done

for program in pelmorath-preview pelmorath-render; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/$program" --version 2>&1) ||
        fail "$program --version exited non-zero"
    [ "$out" = "$program $version" ] || fail "$program --version printed '$out', not '$program $version'"
done
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/pelmorath-preview" --help 2>&1) ||
    fail "pelmorath-preview --help exited non-zero"
grep -q "^Usage: pelmorath-preview BOARD.scr" <<<"$help" || fail "pelmorath-preview --help: $help"
[ $failures -eq $before_failures ] &&
    echo "Package checks: install layout, desktop entry, metainfo, manual pages and --version ($version) pass, in $((SECONDS - start)) s"

# --- The Debian package ------------------------------------------------------
if [ $deb -eq 1 ]; then
    start=$SECONDS
    rm -f "$build"/pelmorath-preview_*.deb
    (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; echo "Package check FAILED: cpack -G DEB" >&2; exit 1; }
    package=$(ls "$build"/pelmorath-preview_"$version"_*.deb)

    # Accepted tags are listed here with their reason; none so far. Info
    # tags (I:) are not checked.
    accepted_tags=()
    lintian --tag-display-limit 0 "$package" >"$work/lintian.log" 2>&1 || true
    while read -r line; do
        tag=$(awk '{print $3}' <<<"$line")
        printf '%s\n' "${accepted_tags[@]}" | grep -qx "$tag" || fail "lintian: $line"
    done < <(grep -E '^[EW]: ' "$work/lintian.log")
    grep -q -E '^[EW]: ' "$work/lintian.log" || echo "Package checks: lintian reports no error or warning"

    cache=${XDG_CACHE_HOME:-$HOME/.cache}/pelmorath-preview
    mkdir -p "$cache/debootstrap" "$cache/apt"
    . /etc/os-release
    release=${VERSION_CODENAME:-bookworm}
    mirror=${PELMORATH_DEBIAN_MIRROR:-http://deb.debian.org/debian}
    chroot_dir=$work/debian-root
    if ! pelmorath_sudo debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$release" \
        "$chroot_dir" "$mirror" >"$work/debootstrap.log" 2>&1; then
        tail -20 "$work/debootstrap.log" >&2
        fail "debootstrap of $release from $mirror"
    else
        # The root goes with the work folder; dpkg leaves files only root may remove.
        trap 'pelmorath_sudo rm -rf "$work"' EXIT
        in_root() { pelmorath_sudo chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
        before=$(in_root dpkg-query -W -f='${Package}\n' | LC_ALL=C sort)
        grep -qx libsdl2-2.0-0 <<<"$before" && fail "the fresh root already has libsdl2-2.0-0: it shows nothing"
        pelmorath_sudo cp "$package" "$chroot_dir/tmp/"
        pelmorath_sudo cp -r examples "$chroot_dir/tmp/examples"
        # Packages fetched by an earlier run are offered again.
        pelmorath_sudo sh -c "cp '$cache'/apt/*.deb '$chroot_dir/var/cache/apt/archives/' 2>/dev/null" || true
        if ! in_root sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends -o DPkg::Lock::Timeout=600 ./tmp/$(basename "$package")" \
            >"$work/apt.log" 2>&1; then
            tail -30 "$work/apt.log" >&2
            fail "apt-get install ./$(basename "$package") in the fresh root"
        else
            # Only what this run used is kept, so the cache does not grow.
            rm -f "$cache"/apt/*.deb
            cp "$chroot_dir"/var/cache/apt/archives/*.deb "$cache/apt/" 2>/dev/null || true
            for program in pelmorath-preview pelmorath-render; do
                missing=$(in_root ldd "/usr/bin/$program" | grep 'not found' || true)
                [ -z "$missing" ] || fail "$program lacks libraries in the fresh root: $missing"
            done
            pulled=$(in_root dpkg-query -W -f='${Package}\n' | LC_ALL=C sort | comm -13 <(echo "$before") -)
            for needed in libsdl2-2.0-0 libfreetype6 libfontconfig1 libpng16-16 fonts-wine; do
                grep -qx "$needed" <<<"$pulled" || fail "apt-get did not pull in $needed"
            done
            in_root /usr/bin/pelmorath-render /usr/share/doc/pelmorath-preview/examples/demo.scr \
                --png /tmp/demo.png >"$work/root-render.out" 2>&1 || fail "pelmorath-render in the fresh root: $(cat "$work/root-render.out")"
            "$build/tools/pelmorath-render" examples/demo.scr --png "$work/build-demo.png" >"$work/build-render.out" 2>&1
            if ! cmp -s "$chroot_dir/tmp/demo.png" "$work/build-demo.png"; then
                fail "the packaged pelmorath-render paints the example otherwise than the build tree's"
            else
                echo "Package checks: the package installs into a fresh $release root ($(wc -l <<<"$pulled") packages pulled in), and its renderer paints the example as the build tree's does"
            fi
            out=$(in_root pelmorath-preview --version) || true
            [ "$out" = "pelmorath-preview $version" ] || fail "the packaged viewer's --version printed '$out'"
        fi
    fi
    echo "Package checks: Debian package in $((SECONDS - start)) s"
fi

# --- The Windows archives ----------------------------------------------------
if [ $windows -eq 1 ]; then
    start=$SECONDS
    for arch in i686 x86_64; do
        preset=windows-$arch
        dir=$root/build-$preset
        configure_and_build "$preset" >"$work/$preset.log" 2>&1 ||
            { cat "$work/$preset.log" >&2; fail "preset $preset does not build"; continue; }
        rm -f "$dir"/pelmorath-preview-*.zip
        (cd "$dir" && cpack -G ZIP) >"$work/cpack-$arch.log" 2>&1 ||
            { cat "$work/cpack-$arch.log" >&2; fail "cpack -G ZIP in $dir"; continue; }
        bits=64
        [ "$arch" = i686 ] && bits=32
        name=pelmorath-preview-$version-win$bits
        zip=$dir/$name.zip
        [ -f "$zip" ] || { fail "no $zip"; continue; }
        listed=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
        expected="$name/README.md
$name/examples/demo.drd
$name/examples/demo.scr
$name/pelmorath-preview.exe
$name/pelmorath-preview.ico"
        expected=$( (echo "$expected"; find docs -type f | sed "s|^|$name/|") | LC_ALL=C sort)
        [ "$listed" = "$expected" ] || fail "$name.zip holds other files than expected:
$(diff <(echo "$expected") <(echo "$listed") | grep '^[<>]')"
        unpacked=$work/unpacked-$arch
        unzip -q "$zip" -d "$unpacked"
        exe=$unpacked/$name/pelmorath-preview.exe
        resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>&1) || fail "windres cannot read the resources of $name"
        for want in '1 14 /\* RT_GROUP_ICON \*/' '^1 VERSIONINFO' "VALUE \"ProductName\", \"Pelmorath Preview\"" \
            "VALUE \"ProductVersion\", \"$version\"" "VALUE \"FileVersion\", \"$version\"" \
            " FILEVERSION ${version//./, }, 0"; do
            grep -q -- "$want" <<<"$resources" || fail "$name's program lacks the resource line '$want'"
        done
        cmp -s "$unpacked/$name/pelmorath-preview.ico" packaging/icons/pelmorath-preview.ico ||
            fail "$name.zip holds another icon"
        PELMORATH_VIEWER_EXE=$exe PELMORATH_RENDER=$build/tools/pelmorath-render \
            scripts/windows-tests.sh --require first_frame version_and_icon >"$work/wine-$arch.log" 2>&1 ||
            { cat "$work/wine-$arch.log" >&2; fail "$name's program under Wine"; continue; }
        echo "Package checks: $name.zip holds the program with its icon and version resource, and it runs under Wine from the unpacked folder"
    done
    echo "Package checks: Windows archives in $((SECONDS - start)) s"
fi

[ $failures -eq 0 ]
