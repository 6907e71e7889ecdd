#!/bin/bash
# Starts the real program under Xvfb, takes screenshots of the screen until the window shows
# something other than black. When Xvfb or the tools are missing it fails under CI and is
# skipped elsewhere (exit 77, which ctest reports as skipped).
# Usage: FrontEndSmokeTest.sh <path to tovak> [data directory]
set -u
exe=${1:?path to tovak}
data=${2:-$(cd "$(dirname "$0")/../../data" && pwd)}
. "$(dirname "$0")/XvfbSupport.sh"
need_tools Xvfb import convert
mkdir -p "$work/user"
start_xvfb 800x600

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
