# shellcheck shell=bash
# What first_frame.sh, idle_cpu.sh and instructions.sh share: a private
# session to run windows in, starting a program watched by frame_probe, and
# medians. Sourced, not run. Bash 5 ($EPOCHREALTIME).
#
# The session is what a desktop login gives, of our own: an X server (Xvfb,
# 1920x1080x24, black root, on a display it picks itself), a runtime
# directory on tmpfs (as /run/user/<uid> is; on a disk-backed directory
# every launch's lock file costs an fdatasync), and a D-Bus session bus.
# Everything is ended by process id when the script exits.

WINDOW_BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BENCH_PIDS=()
BENCH_GROUPS=()
BENCH_WORK=

bench_die() {
  echo "${0##*/}: $*" >&2
  exit 2
}

bench_cleanup() {
  local pid
  for pid in "${BENCH_GROUPS[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  for pid in "${BENCH_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${BENCH_GROUPS[@]}" "${BENCH_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  [[ -n $BENCH_WORK ]] && rm -rf "$BENCH_WORK"
  BENCH_PIDS=() BENCH_GROUPS=() BENCH_WORK=
}

# bench_session [--pin]: starts the session and exports DISPLAY,
# XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS. --pin puts the X server on
# core 0 (the programs are then started there too, see bench_start).
bench_session() {
  local pin=
  [[ ${1:-} == --pin ]] && pin=1
  local tool
  for tool in Xvfb dbus-daemon taskset; do
    command -v "$tool" >/dev/null || bench_die "needs $tool (scripts/setup.sh)"
  done
  local shm=/dev/shm
  [[ -d $shm && -w $shm ]] || shm=${TMPDIR:-/tmp}
  BENCH_WORK=$(mktemp -d "$shm/parvola-bench.XXXXXX")
  chmod 700 "$BENCH_WORK"
  trap 'bench_cleanup; exit 130' INT TERM
  trap bench_cleanup EXIT
  Xvfb -displayfd 3 -nolisten tcp -br -screen 0 1920x1080x24 3>"$BENCH_WORK/display" 2>/dev/null &
  BENCH_PIDS+=($!)
  BENCH_XPID=$!
  local i
  for ((i = 0; i < 300; i++)); do
    [[ -s $BENCH_WORK/display ]] && break
    sleep 0.05
  done
  [[ -s $BENCH_WORK/display ]] || bench_die "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$BENCH_WORK/display")"
  [[ -n $pin ]] && taskset -cp 0 "$BENCH_XPID" >/dev/null
  BENCH_PIN=$pin
  mkdir -m 700 "$BENCH_WORK/runtime"
  export XDG_RUNTIME_DIR=$BENCH_WORK/runtime
  set -m
  dbus-daemon --session --nofork --nopidfile --print-address=4 --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    4>"$BENCH_WORK/bus" 2>/dev/null &
  set +m
  BENCH_GROUPS+=($!)
  for ((i = 0; i < 300; i++)); do
    [[ -s $BENCH_WORK/bus ]] && break
    sleep 0.05
  done
  [[ -s $BENCH_WORK/bus ]] || bench_die "the session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$BENCH_WORK/bus")
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$BENCH_WORK/no-system-bus
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

# The probe, built with the benchmarks (PARVOLA_BENCH=ON).
bench_probe() {
  local build=$1
  BENCH_PROBE=$build/bench/window/frame_probe
  [[ -x $BENCH_PROBE ]] || bench_die "no $BENCH_PROBE: build the target frame_probe first"
}

# bench_start TITLE CMD...: starts CMD in a process group of its own (on
# core 0 with --pin), watched by the probe from before its start; waits
# until its window titled TITLE is painted. Sets BENCH_CHILD (its pid and
# group) and BENCH_FIRST ("mapped_ms=.. painted_ms=.. cpu_ms=.. window=..").
# Returns 1 (the program stopped) when it does not get there.
bench_start() {
  local title=$1
  shift
  local -a run=("$@")
  [[ -n ${BENCH_PIN:-} ]] && run=(taskset -c 0 "$@")
  coproc PROBE { exec "$BENCH_PROBE" first --title "$title"; }
  local probe_pid=$PROBE_PID in out ready line
  exec {in}>&"${PROBE[1]}" {out}<&"${PROBE[0]}"
  if ! read -r -t 10 ready <&"$out" || [[ $ready != ready ]]; then
    exec {in}>&- {out}<&-
    kill "$probe_pid" 2>/dev/null
    wait "$probe_pid" 2>/dev/null
    return 1
  fi
  local t=$EPOCHREALTIME
  set -m
  "${run[@]}" >>"$BENCH_WORK/programs.log" 2>&1 </dev/null &
  BENCH_CHILD=$!
  set +m
  echo "${t/,/.} $BENCH_CHILD" >&"$in"
  BENCH_FIRST=
  read -r line <&"$out" && BENCH_FIRST=$line
  exec {in}>&- {out}<&-
  wait "$probe_pid" 2>/dev/null
  if [[ $BENCH_FIRST != *painted_ms=* ]]; then
    bench_stop
    return 1
  fi
}

# Stops the program bench_start started: TERM to its group, KILL after 3 s.
bench_stop() {
  [[ -n ${BENCH_CHILD:-} ]] || return 0
  kill -TERM -- "-$BENCH_CHILD" 2>/dev/null
  local i
  for ((i = 0; i < 300; i++)); do
    kill -0 -- "-$BENCH_CHILD" 2>/dev/null || break
    sleep 0.01
  done
  kill -KILL -- "-$BENCH_CHILD" 2>/dev/null
  wait "$BENCH_CHILD" 2>/dev/null
  BENCH_CHILD=
}

# field NAME LINE: the value of NAME=... in LINE.
bench_field() {
  local w
  for w in $2; do
    [[ $w == "$1="* ]] && {
      echo "${w#*=}"
      return
    }
  done
  echo NA
}

# bench_median VALUES...: "median min max".
bench_median() {
  (($#)) || {
    echo "NA NA NA"
    return
  }
  printf '%s\n' "$@" | sort -g | awk '
    { v[NR] = $1 }
    END {
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.4g %.4g %.4g\n", m, v[1], v[NR]
    }'
}

# CPU time (ns) of every thread of a process, from schedstat.
bench_cpu_ns() {
  local sum=0 f a rest
  for f in /proc/"$1"/task/*/schedstat; do
    read -r a rest <"$f" 2>/dev/null && ((sum += a))
  done
  echo "$sum"
}

# Resident memory (KiB) of a process.
bench_rss_kib() {
  local k v rest
  while read -r k v rest; do
    [[ $k == VmRSS: ]] && {
      echo "$v"
      return
    }
  done <"/proc/$1/status"
  echo 0
}

# bench_programs SPEC...: each SPEC is NAME=COMMAND (split like shell
# words); fills BENCH_NAMES and BENCH_COMMANDS.
bench_programs() {
  BENCH_NAMES=() BENCH_COMMANDS=()
  local spec
  for spec; do
    [[ $spec == *=* ]] || bench_die "a program is NAME=COMMAND, not '$spec'"
    BENCH_NAMES+=("${spec%%=*}")
    BENCH_COMMANDS+=("${spec#*=}")
  done
}
