#!/usr/bin/env bash
# install_missing.sh <log file> <debian package>...: installs those of the packages that are not
# installed yet. Says in one line per stage what it does; the package manager's own output goes
# to the log file, which an error message points to.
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
echo "setup: updating the package lists"
$sudo apt-get update >>"$log" 2>&1 || fail "updating the package lists"
count="${#missing[@]} packages"
[ ${#missing[@]} -gt 1 ] || count="1 package"
echo "setup: installing $count (${missing[*]}); this can take a few minutes"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" >>"$log" 2>&1 ||
  fail "installing the packages"
echo "setup: packages installed"
