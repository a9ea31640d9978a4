# Shared by the program tests (sourced): a work folder removed at the end, failures
# noted in $failed, and one program run ended by SIGTERM and checked.

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "$*"
  failed=1
}

# Sends one SIGTERM to the program $pid and waits for its end; one still there after
# $1 seconds is killed (status 137). It must end with status 0 and nothing from a
# sanitizer in "$d/errors"; $2 says which run failed.
end_program() {
  kill -TERM "$pid"
  ( sleep "$1"; kill -KILL "$pid" ) >/dev/null 2>&1 &
  watcher=$!
  wait "$pid"
  status=$?
  kill "$watcher" 2>/dev/null
  [ "$status" -eq 0 ] || fail "$2: ended with status $status"
  if grep -qE 'Sanitizer|runtime error' "$d/errors"; then
    fail "$2: a sanitizer report"
    cat "$d/errors"
  fi
}
