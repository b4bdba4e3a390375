#!/bin/bash
# The Debian package end to end: builds dovi_<version>_<arch>.deb, makes a
# fresh Debian 12 root with debootstrap (minbase), installs the package
# there with apt-get, checks its files and version, ranks the sample log
# with the installed dovi-cli, opens the installed dovi under xvfb-run and
# closes it with Esc, then purges the package and checks that none of its
# files is left. Needs root and the Debian archive; takes a few minutes.
# Knob: DOVI_DEBIAN_MIRROR (default: the machine's own apt source for
# bookworm).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
self=$src/scripts/$(basename "$0")

# The part that runs in a mount namespace of its own: the root lives on a
# tmpfs there (dpkg's many fsyncs cost nothing, and the root is gone with
# the namespace, whatever happens), with /proc mounted into it.
if [ "${1:-}" = --in-namespace ]; then
  work=$2 deb=$3 version=$4 mirror=$5 build=$6 start=$7
  begun=$(date +%s)
  section() { echo "== $* ($(( $(date +%s) - begun ))s)"; }
  mount -t tmpfs -o size=4g,mode=0755 dovi-package "$work"
  root=$work/root
  section "debootstrap --variant=minbase bookworm"
  mkdir -p "$build/debootstrap-cache" "$build/apt-cache"
  if ! debootstrap --variant=minbase --cache-dir="$build/debootstrap-cache" bookworm "$root" \
       "$mirror" > "$work/debootstrap.log" 2>&1; then
    tail -n 30 "$work/debootstrap.log"
    echo "FAIL: debootstrap"
    exit 1
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" 2>/dev/null || true
  # Whatever the test started in the root ends with it.
  stop_leftovers() {
    local p
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    return 0
  }
  trap stop_leftovers EXIT
  in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
  }
  fails=0
  passes=0
  check() {  # description, then the command
    local what=$1
    shift
    if "$@"; then passes=$((passes + 1)); else echo "FAIL: $what"; fails=$((fails + 1)); fi
  }

  name=$(basename "$deb")
  cp "$deb" "$root/tmp/$name"
  section "apt-get install ./$name"
  # Packages fetched by earlier runs save the download; apt checks them
  # against the fresh package lists like any other.
  find "$build/apt-cache" -name '*.deb' -exec cp -t "$root/var/cache/apt/archives/" {} +
  in_root apt-get update -qq
  in_root sh -c "cd /tmp && apt-get install -y -q ./$name" > "$root/tmp/install.log" 2>&1 ||
    { cat "$root/tmp/install.log"; echo "FAIL: apt-get install"; exit 1; }
  grep -E '^(Setting up|The following NEW)' "$root/tmp/install.log" | tail -n 3 || true

  in_root dpkg -L dovi > "$root/tmp/dovi.files"
  for path in /usr/bin/dovi /usr/bin/dovi-cli \
      /usr/share/man/man1/dovi-cli.1.gz /usr/share/man/man1/dovi.1.gz \
      /usr/share/bash-completion/completions/dovi-cli /usr/share/zsh/vendor-completions/_dovi-cli \
      /usr/share/applications/dovi.desktop /usr/share/metainfo/io.github.dovi.Dovi.metainfo.xml \
      /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128}/apps/dovi.png \
      /usr/share/icons/hicolor/scalable/apps/dovi.svg /usr/share/doc/dovi/dovi-help.html; do
    check "the package holds $path" grep -qx "$path" "$root/tmp/dovi.files"
  done
  # Every library the programs need came with the package's dependencies
  # (before anything else is installed for the test).
  check "no library missing" sh -c "! chroot '$root' ldd /usr/bin/dovi /usr/bin/dovi-cli | grep 'not found'"

  section "the version"
  check "dovi-cli --version says $version" \
    test "$(in_root dovi-cli --version)" = "dovi-cli $version"
  check "the package's version is $version" \
    test "$(in_root dpkg-query -W -f '${Version}' dovi)" = "$version"
  for page in dovi-cli dovi; do
    check "$page(1) carries $version" sh -c \
      "gzip -dc '$root/usr/share/man/man1/$page.1.gz' | grep -q '^\.TH .* \"Dovi $version\"'"
  done
  check "the About box says $version" grep -aq "Dovi Version $version" "$root/usr/bin/dovi"

  section "the sample log, ranked by the installed dovi-cli"
  mkdir -p "$root/tmp/run/samples"
  cp "$src"/samples/{forum.log,previous.txt} "$root/tmp/run/samples/"
  check "dovi-cli ranks the sample log" \
    in_root sh -c 'cd /tmp/run && dovi-cli samples/forum.log report.txt'
  check "the report is the committed one" cmp "$root/tmp/run/report.txt" "$src/samples/expected-report.txt"
  check "dovi-cli compares with the earlier report" \
    in_root sh -c 'cd /tmp/run && dovi-cli --compare samples/previous.txt samples/forum.log compare.txt'
  check "the comparing report is the committed one" \
    cmp "$root/tmp/run/compare.txt" "$src/samples/expected-compare.txt"
  # zlib and liblzma are opened only when a compressed log is read: the
  # package's dependencies must bring them.
  gzip -c "$src/samples/forum.log" > "$root/tmp/run/samples/forum.log.gz"
  check "dovi-cli ranks the sample log gzipped" \
    in_root sh -c 'cd /tmp/run && dovi-cli samples/forum.log.gz report-gz.txt &&
      tail -n +2 report-gz.txt > body-gz && tail -n +2 report.txt > body && cmp body body-gz'

  section "the installed dovi under xvfb-run"
  in_root apt-get install -y -q --no-install-recommends xvfb xauth xdotool > "$root/tmp/tools.log" 2>&1 ||
    { cat "$root/tmp/tools.log"; echo "FAIL: installing xvfb"; exit 1; }
  # The window shows up under its title; with no window manager, Esc sent
  # to it through XTEST after giving it the focus closes it the way a user
  # does, and the program ends with status 0.
  cat > "$root/tmp/window.sh" <<'EOF'
XDG_RUNTIME_DIR=$(mktemp -d) dovi 2> /tmp/dovi.err &
pid=$!
if ! win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Dovi$' | head -n 1); then
  echo "no window appeared"
  kill "$pid"
  exit 1
fi
echo "window $win appeared: $(xdotool getwindowname "$win")"
timeout 10 xdotool windowfocus --sync "$win" key Escape
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the window did not close"
  kill "$pid"
  exit 1
fi
wait "$pid"
EOF
  check "dovi opens its window and closes on Esc" in_root xvfb-run -a sh /tmp/window.sh
  if [ -s "$root/tmp/dovi.err" ]; then
    echo "   (dovi wrote to standard error:)"
    sed 's/^/   /' "$root/tmp/dovi.err" | head -n 10
  fi

  find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$build/apt-cache/" {} +

  section "apt-get purge dovi"
  in_root apt-get purge -y -q dovi > "$root/tmp/purge.log" 2>&1 ||
    { cat "$root/tmp/purge.log"; echo "FAIL: apt-get purge"; exit 1; }
  check "dovi is no longer installed" sh -c "! chroot '$root' dpkg-query -W -f '\${Status}' dovi 2>/dev/null | grep -q installed"
  left=0
  while read -r path; do
    [ -e "$root$path" ] || [ -L "$root$path" ] || continue
    # A folder stays while other packages' files live in it, or while
    # another package owns it too (hicolor's size folders).
    if [ -d "$root$path" ] && [ ! -L "$root$path" ] &&
       { [ -n "$(ls -A "$root$path")" ] || chroot "$root" dpkg-query -S "$path" > /dev/null 2>&1; }; then
      continue
    fi
    echo "   left behind: $path"
    left=$((left + 1))
  done < "$root/tmp/dovi.files"
  check "no file of the package is left ($(wc -l < "$root/tmp/dovi.files") paths)" test "$left" -eq 0

  echo "== package check took $(( $(date +%s) - start ))s"
  echo "package: $passes passed, $fails failed"
  [ "$fails" -eq 0 ]
  exit
fi

start=$(date +%s)
if [ "$(id -u)" != 0 ]; then
  echo "check-package.sh needs root (debootstrap, chroot)" >&2
  exit 1
fi
./scripts/install-deps.sh
# Only this check needs them: the root's maker, and what CPack runs to
# find the programs and their libraries' packages.
missing=""
for p in debootstrap dpkg-dev file; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing" >&2
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >&2
fi

# The archive the machine's apt uses for bookworm, from one-line or
# deb822 sources.
mirror=${DOVI_DEBIAN_MIRROR:-$(
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed 's/\[[^]]*\]//' | awk '$1 == "deb" && $3 == "bookworm" { print $2 }'
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" } {
          uris = ""; suites = ""; types = ""
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/) uris = substr($i, 6)
            if ($i ~ /^Suites:/) suites = substr($i, 8) " "
            if ($i ~ /^Types:/) types = substr($i, 7) " "
          }
          if (types ~ /(^| )deb / && suites ~ /(^| )bookworm /) { split(uris, u, " "); print u[1] } }' "$f"
    done
  } | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}
version=$(sed -n 's/^project(Dovi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
echo "== package dovi $version, Debian mirror $mirror"

build=$src/build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DDOVI_BUILD_TESTS=OFF -DDOVI_BUILD_BENCH=OFF > /dev/null
rm -f "$build"/dovi_*.deb
jobs=$(nproc)
cmake --build "$build" -j"$(( jobs < 4 ? jobs : 4 ))" --target package > "$build/package.log" 2>&1 ||
  { cat "$build/package.log"; exit 1; }
deb=$(ls "$build"/dovi_"$version"_*.deb)
echo "   $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

work=$(mktemp -d /var/tmp/dovi-package.XXXXXX)
status=0
unshare --mount --propagation private bash "$self" --in-namespace "$work" "$deb" "$version" \
  "$mirror" "$build" "$start" || status=$?
# Nothing is mounted on it out here: only the empty mount point is left.
rmdir "$work"
exit "$status"
