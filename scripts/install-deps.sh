#!/bin/sh
# Installs what building and testing Dovi needs on Debian 12, and nothing
# when it is all there already. Run as root (or with sudo available).
set -e

PACKAGES="g++ cmake make pkg-config libgtest-dev libgmock-dev
qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-ipafont-gothic xvfb xauth time
clang clang-format libclang-rt-14-dev valgrind chromium tidy zlib1g-dev liblzma-dev
man-db bash-completion desktop-file-utils appstream librsvg2-bin python3"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  echo "Installing:$missing" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >&2
fi
