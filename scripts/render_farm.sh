#!/usr/bin/env bash
# render_farm.sh: the show's capture spread over many machines with GNU parallel. Every frame is
# independent and deterministic, so the range is cut into N contiguous shards (capture --shard
# K/N), drawn wherever a job slot is free, fetched back, joined without re-encoding into the .mkv
# master with the whole music (capture --join) and, for an .mp4, encoded once from it.
#
# Every host needs this same checkout, at this same path, built (bash scripts/setup.sh farm), and
# ssh to it without a password; the script checks both before it starts. ssh options (a port, a
# key) go in ~/.ssh/config, or in PARALLEL_SSH, which parallel and this script both use.
#
# Time limits: every ssh connection never asks for a password (BatchMode), gives up on a host that
# does not answer within $connect_seconds s (ConnectTimeout) and on a connection that stops
# answering after $((alive_seconds * alive_count)) s (ServerAliveInterval x ServerAliveCountMax).
# SIGINT, SIGTERM or SIGHUP (Ctrl-C, kill, a closed terminal or ssh session) end GNU parallel and
# every capture it started, here and on the other hosts, and the farm says "stopped".
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/render_farm.sh --hosts <hosts> [--shards N] [--retries N] [capture options] --output <file.mkv | file.mp4>

  --hosts <hosts>    comma-separated [slots/][user@]host as GNU parallel's --sshlogin takes
                     them; ':' is this machine, '2/:' this machine with two job slots
  --shards <n>       pieces the range is cut into (default: one per job slot, counting a host
                     without 'slots/' as one); more shards share slow and fast hosts better,
                     each costs a start-up of a few seconds
  --retries <n>      times a failed shard is tried, on any host (default 3)
  --capture <path>   the capture program, at this path on every host (default this
                     checkout's build/capture/capture)
  capture options    --from, --to, --fps, --size, --scale, --small-ibl: as for capture, the
                     same for every shard and the join
  --output <file>    .mkv: the lossless master; .mp4: encoded once from it

Examples:
  scripts/render_farm.sh --hosts 2/: --output show.mkv
  scripts/render_farm.sh --hosts :,alice@box1,4/box2 --scale 2 --output show.mp4
EOF
}

fail() {
  echo "render_farm: $1" >&2
  exit 1
}

connect_seconds=10 alive_seconds=15 alive_count=3
ssh_limits="-o BatchMode=yes -o ConnectTimeout=$connect_seconds -o ServerAliveInterval=$alive_seconds -o ServerAliveCountMax=$alive_count"

# What is running in the background (parallel, the join), ended with its own termination when a
# signal comes; then the work folder goes and the farm says so.
running="" work="" check=""
stop() {
  trap '' INT TERM HUP
  if [ -n "$running" ]; then
    kill -TERM "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  rm -rf "$check" "$work"
  echo "render_farm: stopped; every capture it started has ended and nothing was written" >&2
  exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
# Runs "$@" in the background and waits for it, so that a signal is acted on at once rather than
# when it ends; answers its exit status.
run_stoppably() {
  "$@" &
  running=$!
  local status=0
  wait "$running" || status=$?
  running=""
  return $status
}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
capture=$root/build/capture/capture
hosts="" shards="" retries=3 output=""
forwarded=()
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --small-ibl) forwarded+=("$1"); shift; continue ;;
  esac
  [ $# -ge 2 ] || fail "$1 needs a value; see scripts/render_farm.sh --help"
  case $1 in
    --hosts) hosts=$2 ;;
    --shards) shards=$2 ;;
    --retries) retries=$2 ;;
    --output) output=$2 ;;
    --capture) capture=$(cd "$(dirname "$2")" 2>/dev/null && pwd)/$(basename "$2") ;;
    --from | --to | --fps | --size | --scale) forwarded+=("$1" "$2") ;;
    *) fail "$1 is not an option of the farm; see scripts/render_farm.sh --help" ;;
  esac
  shift 2
done
[ -n "$hosts" ] || fail "no --hosts given; name the machines, like --hosts :,box1 (':' is this one)"
[ -n "$output" ] || fail "no --output given; name an .mkv master or an .mp4"
case ${output,,} in
  *.mkv | *.mp4) ;;
  *) fail "--output $output is neither .mkv nor .mp4; the farm writes a master or a video" ;;
esac
[[ $retries =~ ^[0-9]+$ ]] || fail "--retries $retries is not a whole number"
command -v parallel >/dev/null || fail "GNU parallel is not installed; run bash scripts/setup.sh farm (or apt-get install parallel)"
[ -x "$capture" ] || fail "$capture is not built; run bash scripts/setup.sh farm first"

# One job slot per host unless the host says how many ("4/box").
IFS=, read -r -a logins <<<"$hosts"
slots=0
for login in "${logins[@]}"; do
  if [[ $login =~ ^([0-9]+)/ ]]; then slots=$((slots + BASH_REMATCH[1])); else slots=$((slots + 1)); fi
done
shards=${shards:-$slots}
[[ $shards =~ ^[1-9][0-9]*$ ]] || fail "--shards $shards is not a whole number from 1 up"

# The same build on every other host: a shard drawn by another one would not join. The capture's
# fingerprint covers what it draws with (its programs, animation, pictures and music), so an
# uncommitted edit or a stale build shows as well as another commit.
ssh_command="${PARALLEL_SSH:-ssh} $ssh_limits"
export PARALLEL_SSH=$ssh_command
fingerprint=$("$capture" --fingerprint) || fail "$capture --fingerprint failed; build it again (bash scripts/setup.sh farm)"
remote=()  # parallel's options for bringing shards back, when a host is not this machine
for login in "${logins[@]}"; do
  host=${login#*/}
  [ "$host" != ":" ] || continue
  remote=(--workdir ... --return "shard-{}-of-$shards.mkv" --cleanup)
  set +e
  # shellcheck disable=SC2029 # the paths are this machine's on purpose: the same on every host
  there=$($ssh_command "$host" "test -x '$capture' && '$capture' --fingerprint" </dev/null 2>/dev/null)
  status=$?
  set -e
  [ $status -ne 255 ] || fail "cannot reach $host over ssh (no answer within $connect_seconds s, or a password asked for); check that 'ssh $host true' works without a password"
  [ $status -eq 0 ] || fail "$host has no build at $capture; put this checkout at $root there and run bash scripts/setup.sh farm"
  [ "$there" = "$fingerprint" ] || fail "$host draws with another build (fingerprint $there, here $fingerprint); put the same checkout, without edits, at $root there and build it"
done

# The option and range errors are the capture's own, said here once before any host starts: a
# join of an empty folder checks them all and then finds no shard.
check=$(mktemp -d "${TMPDIR:-/tmp}/render_farm_check.XXXXXX")
trap 'rm -rf "$check" "$work"' EXIT
if ! "$capture" "${forwarded[@]}" --join "$check" --output "$check/check.${output##*.}" 2>"$check/says"; then
  grep -q "no shard" "$check/says" || { cat "$check/says" >&2; exit 1; }
fi

# The shards go to a folder of this run's own beside the output, removed at the end.
output_folder=$(dirname "$output")
[ -d "$output_folder" ] && [ -w "$output_folder" ] || fail "cannot write into the folder $output_folder; choose another --output"
work=$(mktemp -d "$output.shards.XXXXXX")
work=$(cd "$work" && pwd)  # absolute: with --workdir, local jobs start in a folder of parallel's own

echo "render_farm: $shards shards on $hosts" >&2
# A job on a remote host works in a folder of parallel's own there (--workdir ...), and its shard
# is brought back into $work (--return) and removed there (--cleanup); a job on this machine
# (PARALLEL_SSHLOGIN is ':') writes into $work itself.
draw="{ [ \"\$PARALLEL_SSHLOGIN\" != : ] || cd $(printf %q "$work"); } && $(printf '%q ' "$capture" "${forwarded[@]}")"
# Stopped, parallel sends each job TERM (a capture stops after its frame), then TERM again (it ends
# at once) and then KILL; a remote job gets the same from parallel's wrapper there once its ssh
# connection is gone.
cd "$work"
if ! run_stoppably parallel --will-cite --termseq TERM,3000,TERM,1000,KILL,25 --sshlogin "$hosts" --retries "$retries" \
  --halt now,fail=1 "${remote[@]}" "$draw --shard {}/$shards --output ." ::: $(seq 1 "$shards"); then
  fail "a shard failed on every try (its message is above); fix the host and run the farm again"
fi
cd - >/dev/null

run_stoppably "$capture" "${forwarded[@]}" --join "$work" --output "$output" || exit 1
echo "render_farm: $output is complete" >&2
