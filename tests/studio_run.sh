# Sourced by the tests that run demo-studio on a private virtual X display over a copy of the
# source tree (its shaders and timeline, in $work/tree). Needs studio and source_tree; sets work, a
# scratch folder removed at exit with the display and the studio (whose pid the test keeps in pid),
# and log, the studio's output.
#   studio_display <W>x<H>          starts the display, with SDL's dummy audio and a cache of its own
#   fail <sentence>                 says it, prints the studio's output and exits 1
#   wait_for <pattern> <seconds>    waits for a line of the log; fails if the studio ends first

work=$(mktemp -d)
log="$work/log"
. "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"
cleanup() { [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null; stop_virtual_display; rm -rf "$work"; }
trap cleanup EXIT

studio_display() {
  start_virtual_display "$1"
  export XDG_CACHE_HOME="$work/cache" SDL_AUDIODRIVER=dummy
  mkdir -p "$work/tree/content"
  cp -r "$source_tree/shaders" "$work/tree/"
  cp -r "$source_tree/content/timeline" "$work/tree/content/"
}

fail() { echo "$1"; echo "--- studio output:"; cat "$log"; exit 1; }

wait_for() {
  for _ in $(seq $(($2 * 10))); do
    grep -q -- "$1" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the studio ended while waiting for '$1'"
    sleep 0.1
  done
  fail "no '$1' after $2 s"
}
