# shellcheck shell=bash
# A D-Bus session bus of a script's own, for scripts that start the
# application on an X server of their own: without one, Qt asks the X server
# to autolaunch a bus, which writes into the runtime directory and outlives
# the script. Sourced:
#
#   start_session_bus DIR   starts a bus on DIR/bus that starts no service
#                           (session-bus.conf beside this file), waits until it
#                           is ready and exports its address as
#                           DBUS_SESSION_BUS_ADDRESS
#   stop_session_bus        ends it and waits for it; does nothing when no
#                           bus was started (for the script's clean-up)

session_bus_pid=''

start_session_bus() {
  local dir=$1 config end
  config="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/session-bus.conf"
  rm -f "$dir/bus.address"
  dbus-daemon --config-file="$config" --address="unix:path=$dir/bus" --nofork --nopidfile \
    --print-address=3 3>"$dir/bus.address" >/dev/null 2>&1 &
  session_bus_pid=$!
  end=$((SECONDS + 30))
  until [[ -s $dir/bus.address ]]; do
    if ! kill -0 "$session_bus_pid" 2>/dev/null || ((SECONDS >= end)); then
      echo "the session bus did not start (dbus-daemon, from scripts/setup.sh)" >&2
      return 1
    fi
    sleep 0.05
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

stop_session_bus() {
  [[ -n $session_bus_pid ]] || return 0
  kill "$session_bus_pid" 2>/dev/null || true
  wait "$session_bus_pid" 2>/dev/null || true
  session_bus_pid=''
}
