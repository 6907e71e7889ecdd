#!/bin/bash
# Starts the real program under Xvfb, takes a screenshot of the screen and checks that the
# window shows something other than black. Skips (exit 0) when Xvfb or the tools are missing.
# Usage: FrontEndSmokeTest.sh <path to tovak> [data directory]
set -u
exe=${1:?path to tovak}
data=${2:-$(cd "$(dirname "$0")/../../data" && pwd)}
for tool in Xvfb xvfb-run import convert; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool not installed"
    exit 0
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/user"

cat > "$work/run.sh" <<SCRIPT
#!/bin/bash
QUARNDELL_DATADIR="$data" QUARNDELL_TEST_USER_DIR="$work/user/" SDL_AUDIODRIVER=dummy "$exe" &
pid=\$!
sleep 3
import -window root "$work/shot.png"
kill \$pid
wait \$pid 2> /dev/null
exit 0
SCRIPT
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 800x600x24" "$work/run.sh"
if [ ! -s "$work/shot.png" ]; then
  echo "FAIL: no screenshot"
  exit 1
fi
# Mean brightness of the whole screen (0..1): black is 0.
mean=$(convert "$work/shot.png" -colorspace Gray -format "%[fx:mean]" info:)
echo "mean brightness $mean"
if awk "BEGIN { exit !($mean > 0.002) }"; then
  echo "PASS: the window shows a picture"
  exit 0
fi
echo "FAIL: the screen is black"
exit 1
