#!/bin/sh
# Starts the program many times and ends every start with SIGTERM at a different
# moment: during the first start's sample creation, while the window comes up and
# after it is up; half the starts are first starts in a fresh home, the other half
# start again in a home a first start made. Every start must end by itself with
# status 0 and nothing from a sanitizer on its error output.
#   starts_ended_by_a_request.sh <program> [homes] [in parallel]
# Each home is a folder of its own (copy of the program, home, data, runtime and
# Firebird lock folders), so the starts run side by side without meeting.
program=$1
homes=${2:-50}
parallel=${3:-10}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# One start in home $1 ended after $2 seconds; prints what went wrong, if anything.
run() {
  d=$1 delay=$2 which=$3
  HOME="$d" XDG_DATA_HOME="$d/data" XDG_CONFIG_HOME="$d/config" XDG_RUNTIME_DIR="$d/run" FIREBIRD_LOCK="$d/fb" \
    QT_QPA_PLATFORM=offscreen "$d/zelqo-explorer" >/dev/null 2>"$d/errors.$which" &
  pid=$!
  # The delay counts from the moment the program handles requests (a request before
  # that ends any process, whatever it does).
  tries=0
  while [ "$tries" -lt 200 ]; do
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$caught" ] && [ $((0x$caught & 0x4000)) -ne 0 ] && break
    sleep 0.05
    tries=$((tries + 1))
  done
  sleep "$delay"
  # One request, to the program alone (timeout(1) would send a second one to the
  # process group, and a second request ends the program at once by design).
  kill -TERM "$pid"
  # The program is gone within seconds of the request; a hung one is killed (137).
  ( sleep 30; kill -KILL "$pid" ) 2>/dev/null &
  watcher=$!
  wait "$pid"
  status=$?
  kill "$watcher" 2>/dev/null
  if [ "$status" -ne 0 ] || grep -qE 'Sanitizer|runtime error' "$d/errors.$which"; then
    echo "== $which start in $d, ended after $delay s: status $status"
    cat "$d/errors.$which"
  fi
}

# Both starts of one home, one after the other.
home() {
  i=$1
  d="$work/$i"
  # A hard link costs nothing where the folders share a file system.
  mkdir -p "$d" && mkdir -m 700 "$d/run" "$d/fb" && { ln "$program" "$d/zelqo-explorer" 2>/dev/null || cp "$program" "$d/zelqo-explorer"; } || exit 1
  # Spread over 4 s: before, during and after the sample database is made.
  delay=$(awk -v i="$i" 'BEGIN { printf "%.2f", (i * 0.37) % 4 }')
  run "$d" "$delay" first
  run "$d" "$delay" second
  rm -f "$d/zelqo-explorer"
}

i=0
while [ "$i" -lt "$homes" ]; do
  batch=0
  while [ "$batch" -lt "$parallel" ] && [ "$i" -lt "$homes" ]; do
    home "$i" >"$work/report.$i" 2>&1 &
    i=$((i + 1))
    batch=$((batch + 1))
  done
  wait
done

failed=0
for report in "$work"/report.*; do
  if [ -s "$report" ]; then
    cat "$report"
    failed=$((failed + 1))
  fi
done
echo "$((homes * 2)) starts ended by a request; $failed homes with a failing start"
[ "$failed" -eq 0 ]
