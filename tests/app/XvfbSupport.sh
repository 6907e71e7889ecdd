# Sourced by the tests that run the real program under Xvfb. Gives a fresh folder `work`,
# removed on exit together with the processes named in xvfb_pid, wm_pid and tovak_pid.

# Skips the test (exit 0) when one of the tools is missing, or fails it under CI (CI=true).
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null && continue
    if [ "${CI:-}" = "true" ]; then
      echo "FAIL: $tool not installed (scripts/deps.sh installs it)"
      exit 1
    fi
    echo "SKIP: $tool not installed"
    exit 0
  done
}

work=$(mktemp -d)
xvfb_pid=
wm_pid=
tovak_pid=
# Ends a process: politely first, by force when it does not go within `tries` tenths of a second.
stop() {
  local pid=$1 tries=$2
  kill "$pid" 2> /dev/null || return 0
  for _ in $(seq "$tries"); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
}
cleanup() {
  [ -n "$tovak_pid" ] && stop "$tovak_pid" 50
  [ -n "$wm_pid" ] && stop "$wm_pid" 20
  [ -n "$xvfb_pid" ] && stop "$xvfb_pid" 20
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Starts Xvfb with a screen of $1 (WxH) on a free display, which it picks itself and writes to
# descriptor 3, and exports DISPLAY; exits the test when it does not start.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2> /dev/null || break
    sleep 0.1
  done
  local display
  display=$(head -n 1 "$work/display" 2> /dev/null)
  if [ -z "$display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=":$display"
}
