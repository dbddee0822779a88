# shellcheck shell=bash
# Sourced (not run) by the scripts that install or remove packages. It
# defines apt_get, which runs apt-get as root (through sudo otherwise) and,
# when another apt or dpkg holds apt's lock, says so in one line and waits
# for it, up to $PARVOLA_APT_WAIT seconds (default 600), instead of failing
# at once:
#
#   apt_get install -y -qq --no-install-recommends PACKAGE...
#
# apt-get refuses a held lock before it changes anything, so it is simply
# asked again every 2 seconds. Its error output is shown once it is done.

apt_get() {
  local wait=${PARVOLA_APT_WAIT:-600} errors status said=0 holder deadline
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  deadline=$((SECONDS + wait))
  errors=$(mktemp)
  while :; do
    status=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors" || status=$?
    if ((status == 0)) ||
      ! grep -qE '^E: (Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock)' "$errors"; then
      break
    fi
    if ((SECONDS >= deadline)); then
      echo "${0##*/}: gave up after ${wait}s waiting for apt's lock" >&2
      break
    fi
    if ((!said)); then
      holder=$(grep -m1 -o 'held by process [0-9]* ([^)]*)' "$errors" || true)
      echo "${0##*/}: another apt or dpkg is running${holder:+ (${holder#held by })}; waiting up to ${wait}s for it" >&2
      said=1
    fi
    sleep 2
  done
  cat "$errors" >&2
  rm -f "$errors"
  return "$status"
}
