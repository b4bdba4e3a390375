#!/bin/sh
# Installs what building and testing Dovi needs on Debian 12, and nothing
# when it is all there already. Run as root (or with sudo available).
#
#   install-deps.sh          everything: the window, the tests (GoogleTest,
#                            Xvfb, the sanitizers' runtime, valgrind, the
#                            browser for the HTML page), and what
#                            `cmake --build build --target package` runs
#   install-deps.sh sample   only the compiler, CMake and the headers the
#                            engine and dovi-cli are built with
set -e

# The engine opens zlib and liblzma only when a compressed log comes, but
# is compiled against their headers.
SAMPLE="g++ cmake make zlib1g-dev liblzma-dev"

# CPack's Debian generator runs `file` on what it packages and
# dpkg-shlibdeps (dpkg-dev) for the libraries' packages.
FULL="$SAMPLE pkg-config libgtest-dev libgmock-dev
qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-ipafont-gothic xvfb xauth time
clang clang-format libclang-rt-14-dev valgrind chromium tidy
man-db bash-completion desktop-file-utils appstream librsvg2-bin python3
file dpkg-dev"

case "${1:-}" in
  "") PACKAGES=$FULL ;;
  sample) PACKAGES=$SAMPLE ;;
  *) echo "usage: $0 [sample]" >&2; exit 2 ;;
esac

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
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >&2
fi
