#!/bin/bash
# Starts the real program under Xvfb, takes screenshots of the screen until the window shows
# something other than black. When Xvfb or the tools are missing it fails under CI and is
# skipped elsewhere (exit 77, which ctest reports as skipped).
# Usage: FrontEndSmokeTest.sh <path to tovak> [data directory]
set -u
exe=${1:?path to tovak}
data=${2:-$(cd "$(dirname "$0")/../../data" && pwd)}
source "$(dirname "$0")/../../scripts/tools.sh"
need_tool FrontEndSmoke Xvfb xvfb 77
need_tool FrontEndSmoke import imagemagick 77
need_tool FrontEndSmoke convert imagemagick 77

work=$(mktemp -d)
xvfb_pid=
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
  [ -n "$xvfb_pid" ] && stop "$xvfb_pid" 20
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$work/user"

# Xvfb picks a free display number itself and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2> /dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$work/display" 2> /dev/null)
if [ -z "$display" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$display"

QUARNDELL_DATADIR="$data" QUARNDELL_TEST_USER_DIR="$work/user/" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  "$exe" > "$work/tovak.log" 2>&1 &
tovak_pid=$!

mean=0
for _ in $(seq 30); do
  sleep 1
  if ! kill -0 "$tovak_pid" 2> /dev/null; then
    echo "FAIL: the program ended"
    cat "$work/tovak.log"
    exit 1
  fi
  import -window root "$work/shot.png" 2> /dev/null || continue
  # Mean brightness of the whole screen (0..1): black is 0.
  mean=$(convert "$work/shot.png" -colorspace Gray -format "%[fx:mean]" info:)
  if awk "BEGIN { exit !($mean > 0.002) }"; then
    echo "mean brightness $mean"
    echo "PASS: the window shows a picture"
    exit 0
  fi
done
echo "mean brightness $mean"
echo "FAIL: the screen stays black"
cat "$work/tovak.log"
exit 1
