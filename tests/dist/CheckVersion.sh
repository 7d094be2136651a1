#!/bin/sh
# The version is set once, in project(... VERSION ...) of the top CMakeLists.txt. Everything
# else that names it must say the same: the newest entry of debian/changelog (the package is
# native, so its Debian version is the project version as it stands, all four numbers and
# no revision), "--version" of both programs, the newest release of the AppStream metainfo
# and the header of both manual pages.
#
#   CheckVersion.sh VERSION CHANGELOG TALLYRA TALLYRA_SCAN METAINFO MANUAL...
set -eu

version=$1 changelog=$2 tallyra=$3 scan=$4 metainfo=$5
shift 5
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

same() { # WHAT FOUND
  if [ "$2" = "$version" ]; then
    echo "$1: $2"
  else
    fail "$1 says '$2', the project version is '$version'"
  fi
}

# "tallyra (0.1.0.0) unstable; urgency=medium" on the first line.
top=$(sed -n '1s/^tallyra (\([^)]*\)) .*/\1/p' "$changelog")
same "newest entry of $changelog" "$top"

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$@"
}
same "tallyra --version" "$(run "$tallyra" --version | sed -n '1s/^tallyra //p')"
same "tallyra-scan --version" "$(run "$scan" --version | sed -n '1s/^tallyra-scan //p')"

# The releases are listed newest first.
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*="\(.*\)"/\1/')
same "newest release of $metainfo" "$release"

for manual in "$@"; do
  # .TH NAME 1 "date" "Tallyra VERSION" "User Commands"
  same "header of $manual" "$(sed -n 's/^\.TH [^ ]* 1 "[^"]*" "Tallyra \([^"]*\)".*/\1/p' "$manual")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
