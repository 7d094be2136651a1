# Shared by run.sh, test.sh and fuzz.sh: installs the Debian packages the build needs and
# configures and builds the project. Source it; do not run it.
set -euo pipefail

TALLYRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TALLYRA_PACKAGES=(
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
  libgtest-dev libgmock-dev libxxhash-dev cmake ninja-build g++ pkg-config
  fonts-dejavu-core fonts-liberation2
  # The install test validates the desktop entry and the metainfo with these.
  appstream desktop-file-utils
  # The screen-reader tests read the window over AT-SPI on a private X server.
  xvfb dbus-daemon at-spi2-core python3-pyatspi
)

tallyra_install_packages() {
  local missing=()
  for pkg in "${TALLYRA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds into $TALLYRA_BUILD_DIR (build/, or build-sanitize/ when
# TALLYRA_SANITIZE=ON is set in the environment). Arguments name the targets to build;
# none builds everything.
tallyra_build() {
  local sanitize="${TALLYRA_SANITIZE:-OFF}"
  local default_dir="$TALLYRA_ROOT/build"
  [ "$sanitize" = "ON" ] && default_dir="$TALLYRA_ROOT/build-sanitize"
  TALLYRA_BUILD_DIR="${TALLYRA_BUILD_DIR:-$default_dir}"
  cmake -S "$TALLYRA_ROOT" -B "$TALLYRA_BUILD_DIR" -G Ninja \
    -DTALLYRA_SANITIZE="$sanitize" -DTALLYRA_WERROR=ON
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$TALLYRA_BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
}
