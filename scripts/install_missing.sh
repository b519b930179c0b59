#!/usr/bin/env bash
# install_missing.sh <log file> <debian package>...: installs those of the packages that are not
# installed yet. Says in one line per stage what it does; the package manager's own output goes
# to the log file, which an error message points to. When another package manager holds the lock
# (unattended upgrades at boot, say) it says so once and waits for it.
set -euo pipefail
log=$1
shift
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
mkdir -p "$(dirname "$log")"
: >"$log"
fail() {
  echo "setup: $1 failed; the package manager's full output is in $log" >&2
  exit 1
}
# Runs apt-get with these arguments; while the lock is another's, waits (up to an hour) and tries
# again. Fails on any other error.
told=false
apt() {
  local waited=0 from
  while :; do
    from=$(wc -l <"$log")
    if $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" >>"$log" 2>&1; then return 0; fi
    tail -n +"$((from + 1))" "$log" | grep -qE "Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock|is another process using it" ||
      return 1
    if ! $told; then
      echo "setup: another package manager is at work (it holds the package lock); waiting for it to finish"
      told=true
    fi
    [ "$waited" -lt 3600 ] || return 1
    sleep "${SETUP_LOCK_RETRY_SECONDS:-10}"
    waited=$((waited + ${SETUP_LOCK_RETRY_SECONDS:-10}))
  done
}
echo "setup: updating the package lists"
apt update || fail "updating the package lists"
count="${#missing[@]} packages"
[ ${#missing[@]} -gt 1 ] || count="1 package"
echo "setup: installing $count (${missing[*]}); this can take a few minutes"
apt install -y --no-install-recommends "${missing[@]}" || fail "installing the packages"
echo "setup: packages installed"
