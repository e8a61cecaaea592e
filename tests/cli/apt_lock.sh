#!/usr/bin/env bash
# scripts/apt-missing.sh against a stand-in apt-get: it waits while another
# install holds the package manager's lock, gives up after the bounded wait
# with a message naming the lock (status 75), and reports any other failure
# of apt-get as it is (status 1).
# usage: apt_lock.sh SCRIPTS_DIR
set -uo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# Stand-ins, first on PATH: every package is missing; apt-get refuses with a
# held lock for the first $LOCKED_TRIES calls, then answers $APT_ANSWER.
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
exit 1
EOF
cat >"$work/bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$CALLS"
tries=$(($(wc -l <"$CALLS")))
if [ "$tries" -le "$LOCKED_TRIES" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
case $APT_ANSWER in
  ok) exit 0 ;;
  missing) echo "E: Unable to locate package $*" >&2; exit 100 ;;
esac
EOF
chmod +x "$work/bin/"*

# case NAME LOCKED_TRIES APT_ANSWER WAIT STATUS MESSAGE CALLS
case_() {
  local name=$1 locked=$2 answer=$3 wait=$4 want=$5 message=$6 want_calls=$7 out status calls
  : >"$work/calls"
  out=$(PATH="$work/bin:$PATH" CALLS="$work/calls" LOCKED_TRIES=$locked APT_ANSWER=$answer \
    LW_APT_LOCK_WAIT=$wait LW_APT_LOCK_POLL=0 \
    bash -c 'set -euo pipefail; source "$1/apt-missing.sh"; install_missing haxe zip' _ "$scripts" 2>&1)
  status=$?
  calls=$(wc -l <"$work/calls")
  if [ "$status" -eq "$want" ] && grep -qF -- "$message" <<<"$out" && [ "$calls" -eq "$want_calls" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: status $status (want $want), $calls apt-get calls (want $want_calls), output:"
    sed 's/^/    /' <<<"$out"
    echo "  wanted the message: $message"
  fi
}

# The update's lock is held for two tries, then both steps run.
case_ "waits for the lock" 2 ok 600 0 "waiting for the package manager's lock" 4
# Held for longer than the wait: the lock is named, not the packages.
case_ "gives up on a held lock" 1000 ok 0 75 "stayed locked by another install for 0 s" 1
# apt-get failing for another reason is not waited on.
case_ "other failures are reported at once" 1 missing 600 1 "E: Unable to locate package" 2
case_ "other failures name the step" 0 missing 600 1 "apt-get update failed (exit 100)" 1

# apt-get is told to wait for dpkg's lock itself, for what is left of the wait.
if grep -qE -- "-o DPkg::Lock::Timeout=(600|599) update" "$work/calls"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL: apt-get was not given DPkg::Lock::Timeout; calls:"; sed 's/^/    /' "$work/calls"
fi

echo "apt lock: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
