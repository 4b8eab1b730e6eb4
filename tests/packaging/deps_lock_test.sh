#!/usr/bin/env bash
# scripts/deps.sh when another program holds the package manager's lock:
# it says it waits, hands apt-get the lock timeout, and tries apt-get update
# again instead of giving up; with no lock held it says nothing about one.
# apt-get, dpkg-query and sudo are stand-ins that record their calls; the
# lock is a file of our own held by flock (seen in /proc/locks like dpkg's).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
exit 1
SH
cat >"$work/bin/sudo" <<'SH'
#!/bin/sh
exec "$@"
SH
# Fails its first update while $work/fail-update exists, as apt-get does on
# a held lists lock.
cat >"$work/bin/apt-get" <<SH
#!/bin/sh
echo "\$*" >>"$work/apt-calls"
case " \$* " in
    *" update "*) if [ -e "$work/fail-update" ]; then rm -f "$work/fail-update"; exit 100; fi ;;
esac
exit 0
SH
chmod +x "$work/bin/"*
touch "$work/lock"

# run_deps: ensure_packages of one missing package, as ./test calls it.
run_deps() {
    rm -f "$work/apt-calls"
    PATH=$work/bin:$PATH PELMORATH_DPKG_LOCKS=$work/lock bash -c \
        ". '$root/scripts/deps.sh' && ensure_packages some-package" >"$work/out" 2>&1
}

# --- No lock held.
run_deps || fail "without a lock: ensure_packages failed: $(cat "$work/out")"
grep -q "waiting" "$work/out" && fail "without a lock it speaks of waiting: $(cat "$work/out")"
[ "$(grep -c 'DPkg::Lock::Timeout=600' "$work/apt-calls")" -eq 2 ] ||
    fail "update and install are not both given the lock timeout: $(cat "$work/apt-calls")"
grep -q 'install -y .*some-package' "$work/apt-calls" || fail "some-package was not installed: $(cat "$work/apt-calls")"

# --- The lock held by another process; the first update fails on it.
# The sleep itself holds the lock, so killing it lets the lock go.
(exec 9>"$work/lock" && flock 9 && exec sleep 60) &
holder=$!
for _ in $(seq 50); do grep -q ":$(stat -c %i "$work/lock") " /proc/locks && break; sleep 0.1; done
touch "$work/fail-update"
run_deps || fail "with the lock held: ensure_packages gave up: $(cat "$work/out")"
grep -q "Another program holds the package manager's lock; waiting for it (up to 600 s)" "$work/out" ||
    fail "with the lock held it does not say that it waits: $(cat "$work/out")"
[ "$(grep -c ' update' "$work/apt-calls")" -eq 2 ] ||
    fail "a failed update under a held lock was not tried again: $(cat "$work/apt-calls")"
grep -q 'install -y .*some-package' "$work/apt-calls" || fail "some-package was not installed after the wait"

# --- The lock gone, an update that fails stays a failure (no endless retry).
kill "$holder"; wait "$holder" 2>/dev/null; holder=""
touch "$work/fail-update"
run_deps && fail "a failing update without a held lock was not reported"
[ "$(grep -c ' update' "$work/apt-calls")" -eq 1 ] || fail "update retried without a held lock"

[ $failures -eq 0 ] && echo "deps.sh lock handling: passed"
[ $failures -eq 0 ]
