#!/usr/bin/env bash
# full_disk_test.sh <what> <program> <arguments>...: runs a program that writes <what> onto a
# small disk that is full, and checks that it fails with one sentence saying so, that the file it
# was to replace is left as it was and that nothing half-written is left beside it. The disk is a
# tmpfs of its own, mounted in a private mount namespace; where that cannot be had, the test is
# skipped (exit 77).
#   compiler <timeline-compiler> <timeline source>     timeline-compiler data onto old.cpp
#   still <capture>                                    a capture --still onto old.png
set -u
what=$1
shift
if [ -z "${FULL_DISK_INSIDE:-}" ]; then
  unshare -rm true 2>/dev/null || { echo "skipped: no private mount namespace to make a small disk in"; exit 77; }
  FULL_DISK_INSIDE=1 exec unshare -rm bash "$0" "$what" "$@"
fi

disk=$(mktemp -d)
trap 'umount "$disk" 2>/dev/null; rmdir "$disk"' EXIT
mount -t tmpfs -o size=256k tmpfs "$disk" || { echo "skipped: cannot mount a small disk"; exit 77; }

case $what in
  compiler) target=$disk/old.cpp; command=("$1" data "$2" "$target"); says="timeline-compiler: cannot write '$target': the disk is full" ;;
  still)
    target=$disk/old.png
    command=("$1" --small-ibl --size 256x144 --still 40s --output "$target")
    says="capture: could not write $target: the disk is full; the picture that was there is left as it was"
    XDG_CACHE_HOME=$(mktemp -d)  # the lighting maps are kept off the full disk
    export XDG_CACHE_HOME
    trap 'umount "$disk" 2>/dev/null; rmdir "$disk"; rm -rf "$XDG_CACHE_HOME"' EXIT ;;
  *) echo "unknown case $what"; exit 2 ;;
esac
printf 'the previous output\n' >"$target"
before=$(md5sum <"$target")
dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null  # until the disk is full

errors=$("${command[@]}" 2>&1 >/dev/null)
status=$?
fail() { echo "FAILED: $1"; echo "stderr was: $errors"; exit 1; }
[ "$status" -ne 0 ] || fail "it exited with 0"
[ "$(printf '%s\n' "$errors" | wc -l)" -eq 1 ] || fail "not one line"
grep -qF "$says" <<<"$errors" || fail "expected: $says"
[ "$(md5sum <"$target")" = "$before" ] || fail "$target was changed"
leftovers=$(ls -A "$disk" | grep -v -x -e "$(basename "$target")" -e filler)
[ -z "$leftovers" ] || fail "left beside it: $leftovers"
echo "ok: $errors"
