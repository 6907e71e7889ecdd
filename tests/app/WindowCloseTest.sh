#!/bin/bash
# The real program with its spectator window open, under Xvfb and the openbox window manager:
#  1. Alt+F4 (the manager's close key) on the main window ends the program;
#  2. the close button in the spectator window's title bar closes that window only, and the
#     program goes on; the main window's close button then ends it, and the settings written at
#     exit keep the spectator window off.
# Screenshots go to $TOVAK_SCREENSHOT_DIR when set. A missing tool skips the test, or fails it
# under CI (CI=true).
# Usage: WindowCloseTest.sh <path to tovak> [data directory]
set -u
exe=${1:?path to tovak}
data=${2:-$(cd "$(dirname "$0")/../../data" && pwd)}
. "$(dirname "$0")/XvfbSupport.sh"
need_tools Xvfb openbox xdotool xwininfo xprop import convert
shots=${TOVAK_SCREENSHOT_DIR:-$work}
fail() {
  echo "FAIL: $*"
  cat "$work/tovak.log" 2> /dev/null
  exit 1
}

start_xvfb 1400x700

openbox > "$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" || fail "openbox did not start"

# Both windows mapped: prints "spectator main" window ids.
wait_windows() {
  local s m
  for _ in $(seq 150); do
    s=$(xdotool search --onlyvisible --name "^Tovak Spectator Window" 2> /dev/null | head -n 1)
    m=$(xdotool search --onlyvisible --name "^Tovak [^S]" 2> /dev/null | head -n 1)
    if [ -n "$s" ] && [ -n "$m" ]; then
      echo "$s $m"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# Clicks the close button at the right end of a window's title bar.
click_close() {
  local id=$1 x y w top right
  x=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { print $4 }')
  y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ { print $4 }')
  w=$(xwininfo -id "$id" | awk '/Width:/ { print $2 }')
  read -r _ right top _ < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  xdotool mousemove $((x + w + right - 10)) $((y - top / 2)) click 1
}
# Waits for the program to end; `rc` is its exit code, or empty when it is still running.
wait_exit() {
  rc=
  for _ in $(seq 50); do
    if ! kill -0 "$tovak_pid" 2> /dev/null; then
      wait "$tovak_pid"
      rc=$?
      tovak_pid=
      return 0
    fi
    sleep 0.1
  done
}
# Mean brightness (0..1) of a rectangle w x h at (x, y) of a screenshot.
brightness() {
  convert "$1" -crop "$4x$5+$2+$3" -colorspace Gray -format "%[fx:mean]" info:
}
start() {
  # The exit code is checked: in a sanitizer build the X11 and D-Bus libraries' own leaks at exit
  # would make it 1 (the in-process tests check the program's own memory).
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QUARNDELL_DATADIR="$data" QUARNDELL_TEST_USER_DIR="$work/user/" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$exe" > "$work/tovak.log" 2>&1 &
  tovak_pid=$!
  read -r spectator main < <(wait_windows) || fail "the two windows did not appear"
  # Side by side, the main window on the left.
  xdotool windowmove "$main" 20 100
  xdotool windowmove "$spectator" 700 100
  sleep 1
}

mkdir -p "$work/user/Setups"
printf '[settings]\nspectatorWindow = true\n' > "$work/user/Setups/tovak.cfg"

# 1. The manager's close key on the main window, the spectator window open.
start
xdotool windowactivate --sync "$main"
import -window root "$shots/close-both-open.png"
xdotool key alt+F4
wait_exit
[ -n "$rc" ] || fail "Alt+F4 on the main window did not end the program"
[ "$rc" = 0 ] || fail "the program ended with $rc"
echo "main window closed by Alt+F4: the program ended"

# 2. The spectator window's close button, then the main window's.
printf '[settings]\nspectatorWindow = true\n' > "$work/user/Setups/tovak.cfg"
start
click_close "$spectator"
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "^Tovak Spectator Window" > /dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name "^Tovak Spectator Window" > /dev/null 2>&1 && fail "the spectator window stayed"
sleep 1
kill -0 "$tovak_pid" 2> /dev/null || fail "closing the spectator window ended the program"
xdotool search --onlyvisible --name "^Tovak [^S]" > /dev/null 2>&1 || fail "the main window went too"
import -window root "$work/after.png"
cp "$work/after.png" "$shots/close-spectator-closed.png" 2> /dev/null
main_light=$(brightness "$work/after.png" 20 120 640 400)
spectator_light=$(brightness "$work/after.png" 700 120 640 400)
echo "after closing the spectator window: main window $main_light, where the spectator was $spectator_light"
awk "BEGIN { exit !($main_light > 0.05 && $spectator_light < 0.01) }" || fail "the screen does not show the main window alone"
click_close "$main"
wait_exit
[ -n "$rc" ] || fail "the main window's close button did not end the program"
[ "$rc" = 0 ] || fail "the program ended with $rc"
grep -q '^spectatorWindow = false' "$work/user/Setups/tovak.cfg" || fail "the settings keep the spectator window on"
echo "spectator window closed alone, then the main window ended the program"
echo "PASS"
