#!/usr/bin/env bash
# Builds the Debian packages tallyra and tallyra-scan from this tree and checks them with
# lintian. Installs what it needs (the packaging tools and the build dependencies of
# debian/control) as root directly, otherwise through sudo. The build runs in a clean
# temporary copy of the tree (the files git tracks or would track; no build folders), with
# the test suite unless DEB_BUILD_OPTIONS holds nocheck. The packages, with the .changes
# file and the build log, land in dist-deb/ (or $TALLYRA_DEB_DIR); the script prints the
# path of each package. It exits non-zero when the build fails or lintian reports an error
# or a warning.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${TALLYRA_DEB_DIR:-$root/dist-deb}"

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=false
apt_update() {
  if [ "$updated" = false ]; then
    "${sudo[@]}" apt-get update -qq
    updated=true
  fi
}

tools=(dpkg-dev debhelper build-essential lintian)
missing=()
for pkg in "${tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  apt_update
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The temporary copy is removed after a successful run and kept, for a look, after a failure.
work=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-package.XXXXXX")
finish() {
  local status=$?
  if [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "The build tree is kept in $work" >&2
  fi
}
trap finish EXIT
trap 'exit 1' HUP INT TERM

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
source_name=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
tree="$work/$source_name-$version"
mkdir "$tree"

# The tree as git sees it: tracked files that still exist and new files that are not
# ignored, so that build folders, earlier packages and editor litter stay out.
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      if [ -e "$root/$file" ] || [ -L "$root/$file" ]; then
        printf '%s\0' "$file"
      fi
    done |
    tar -C "$root" --null -T - -cf - | tar -C "$tree" -xf -
else
  tar -C "$root" --exclude='./build*' --exclude=./dist-deb --exclude=./.git \
    --exclude=./debian/.debhelper --exclude='./obj-*' -cf - . | tar -C "$tree" -xf -
fi

# The build dependencies of debian/control (the test-only ones too, unless the nocheck
# profile is set).
if ! (cd "$tree" && dpkg-checkbuilddeps >/dev/null 2>&1); then
  echo "Installing the build dependencies of debian/control"
  apt_update
  "${sudo[@]}" apt-get build-dep -y -qq --no-install-recommends "$tree"
fi

mkdir -p "$out"
log="$out/build.log"
echo "Building $source_name $version in $tree (log: $log)"
if ! (cd "$tree" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
grep -E '^(100% tests passed|[0-9]+% tests passed|Total Test time)' "$log" || true

# The packages replace those of an earlier run.
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
changes=("$work"/*.changes)
cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
shopt -s nullglob
ddebs=("$work"/*.ddeb)
[ ${#ddebs[@]} -gt 0 ] && cp "${ddebs[@]}" "$out"/
shopt -u nullglob

# Errors and warnings fail the run; informational and pedantic tags are shown too.
status=0
tags=$(lintian --display-info --pedantic --fail-on error,warning \
  "$out/$(basename "${changes[0]}")" 2>&1) || status=$?
# lintian warns on its own when it runs as root; that line is no tag.
tags=$(printf '%s\n' "$tags" | grep -v '^running with root privileges' || true)
if [ -n "$tags" ]; then
  printf 'lintian:\n%s\n' "$tags"
else
  echo "lintian: no tags (no error, warning, informational or pedantic tag)"
fi

echo "Packages:"
for deb in "$out"/*.deb; do
  echo "  $deb"
done
if [ "$status" -ne 0 ]; then
  echo "lintian reported an error or a warning, or did not run (exit $status)" >&2
  exit "$status"
fi
