#!/bin/sh
# The single-instance control's own folder, when the runtime folder cannot be used, is
# "zyq-instances" in the cache folder. Where that lies in a folder shared with others,
# someone may have planted a link (to a folder of theirs or of the user's) or a folder
# of their own there. The program must take neither, change nothing they point at, and
# tell the user it runs without the control; it then starts and ends as usual.
#   planted_instance_folder.sh <program>
program=$1
here=$(dirname "$0")
. "$here/program_runs.sh"

# One start with "$work/shared/zyq-instances" planted; $1 names the case.
run() {
  d="$work/home"
  rm -rf "$d" && mkdir -p "$d" && mkdir -m 700 "$d/fb" && cp "$program" "$d/zelqo-explorer" || exit 1
  python3 "$here/startup_files.py" databases "$d" 1 || exit 1
  before=$(stat -c '%a %u' "$planted/")
  # No runtime folder can be had: both XDG_RUNTIME_DIR and the temporary folder Qt
  # falls back to are a file.
  HOME="$d" XDG_DATA_HOME="$d/data" XDG_CONFIG_HOME="$d/config" XDG_CACHE_HOME="$work/shared" \
    XDG_RUNTIME_DIR="$work/file" TMPDIR="$work/file" FIREBIRD_LOCK="$d/fb" QT_QPA_PLATFORM=offscreen \
    "$d/zelqo-explorer" >/dev/null 2>"$d/errors" &
  pid=$!
  tries=0
  until grep -q "runs without its check for a second start" "$d/errors" || [ "$tries" -ge 600 ]; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
  done
  grep -q "runs without its check for a second start" "$d/errors" || fail "$1: the user was not told"
  # The warning waits for an answer; an end request answers it.
  end_program 60 "$1"
  [ "$(stat -c '%a %u' "$planted/")" = "$before" ] || fail "$1: the planted folder's owner or mode changed"
  [ -z "$(ls -A "$planted/")" ] || fail "$1: files were made in the planted folder"
}

touch "$work/file"
mkdir -m 1777 "$work/shared" && mkdir -m 755 "$work/elsewhere" || exit 1

planted="$work/elsewhere"
ln -s "$planted" "$work/shared/zyq-instances"
run "a planted link"
rm "$work/shared/zyq-instances"

if [ "$(id -u)" -eq 0 ]; then
  planted="$work/shared/zyq-instances"
  mkdir -m 777 "$planted" && chown 65534:65534 "$planted" || exit 1
  run "a planted folder of another user"
else
  echo "a planted folder of another user needs root to plant; only the link is tried"
fi

[ "$failed" -eq 0 ] && echo "no planted instance folder was taken, and the user was told"
exit "$failed"
