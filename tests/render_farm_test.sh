#!/usr/bin/env bash
# render_farm_test.sh <capture> <render_farm.sh>: the farm for real on this machine: two local job
# slots and one host over ssh, served by an sshd of the test's own on the loopback address (its own
# host key, client key, known hosts and port, as the current user). The first shard job sent over
# ssh fails once, as a dropped connection does, and must be retried. The joined master must hold
# the frames and music of one machine's capture of the same range. A host that cannot be reached
# or lacks the build is refused with a sentence naming it, one that does not answer within the
# connect limit too. SIGINT, SIGTERM and SIGHUP to the farm end parallel and every capture it
# started, here and over ssh, and it says "stopped". Without an sshd to start, the test is skipped
# (exit 77).
set -u
capture=$1
farm=$2
range=(--small-ibl --size 256x144 --from 90b --to 90.4b --fps 60)  # 12 frames

fail() { echo "FAILED: $1"; exit 1; }
skip() { echo "skipped: $1"; exit 77; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/render_farm_test.XXXXXX")
sshd_pid=""
cleanup() {
  [ -z "$sshd_pid" ] || kill "$sshd_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# --- an sshd of our own on 127.0.0.1 ---
sshd=$(command -v sshd || echo /usr/sbin/sshd)
[ -x "$sshd" ] || skip "no sshd (apt-get install openssh-server)"
command -v ssh-keygen >/dev/null || skip "no ssh-keygen (apt-get install openssh-client)"
ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key" || skip "ssh-keygen failed"
ssh-keygen -q -t ed25519 -N '' -f "$dir/client_key" || skip "ssh-keygen failed"
mkdir -p "$dir/cache/mesa" "$dir/remote-home"  # the caches of a run outside CTest; the ssh host's home
cp "$dir/client_key.pub" "$dir/authorized_keys"
chmod 600 "$dir/authorized_keys"
# sshd running as root separates privileges into this folder, which a fresh machine may lack.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
# A job over ssh gets the environment of a login there: the sanitizers' options of a sanitized
# build are passed on as the test's caches are.
sanitizers=""
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -z "${!name:-}" ] || sanitizers+=" $name=${!name}"
done
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  cat >"$dir/sshd_config" <<EOF
Port $port
Port $((port + 1))
Port $((port + 2))
ListenAddress 127.0.0.1
HostKey $dir/host_key
PidFile none
AuthorizedKeysFile $dir/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
LogLevel ERROR
SetEnv TMPDIR=${TMPDIR:-/tmp} XDG_CACHE_HOME=${XDG_CACHE_HOME:-$dir/cache} MESA_SHADER_CACHE_DIR=${MESA_SHADER_CACHE_DIR:-$dir/cache/mesa} PARALLEL_HOME=$dir/parallel-remote $sanitizers
# A login on the first port starts in a home of the test's own, where parallel makes its work
# folders, not in the user's.
Match LocalPort $port
  ForceCommand cd '$dir/remote-home' && exec "\$SHELL" -c "\$SSH_ORIGINAL_COMMAND"
# The second port is a host without the build: whatever is asked there fails.
Match LocalPort $((port + 1))
  ForceCommand false
# The third is a host with another build: its capture draws with other programs.
Match LocalPort $((port + 2))
  ForceCommand echo 0123456789abcdef
EOF
  "$sshd" -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
  sshd_pid=$!
  cat >"$dir/ssh_config" <<EOF
Host farmhost barehost otherhost deadhost
  HostName 127.0.0.1
  User $(id -un)
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  StrictHostKeyChecking no
  BatchMode yes
  ConnectTimeout 5
  LogLevel ERROR
Host farmhost
  Port $port
Host barehost
  Port $((port + 1))
Host otherhost
  Port $((port + 2))
Host deadhost
  Port 1
EOF
  for _ in $(seq 50); do
    if ssh -F "$dir/ssh_config" farmhost true </dev/null 2>/dev/null; then
      ssh -F "$dir/ssh_config" barehost true </dev/null 2>/dev/null
      [ $? -eq 255 ] || break 2  # both ports are served
    fi
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$sshd_pid" 2>/dev/null
  wait "$sshd_pid" 2>/dev/null
  sshd_pid=""
done
[ -n "$sshd_pid" ] || skip "could not start an sshd on 127.0.0.1: $(tail -n 1 "$dir/sshd.log")"

# ssh as parallel and the farm call it; the first job parallel sends over ssh (its command packed
# for its worker) fails as a dropped connection would (exit 255), and every job's exit status is
# logged.
cat >"$dir/flaky_ssh" <<EOF
#!/usr/bin/env bash
if [[ "\$*" == *GNU_Parallel_worker* ]]; then
  if mkdir "$dir/dropped" 2>/dev/null; then echo "flaky_ssh: connection dropped" >&2; exit 255; fi
  ssh -F "$dir/ssh_config" "\$@"
  status=\$?
  echo "\$status" >>"$dir/remote_jobs"
  exit \$status
fi
exec ssh -F "$dir/ssh_config" "\$@"
EOF
chmod +x "$dir/flaky_ssh"

# parallel keeps what it learns of the hosts here, not in the home folder.
export PARALLEL_HOME=$dir/parallel

# --- one machine ---
"$capture" "${range[@]}" --output "$dir/single.mkv" || fail "the single-machine capture failed"

# --- the farm: two local slots and the ssh host, four shards ---
PARALLEL_SSH=$dir/flaky_ssh "$farm" --capture "$capture" --hosts 2/:,farmhost --shards 4 --retries 2 "${range[@]}" \
  --output "$dir/farm.mkv" >"$dir/farm.log" 2>&1 || { cat "$dir/farm.log"; fail "the farm failed"; }
[ -d "$dir/dropped" ] || fail "no shard job went over ssh"
grep -qx 0 "$dir/remote_jobs" 2>/dev/null || { cat "$dir/farm.log"; fail "no shard was drawn over ssh after the dropped connection"; }

frames() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 -pix_fmt rgb24 - | grep -v '^#'; }
sound() { ffmpeg -v error -i "$1" -map 0:a -f md5 -; }
[ "$(frames "$dir/single.mkv" | wc -l)" -eq 12 ] || fail "the single-machine master does not hold 12 frames"
[ "$(frames "$dir/farm.mkv")" = "$(frames "$dir/single.mkv")" ] || fail "the farm's frames differ from one machine's"
[ "$(sound "$dir/farm.mkv")" = "$(sound "$dir/single.mkv")" ] || fail "the farm's music differs from one machine's"
leftovers=$(ls -A "$dir" | grep -F farm.mkv. || true)
[ -z "$leftovers" ] || fail "the farm left beside its output: $leftovers"

# --- a host that cannot be reached or lacks the build is named before anything is drawn ---
for case in "deadhost|cannot reach deadhost over ssh" "barehost|barehost has no build at $capture" \
  "otherhost|otherhost draws with another build (fingerprint 0123456789abcdef, here $("$capture" --fingerprint))"; do
  host=${case%%|*}
  expected=${case#*|}
  says=$(PARALLEL_SSH="ssh -F $dir/ssh_config" "$farm" --capture "$capture" --hosts ":,$host" "${range[@]}" --output "$dir/$host.mkv" 2>&1)
  status=$?
  [ $status -ne 0 ] || fail "a farm with $host exited with 0"
  [ "$(printf '%s\n' "$says" | wc -l)" -eq 1 ] || fail "not one line: $says"
  grep -qF "render_farm: $expected" <<<"$says" || fail "expected '$expected', got: $says"
  [ ! -e "$dir/$host.mkv" ] || fail "an output was written with $host"
done
# --- a host that answers nothing (the sshd stopped: the connection is taken, no word follows) ---
kill -STOP "$sshd_pid"
started=$SECONDS
says=$(PARALLEL_SSH="ssh -F $dir/ssh_config" timeout 120 "$farm" --capture "$capture" --hosts ":,farmhost" "${range[@]}" --output "$dir/silent.mkv" 2>&1)
status=$?
kill -CONT "$sshd_pid"
[ $status -ne 124 ] || fail "the farm waited for ever on a host that does not answer"
[ $status -ne 0 ] || fail "a farm with a silent host exited with 0"
[ "$(printf '%s\n' "$says" | wc -l)" -eq 1 ] || fail "not one line for a silent host: $says"
grep -qF "render_farm: cannot reach farmhost over ssh (no answer within 10 s" <<<"$says" || fail "a silent host: $says"
[ $((SECONDS - started)) -lt 30 ] || fail "the farm took $((SECONDS - started)) s to give up on a silent host"

# --- stopped by a signal: parallel, the local captures and the one over ssh all end ---
# The captures run as $dir/capture, so that every one this test started can be found.
ln -s "$capture" "$dir/capture"
long=(--small-ibl --size 256x144 --from 40s --to 80s --fps 25)
set -m  # jobs keep SIGINT, as a farm started from a terminal does
for signal in INT TERM HUP; do
  PARALLEL_SSH="ssh -F $dir/ssh_config" "$farm" --capture "$dir/capture" --hosts 2/:,farmhost --shards 3 --retries 1 \
    "${long[@]}" --output "$dir/stopped.mkv" >"$dir/stopped.log" 2>&1 &
  farm_pid=$!
  for _ in $(seq 600); do
    [ "$(pgrep -c -f -- "^$dir/capture .*--shard")" -ge 3 ] && break
    sleep 0.1
  done
  [ "$(pgrep -c -f -- "^$dir/capture .*--shard")" -ge 3 ] || { cat "$dir/stopped.log"; fail "the farm did not start its three captures"; }
  kill -"$signal" "$farm_pid"
  stopped_at=$SECONDS
  wait "$farm_pid"
  status=$?
  for _ in $(seq 100); do
    pgrep -f -- "^$dir/capture" >/dev/null || break
    sleep 0.1
  done
  ! pgrep -f -- "^$dir/capture" >/dev/null || { pgrep -a -f -- "^$dir/capture"; fail "captures still run after SIG$signal to the farm"; }
  pgrep -f -- "parallel.*$dir/capture" >/dev/null && fail "parallel still runs after SIG$signal to the farm"
  [ $status -ne 0 ] || fail "the farm stopped by SIG$signal exited with 0"
  grep -qF "render_farm: stopped" "$dir/stopped.log" || { cat "$dir/stopped.log"; fail "the farm stopped by SIG$signal did not say so"; }
  ! grep -qF "failed on every try" "$dir/stopped.log" || { cat "$dir/stopped.log"; fail "SIG$signal was taken for a failed shard"; }
  [ -z "$(ls -A "$dir" | grep -F stopped.mkv)" ] || fail "the farm stopped by SIG$signal left: $(ls -A "$dir" | grep -F stopped.mkv)"
  echo "SIG$signal: the farm and its captures ended $((SECONDS - stopped_at)) s after it"
done
set +m

# --- in a terminal, as a user types it: no helper may stop on the terminal and hang the farm ---
if command -v script >/dev/null; then
  farm_line=$(printf '%q ' "$farm" --capture "$capture" --hosts 2/: --shards 2 "${range[@]}" --output "$dir/terminal.mkv")
  timeout 300 script -qec "$farm_line" /dev/null </dev/null >"$dir/terminal.log" 2>&1
  status=$?
  [ $status -ne 124 ] || { cat "$dir/terminal.log"; fail "the farm in a terminal hung (ended after 300 s)"; }
  [ $status -eq 0 ] || { cat "$dir/terminal.log"; fail "the farm in a terminal failed"; }
  [ "$(frames "$dir/terminal.mkv")" = "$(frames "$dir/single.mkv")" ] || fail "the farm in a terminal wrote other frames"
fi

echo "ok: remote shard jobs exited with $(tr '\n' ' ' <"$dir/remote_jobs")after one dropped connection; the farm said:"
cat "$dir/farm.log"
