# Sourced by the setup scripts. install_missing [--no-install-recommends]
# PACKAGE... installs those of the Debian packages not installed yet (through
# sudo unless root), and touches nothing when all of them are.
#
# Another install may hold the package manager's lock (a second setup script,
# unattended upgrades): apt-get then waits for it, up to LW_APT_LOCK_WAIT
# seconds (default 600), saying so, and gives up with a message that names the
# lock rather than the packages (LW_APT_LOCK_POLL: seconds between two tries,
# default 5). Returns 0 when installed, 75 when the lock
# stayed held, 1 when apt-get failed otherwise.
install_missing() {
  local options=() missing=() p sudo=""
  if [ "${1:-}" = --no-install-recommends ]; then
    options+=("$1")
    shift
  fi
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  apt_locked_run "$sudo" update -qq || return $?
  apt_locked_run "$sudo" install -y -qq "${options[@]}" "${missing[@]}"
}

# apt_locked_run SUDO ARG...: apt-get ARG..., waiting while another process
# holds one of its locks. apt-get waits for dpkg's lock itself
# (DPkg::Lock::Timeout), not for every lock, so a refusal that names a lock is
# retried until the deadline too.
apt_locked_run() {
  local sudo=$1 wait=${LW_APT_LOCK_WAIT:-600} poll=${LW_APT_LOCK_POLL:-5}
  local start now left errors status told=0
  shift
  [[ $wait =~ ^[0-9]+$ ]] || wait=600
  [[ $poll =~ ^[0-9]+$ ]] || poll=5
  start=$(date +%s)
  errors=$(mktemp "${TMPDIR:-/tmp}/lw-apt-XXXXXX")
  while :; do
    now=$(date +%s)
    left=$((wait - (now - start)))
    ((left > 0)) || left=0
    status=0
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=$left \
      "$@" >/dev/null 2>"$errors" || status=$?
    if [ $status -eq 0 ]; then
      rm -f "$errors"
      return 0
    fi
    if ! grep -qiE 'could not get lock|unable to lock|unable to acquire' "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      echo "apt-get $1 failed (exit $status)" >&2
      return 1
    fi
    now=$(date +%s)
    if [ $((now - start)) -ge "$wait" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      echo "the package manager stayed locked by another install for ${wait} s;" \
        "run this again when it has finished (or set LW_APT_LOCK_WAIT to wait longer)" >&2
      return 75
    fi
    if [ $told -eq 0 ]; then
      echo "waiting for the package manager's lock, held by another install" \
        "(up to ${wait} s)" >&2
      told=1
    fi
    sleep "$poll"
  done
}
