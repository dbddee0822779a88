#!/usr/bin/env bash
# Runs a command on an X display of its own: with_xvfb.sh COMMAND [ARGS...]
# Xvfb picks a free display number and writes it once ready; it is ended
# by its process id when the command ends. Exits with the command's code.
# For Windows programs that need real windows under Wine (Wine draws them
# on an X display; without one it cannot create top-level windows).
set -uo pipefail
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -br 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 600); do
  [[ -s $work/display ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -s $work/display ]]; then
  echo "with_xvfb: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
  exit 1
fi
DISPLAY=":$(head -n1 "$work/display")" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$work"
exit "$status"
