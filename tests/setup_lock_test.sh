#!/usr/bin/env bash
# setup_lock_test.sh <install_missing.sh> <scratch folder>: the set-up waits for a package lock
# another package manager holds, saying so once, and installs when it is free; any other failure
# of apt-get ends it at once, pointing to the log. A stand-in apt-get and dpkg-query on the PATH
# play the package manager.
set -u
install=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir/bin"
fail() { echo "FAILED: $1"; exit 1; }

cat >"$dir/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
exit 1  # nothing is installed
STUB
# Fails with apt's lock message as many times as $dir/locked says, then succeeds; with
# $dir/broken, fails with another error.
cat >"$dir/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "apt-get \$*" >>"$dir/calls"
if [ -e "$dir/broken" ]; then echo "E: Unable to locate package nonesuch"; exit 100; fi
left=\$(cat "$dir/locked" 2>/dev/null || echo 0)
if [ "\$left" -gt 0 ]; then
  echo \$((left - 1)) >"$dir/locked"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)"
  exit 100
fi
exit 0
STUB
# sudo and env pass through; only root runs apt-get as it is here.
cat >"$dir/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$dir/bin/"*

export PATH="$dir/bin:$PATH" SETUP_LOCK_RETRY_SECONDS=0
echo 3 >"$dir/locked"
out=$(bash "$install" "$dir/setup.log" somepackage 2>&1) || fail "the set-up did not wait for the lock: $out"
[ "$(grep -c "waiting for it to finish" <<<"$out")" -eq 1 ] || fail "not one waiting message: $out"
grep -q "packages installed" <<<"$out" || fail "no installation after the wait: $out"
[ "$(grep -c install "$dir/calls")" -eq 1 ] || fail "install ran $(grep -c install "$dir/calls") times: $(cat "$dir/calls")"

rm -f "$dir/calls"
touch "$dir/broken"
out=$(bash "$install" "$dir/setup.log" somepackage 2>&1) && fail "another apt failure passed: $out"
grep -q "updating the package lists failed; the package manager's full output is in $dir/setup.log" <<<"$out" ||
  fail "unexpected message: $out"
! grep -q "waiting" <<<"$out" || fail "waited on an error that is not the lock: $out"
[ "$(wc -l <"$dir/calls")" -eq 1 ] || fail "apt-get was tried again after another error"
echo "ok: waited once for the lock, failed at once on another error"
