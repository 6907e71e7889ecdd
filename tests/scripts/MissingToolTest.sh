#!/bin/bash
# Each check that needs an outside tool, run on a PATH without it: under CI (CI=true) it fails
# with a message naming the tool's Debian package; elsewhere it says on one line that it skips.
# Usage: MissingToolTest.sh <source folder>
set -u
root=${1:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder of links to every program on the PATH but `tool`.
path_without() {
  local tool=$1 dir=$work/$1 d
  mkdir -p "$dir"
  IFS=: read -ra dirs <<< "$PATH"
  # In PATH order: a name already linked is kept.
  for d in "${dirs[@]}"; do
    [[ -d $d ]] && ln -s "$d"/* "$dir"/ 2> /dev/null
  done
  rm -f "$dir/$tool"
  echo "$dir"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check NAME TOOL PACKAGE SKIP_CODE COMMAND...
check() {
  local name=$1 tool=$2 package=$3 skip=$4
  shift 4
  local path out code
  path=$(path_without "$tool")
  out=$(cd "$work" && env -u CI CI=true PATH="$path" "$@" 2>&1)
  code=$?
  [[ $code -eq 1 ]] || fail "$name under CI: exit $code, not 1: $out"
  [[ $out == *FAIL*"$tool"*"package $package"* ]] || fail "$name under CI does not name $tool and $package: $out"
  out=$(cd "$work" && env -u CI PATH="$path" "$@" 2>&1)
  code=$?
  [[ $code -eq $skip ]] || fail "$name outside CI: exit $code, not $skip: $out"
  [[ $(wc -l <<< "$out") -eq 1 && $out == *SKIP*"$tool"* ]] || fail "$name outside CI: not one line saying it skips: $out"
}

check "fuzz" clang++ clang 0 bash "$root/scripts/fuzz" 1
for tool in Xvfb:xvfb import:imagemagick convert:imagemagick; do
  check "front-end smoke test" "${tool%%:*}" "${tool##*:}" 77 bash "$root/tests/app/FrontEndSmokeTest.sh" /no/such/tovak
done
[[ $failures -eq 0 ]] && echo "PASS"
exit $((failures > 0))
