# Sourced by the scripts and shell tests that need a tool: need_tool WHO TOOL PACKAGE SKIP_CODE.
# A missing tool fails the run under CI (CI set, as CI sets CI=true) with a message naming its
# Debian package; elsewhere the run is skipped with one line and SKIP_CODE.
in_ci() { [[ -n ${CI:-} && ${CI} != false && ${CI} != 0 ]]; }

need_tool() {
  local who=$1 tool=$2 package=$3 skip=$4
  command -v "$tool" > /dev/null 2>&1 && return 0
  if in_ci; then
    echo "$who: FAIL: $tool is missing (Debian package $package; scripts/deps.sh installs it)"
    exit 1
  fi
  echo "$who: SKIP: $tool is missing (Debian package $package)"
  exit "$skip"
}
