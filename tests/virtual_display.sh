# Sourced by the tests that run a program on a private virtual X display.
#   start_virtual_display <W>x<H>   starts Xvfb with a screen of that size, waits until it takes
#                                   connections and exports DISPLAY; sets xvfb_pid
#   stop_virtual_display            ends that Xvfb and waits until it has gone
#   wait_for_class_window <class> <pid>  prints the first visible window of that class (below)
# Xvfb picks a free display number itself and reports it once it listens (-displayfd): choosing
# one by looking for lock files races with a server that is still starting or going away.

start_virtual_display() {
  local size=$1 number_file number=""
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    number=$(head -n 1 "$number_file")
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "Xvfb did not start a display within 10 s"
    stop_virtual_display
    exit 1
  fi
  export DISPLAY=":$number"
}

stop_virtual_display() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# wait_for_class_window <class name> <pid>: prints the first visible window of that class, waiting
# up to 60 s; prints nothing if the program with that pid ends first or the time is up.
wait_for_class_window() {
  local window=""
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --classname "$1" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  echo "$window"
}
