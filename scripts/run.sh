#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the given arguments.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tallyra_install_packages
tallyra_build tallyra
exec "$TALLYRA_BUILD_DIR/src/tallyra" "$@"
