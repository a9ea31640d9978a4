#!/bin/sh
# How the program's start-up grows with what it restores: a connection list of one
# server with many databases, a list of many servers, and a desktop of many query-editor
# tabs. For each size it starts the program offscreen in a fresh home, waits until the
# start-up is done (the window is up and the process has gone idle), and prints the
# time that took and the process's peak memory; then it ends the program with SIGTERM
# and prints how long the end took. A second start of the largest desktop is ended by
# SIGTERM one second into its restore.
#   startup-growth.sh <program> [database counts] [tab counts] [server counts]
# e.g. startup-growth.sh build-release/zelqo-explorer "1000 10000 20000" "100 500 1000" "10000"
# (server counts: lists of that many servers with 15 databases each).
program=$(readlink -f "$1")
databases=${2-1000 10000 20000}
tabs=${3-100 500 1000}
servers=${4-1000 10000}
here=$(cd "$(dirname "$0")" && pwd)
files="$here/../../tests/program/startup_files.py"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# A fresh home with the program in it; prints its folder.
home() {
  d="$work/$1"
  mkdir -p "$d" && mkdir -m 700 "$d/run" "$d/fb" && cp "$program" "$d/zelqo-explorer" && echo "$d"
}

# Starts the program of home $1 in the background of this shell; its id is in $pid.
start() {
  d=$1
  HOME="$d" XDG_DATA_HOME="$d/data" XDG_CONFIG_HOME="$d/config" XDG_RUNTIME_DIR="$d/run" FIREBIRD_LOCK="$d/fb" \
    QT_QPA_PLATFORM=offscreen "$d/zelqo-explorer" >/dev/null 2>"$d/errors" &
  pid=$!
}

# Whether the window is up: it has published itself in the instance block.
published() {
  block=$(ls "$1"/run/*.instance 2>/dev/null | head -n 1)
  [ -n "$block" ] && [ "$(od -An -tu8 -N8 "$block" | tr -d ' ')" != "0" ]
}

# The process's processor time so far, in clock ticks.
cputime() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# Waits until the window is up and the process has used no processor time for a
# second (its start-up is done); prints the seconds from $2 to the last tick it used.
settle() {
  last=$(cputime "$1")
  at=$(now)
  while kill -0 "$1" 2>/dev/null; do
    sleep 0.1
    used=$(cputime "$1")
    if [ "$used" != "$last" ] || ! published "$d"; then
      last=$used
      at=$(now)
    elif [ "$(since "$at" | tr -d .)" -ge 100 ]; then
      break
    fi
  done
  awk -v a="$2" -v b="$at" 'BEGIN { printf "%.2f", b - a }'
}
peak() { awk '/^VmHWM:/ { printf "%.0f MB", $2 / 1024 }' "/proc/$1/status"; }

# Ends the program and prints how long that took.
finish() {
  t=$(now)
  kill -TERM "$pid"
  wait "$pid"
  printf "ended %s s after SIGTERM (status %s)\n" "$(since "$t")" "$?"
}

# Starts the program of the home made ready for $1 (a name) and prints, after $2 (what
# it restores), how the start went and how the end did.
measure() {
  t=$(now)
  start "$d"
  printf "%6d %s: started in %s s, peak %s; " "$1" "$2" "$(settle "$pid" "$t")" "$(peak "$pid")"
  finish
}

for n in $databases; do
  d=$(home "db$n")
  python3 "$files" databases "$d" "$n"
  measure "$n" databases
done

for n in $servers; do
  d=$(home "servers$n")
  python3 "$files" servers "$d" "$n"
  measure "$n" "servers of 15 databases"
done

for n in $tabs; do
  d=$(home "tabs$n")
  python3 "$files" tabs "$d/data/zyq/Zelqo" "$n"
  # A connection list of its own: no sample database is made.
  python3 "$files" databases "$d" 1
  measure "$n" tabs
  last=$n
done

if [ -n "$last" ]; then
  d=$(home "end$last")
  python3 "$files" tabs "$d/data/zyq/Zelqo" "$last"
  python3 "$files" databases "$d" 1
  start "$d"
  sleep 1
  printf "%6d tabs, SIGTERM 1 s into the start: " "$last"
  finish
  printf "         the saved desktop still lists %s windows\n" \
    "$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))))' "$d/data/zyq/Zelqo/desktop.json" 2>/dev/null || echo 0)"
fi
