# Sourced by the tests that run the real program under Xvfb. Gives a fresh folder `work`,
# removed on exit together with the processes named in xvfb_pid, wm_pid and tovak_pid.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/tools.sh"

# Skips the test (exit 77, which ctest reports as skipped) when one of the tools is missing, or
# fails it under CI.
need_tools() {
  local tool package
  for tool in "$@"; do
    case $tool in
      Xvfb) package=xvfb ;;
      import | convert) package=imagemagick ;;
      xwininfo | xprop) package=x11-utils ;;
      *) package=$tool ;;
    esac
    need_tool "$(basename "$0" .sh)" "$tool" "$package" 77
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
