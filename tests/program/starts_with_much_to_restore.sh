#!/bin/sh
# Starts the program on what a heavy user leaves behind: a connection list of one server
# with 20,000 databases, and a saved desktop of 1,000 editor tabs. Each start must bring
# its window up and end by itself with status 0 on SIGTERM, with nothing from a
# sanitizer; a SIGTERM while the tabs come back must end the program within the bound
# and leave the saved desktop whole. How long a start takes is measured by
# bench/startup, never here (the machine is shared).
#   starts_with_much_to_restore.sh <program> [databases] [tabs]
program=$1
databases=${2:-20000}
tabs=${3:-1000}
here=$(dirname "$0")
files="$here/startup_files.py"
. "$here/program_runs.sh"

# A fresh home with a copy of the program; its folder is $d.
home() {
  d="$work/$1"
  mkdir -p "$d" && mkdir -m 700 "$d/run" "$d/fb" && cp "$program" "$d/zelqo-explorer" || exit 1
}

# Starts the program of home $d in the background; its id is $pid.
start() {
  HOME="$d" XDG_DATA_HOME="$d/data" XDG_CONFIG_HOME="$d/config" XDG_RUNTIME_DIR="$d/run" FIREBIRD_LOCK="$d/fb" \
    QT_QPA_PLATFORM=offscreen "$d/zelqo-explorer" >/dev/null 2>"$d/errors" &
  pid=$!
}

# Waits up to $1 seconds for the window to publish itself in the instance block.
published() {
  tries=$(($1 * 10))
  while [ "$tries" -gt 0 ]; do
    block=$(ls "$d"/run/*.instance 2>/dev/null | head -n 1)
    [ -n "$block" ] && [ "$(od -An -tu8 -N8 "$block" | tr -d ' ')" != "0" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

home list
python3 "$files" databases "$d" "$databases" || exit 1
start
published 300 || fail "$databases databases: the window did not come up"
end_program 60 "$databases databases"

home desktop
python3 "$files" tabs "$d/data/zyq/Zelqo" "$tabs" || exit 1
python3 "$files" databases "$d" 1 || exit 1
cp "$d/data/zyq/Zelqo/desktop.json" "$work/desktop.json"
start
published 300 || fail "$tabs tabs: the window did not come up"
# The tabs come back after the window is up, a share at a time.
sleep 1
end_program 60 "$tabs tabs, SIGTERM while they come back"
cmp -s "$d/data/zyq/Zelqo/desktop.json" "$work/desktop.json" || fail "$tabs tabs: the saved desktop changed"
left=$(ls "$d/data/zyq/Zelqo" | grep -c '^dskdata_.*\.tmp$')
[ "$left" -eq "$tabs" ] || fail "$tabs tabs: $left of the saved windows' files are left"

[ "$failed" -eq 0 ] && echo "started on $databases databases and on $tabs tabs; every start ended by itself"
exit "$failed"
