#!/bin/bash
# The Debian package as a newcomer makes and uses it, in two fresh Debian 12
# roots made with debootstrap (minbase):
#  1. the build root: the source tree copied in, then the README's two
#     commands and its package step run there exactly as the README writes
#     them, so every tool they need must come from the project's own
#     install script; lintian (Debian 12's) on the package made there, with
#     no error and no warning;
#  2. the install root: the package installed with apt, its files, its
#     version, the font it recommends (fontconfig must find a Japanese font
#     for :lang=ja), dovi-cli on the sample log, man dovi-cli rendered
#     without a warning and holding the aliases file's format, the desktop
#     entry and the metainfo validated as installed and the entry
#     registered for plain-text logs, the window under Xvfb with openbox
#     (screenshots in build-package/, closed with Esc), then the package
#     purged and none of its files left.
# Needs root and the Debian archive; takes about ten minutes.
# Knobs: DOVI_DEBIAN_MIRROR (default: the machine's own apt source for
# bookworm). The processors the script may use are those the roots' builds
# use (taskset -c 0-5 bash scripts/check-package.sh builds with six).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
self=$src/scripts/$(basename "$0")

# The part that runs in a mount namespace of its own: the roots live on a
# tmpfs there (dpkg's many fsyncs cost nothing, and the roots are gone with
# the namespace, whatever happens).
if [ "${1:-}" = --in-namespace ]; then
  work=$2 version=$3 mirror=$4 out=$5 start=$6
  begun=$(date +%s)
  section() { echo "== $* ($(( $(date +%s) - begun ))s)"; }
  mount -t tmpfs -o size=12g,mode=0755 dovi-package "$work"
  build_root=$work/build-root
  root=$work/install-root
  fails=0
  passes=0
  check() {  # description, then the command
    local what=$1
    shift
    if "$@"; then passes=$((passes + 1)); else echo "FAIL: $what"; fails=$((fails + 1)); fi
  }

  # Packages already downloaded, by this machine's apt or an earlier run of
  # this check, save the download: the roots' apt sees them through an
  # overlay (its own downloads go to the upper layer, kept for the next
  # run) and checks each against the package lists like any other.
  mkdir -p "$out/apt-cache" "$work/cache-upper" "$work/cache-work" "$work/cache"
  lower=$out/apt-cache
  [ -d /var/cache/apt/archives ] && lower=$lower:/var/cache/apt/archives
  if ! mount -t overlay dovi-apt-cache \
       -o "lowerdir=$lower,upperdir=$work/cache-upper,workdir=$work/cache-work" "$work/cache"; then
    echo "   (no overlay: every package is downloaded)"
  fi

  section "debootstrap --variant=minbase bookworm"
  if ! debootstrap --variant=minbase --cache-dir="$work/cache" bookworm "$work/base" \
       "$mirror" > "$work/debootstrap.log" 2>&1; then
    tail -n 30 "$work/debootstrap.log"
    echo "FAIL: debootstrap"
    exit 1
  fi
  # The archive's updates and security fixes, as a fresh installation has
  # them: the machine's own sources, where they name bookworm.
  if [ -z "${DOVI_DEBIAN_MIRROR:-}" ] &&
     grep -qs bookworm /etc/apt/sources.list /etc/apt/sources.list.d/*; then
    rm -f "$work/base/etc/apt/sources.list"
    cp -a /etc/apt/sources.list /etc/apt/sources.list.d "$work/base/etc/apt/" 2>/dev/null || true
  fi
  cp -a "$work/base" "$build_root"
  mv "$work/base" "$root"
  for r in "$build_root" "$root"; do
    cp /etc/resolv.conf "$r/etc/resolv.conf"
    mount -t proc proc "$r/proc"
    mount -t sysfs -o ro sysfs "$r/sys"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$r/dev/pts" 2>/dev/null || true
    mkdir -p "$r/dev/shm" && mount -t tmpfs -o mode=1777 shm "$r/dev/shm"
    mount --bind "$work/cache" "$r/var/cache/apt/archives"
  done
  # Whatever the test started in a root ends with it.
  stop_leftovers() {
    local p r
    for p in /proc/[0-9]*; do
      r=$(readlink "$p/root" 2>/dev/null) || continue
      [ "$r" = "$build_root" ] || [ "$r" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    return 0
  }
  trap stop_leftovers EXIT
  run_in() {  # root, then the command
    local r=$1
    shift
    chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
  }
  in_root() { run_in "$root" "$@"; }
  install_tools() {  # root, log name, packages
    local r=$1 log=$2
    shift 2
    run_in "$r" apt-get install -y -q --no-install-recommends "$@" > "$r/tmp/$log" 2>&1 ||
      { cat "$r/tmp/$log"; echo "FAIL: installing $*"; exit 1; }
  }

  # The README's first code block, as a newcomer copies it, and its package
  # step: both from the README itself, so that the check follows it.
  readme_commands=$(awk '/^```sh$/ { on = 1; next } on && /^```$/ { exit } on' "$src/README.md" |
    sed 's/[[:space:]]*#.*$//' | sed '/^$/d')
  package_step="cmake --build build --target package"
  if [ -z "$readme_commands" ]; then
    echo "FAIL: the README opens with no block of commands"
    exit 1
  fi
  if ! grep -q "^$package_step" "$src/README.md"; then
    echo "FAIL: the README does not give the package step '$package_step'"
    exit 1
  fi
  echo "   the README's commands: $(tr '\n' ';' <<< "$readme_commands") $package_step"

  section "the README's commands in the build root"
  mkdir "$build_root/src"
  # The tree as it is, untracked files too, without what git ignores (out
  # of a checkout: without the build folders).
  if git -C "$src" rev-parse --git-dir > /dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
      tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$build_root/src"
  else
    tar -C "$src" --exclude='./build*' -cf - . | tar -xf - -C "$build_root/src"
  fi
  : > "$out/build-root.log"
  installed() { chroot "$build_root" dpkg-query -W -f '${db:Status-Status}\n' | grep -c '^installed$'; }
  while read -r command; do
    took=$(date +%s)
    before=$(installed)
    if ! run_in "$build_root" timeout 3600 sh -c "cd /src && $command" < /dev/null >> "$out/build-root.log" 2>&1; then
      tail -n 60 "$out/build-root.log"
      echo "FAIL: '$command' in a fresh root (whole log: build-package/build-root.log)"
      exit 1
    fi
    echo "   $command: $(( $(date +%s) - took ))s, $(( $(installed) - before )) packages installed"
  done <<< "$readme_commands"$'\n'"$package_step"
  grep -E '^(Installing:|[0-9]+% tests passed|CPack: - package)' "$out/build-root.log" |
    cut -c 1-200 | sed 's/^/   /' || true
  deb=$(ls "$build_root"/src/build/dovi_"$version"_*.deb)
  name=$(basename "$deb")
  echo "   $name: Depends: $(dpkg-deb -f "$deb" Depends)"
  echo "   Recommends: $(dpkg-deb -f "$deb" Recommends)"
  cp "$deb" "$out/$name"

  section "lintian"
  install_tools "$build_root" lintian.log lintian
  run_in "$build_root" cp "/src/build/$name" "/tmp/$name"
  # As a user: lintian warns when it runs as root.
  lintian_status=0
  run_in "$build_root" chroot --userspec=65534:65534 / /usr/bin/env HOME=/tmp \
    lintian --pedantic -I -E "/tmp/$name" > "$out/lintian.txt" 2>&1 || lintian_status=$?
  sed 's/^/   /' "$out/lintian.txt"
  # Its status is 0 when it has read the package and found no error.
  check "lintian reads the package and finds no error (status $lintian_status)" test "$lintian_status" -eq 0
  check "lintian gives no error or warning" sh -c "! grep -qE '^(E|W): ' '$out/lintian.txt'"
  # Missing hardening is only an info to lintian, but the programs must have
  # it all.
  check "lintian finds all the hardening" sh -c "! grep -q ' hardening-' '$out/lintian.txt'"

  section "apt-get install ./$name in the install root"
  cp "$deb" "$root/tmp/$name"
  in_root apt-get update -qq
  in_root sh -c "cd /tmp && apt-get install -y -q ./$name" > "$root/tmp/install.log" 2>&1 ||
    { cat "$root/tmp/install.log"; echo "FAIL: apt-get install"; exit 1; }
  grep -E '^(Setting up dovi|[0-9]+ upgraded, [0-9]+ newly installed)' "$root/tmp/install.log" |
    sed 's/^/   /' || true

  in_root dpkg -L dovi > "$root/tmp/dovi.files"
  for path in /usr/bin/dovi /usr/bin/dovi-cli \
      /usr/share/man/man1/dovi-cli.1.gz /usr/share/man/man1/dovi.1.gz \
      /usr/share/bash-completion/completions/dovi-cli /usr/share/zsh/vendor-completions/_dovi-cli \
      /usr/share/applications/dovi.desktop /usr/share/metainfo/io.github.dovi.Dovi.metainfo.xml \
      /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128}/apps/dovi.png \
      /usr/share/icons/hicolor/scalable/apps/dovi.svg /usr/share/doc/dovi/dovi-help.html \
      /usr/share/doc/dovi/{copyright,changelog.gz,README.md.gz,examples/aliases.txt} \
      /usr/share/doc-base/dovi; do
    check "the package holds $path" grep -qx "$path" "$root/tmp/dovi.files"
  done
  # Every library the programs need came with the package's dependencies
  # (before anything else is installed for the test).
  check "no library missing" sh -c "! chroot '$root' ldd /usr/bin/dovi /usr/bin/dovi-cli | grep 'not found'"

  section "the version and the documents"
  check "dovi-cli --version says $version" \
    test "$(in_root dovi-cli --version)" = "dovi-cli $version"
  check "the package's version is $version" \
    test "$(in_root dpkg-query -W -f '${Version}' dovi)" = "$version"
  check "the changelog's latest entry is $version" sh -c \
    "gzip -dc '$root/usr/share/doc/dovi/changelog.gz' | head -n 1 | grep -q '^dovi ($version) '"
  for page in dovi-cli dovi; do
    check "$page(1) carries $version" sh -c \
      "gzip -dc '$root/usr/share/man/man1/$page.1.gz' | grep -q '^\.TH .* \"Dovi $version\"'"
  done
  check "the About box says $version" grep -aq "Dovi Version $version" "$root/usr/bin/dovi"
  check "the copyright file is machine-readable and names MIT" sh -c \
    "head -n 1 '$root/usr/share/doc/dovi/copyright' | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
     grep -q '^License: MIT$' '$root/usr/share/doc/dovi/copyright'"

  section "a Japanese font"
  # The font came with the package (it is recommended, and apt installs
  # what is recommended); fontconfig's tools come only now, to ask.
  install_tools "$root" fontconfig.log fontconfig
  in_root fc-list :lang=ja family > "$root/tmp/fonts-ja"
  sed 's/^/   :lang=ja: /' "$root/tmp/fonts-ja"
  check "fontconfig has a font for :lang=ja" test -s "$root/tmp/fonts-ja"
  matched=$(in_root fc-match -f '%{family[0]}' :lang=ja)
  echo "   fc-match :lang=ja: $matched"
  check "fontconfig matches :lang=ja with a Japanese font" grep -qxF "$matched" <(tr ',' '\n' < "$root/tmp/fonts-ja")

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
  check "dovi-cli takes the example aliases file" \
    in_root sh -c 'cd /tmp/run && dovi-cli --aliases /usr/share/doc/dovi/examples/aliases.txt samples/forum.log aliased.txt'

  section "man dovi-cli"
  install_tools "$root" man.log man-db
  in_root sh -c 'MANWIDTH=80 man --warnings dovi-cli' > "$root/tmp/man.txt" 2> "$root/tmp/man.err" || true
  check "man dovi-cli renders" test -s "$root/tmp/man.txt"
  check "man dovi-cli gives no warning" test ! -s "$root/tmp/man.err"
  sed 's/^/   man: /' "$root/tmp/man.err" | head -n 10
  check "man dovi-cli holds the aliases file's format" sh -c \
    "grep -q '^ALIASES FILE' '$root/tmp/man.txt' && grep -qE '^ +exclude id \.\.\.' '$root/tmp/man.txt'"

  section "the desktop entry and the metainfo"
  # desktop-file-utils, once installed, lists the entries by MIME type as a
  # desktop's file manager reads them.
  install_tools "$root" desktop.log desktop-file-utils appstream
  check "desktop-file-validate dovi.desktop" in_root desktop-file-validate /usr/share/applications/dovi.desktop
  in_root appstreamcli validate --no-net --pedantic /usr/share/metainfo/io.github.dovi.Dovi.metainfo.xml \
    > "$root/tmp/appstream.txt" 2>&1 || true
  sed 's/^/   /' "$root/tmp/appstream.txt"
  check "appstreamcli validates the metainfo" sh -c \
    "grep -q '^✔ Validation was successful' '$root/tmp/appstream.txt' && ! grep -qE '^(E|W): ' '$root/tmp/appstream.txt'"
  check "the window opens plain-text logs" sh -c \
    "grep -E '^text/(plain|x-log)=' '$root/usr/share/applications/mimeinfo.cache' | grep -c 'dovi.desktop' | grep -qx 2"

  section "the installed dovi under Xvfb with openbox"
  install_tools "$root" x.log xvfb xauth xdotool openbox netpbm
  # The window shows up under its title. Esc, sent through XTEST to the
  # focused window, closes it the way a user does, and the program ends
  # with status 0. Xvfb keeps its screen in a file, from which the
  # screenshots are made.
  cat > "$root/tmp/window.sh" <<'EOF'
set -u
mkdir -p /tmp/screen
Xvfb :7 -screen 0 900x560x24 -fbdir /tmp/screen -nocursor -nolisten tcp > /tmp/xvfb.log 2>&1 &
export DISPLAY=:7
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
openbox > /tmp/openbox.log 2>&1 &
sleep 1
# The screen cut down to the window on top, its frame included: the
# desktop around it is black.
shot() {
  sleep 1
  xwdtopnm /tmp/screen/Xvfb_screen0 2>/dev/null | pnmcrop -black 2>/dev/null | pnmtopng > "/tmp/$1.png"
}
XDG_RUNTIME_DIR=$(mktemp -d) dovi 2> /tmp/dovi.err &
pid=$!
if ! win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Dovi$' | head -n 1); then
  echo "no window appeared"
  kill "$pid"
  exit 1
fi
echo "window $win appeared: $(xdotool getwindowname "$win")"
timeout 10 xdotool windowactivate --sync "$win"
shot window
# The options dialog and the About box, on their access keys.
for dialog in o:options a:about; do
  timeout 10 xdotool key "alt+${dialog%%:*}"
  shot "${dialog#*:}"
  timeout 10 xdotool key Escape
  sleep 0.5
done
timeout 10 xdotool windowactivate --sync "$win" key Escape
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
  check "dovi opens its window and closes on Esc" in_root sh /tmp/window.sh
  for shot in window options about; do
    check "a screenshot of the $shot" test -s "$root/tmp/$shot.png"
    [ -s "$root/tmp/$shot.png" ] && cp "$root/tmp/$shot.png" "$out/$shot.png"
  done
  echo "   screenshots: build-package/window.png, options.png, about.png"
  if [ -s "$root/tmp/dovi.err" ]; then
    echo "   (dovi wrote to standard error:)"
    sed 's/^/   /' "$root/tmp/dovi.err" | head -n 10
  fi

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
  check "the window no longer opens plain-text logs" sh -c \
    "! grep -q 'dovi.desktop' '$root/usr/share/applications/mimeinfo.cache'"

  # What the roots downloaded waits for the next run.
  find "$work/cache-upper" -maxdepth 1 -name '*.deb' -exec cp -n -t "$out/apt-cache/" {} + 2>/dev/null || true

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
# Only the maker of the roots is needed out here: the package is built in
# the build root, with what the project's own scripts install there.
if ! dpkg-query -W -f='${Status}' debootstrap 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: debootstrap" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >&2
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

out=$src/build-package
mkdir -p "$out"
rm -f "$out"/dovi_*.deb "$out"/*.png
work=$(mktemp -d /var/tmp/dovi-package.XXXXXX)
status=0
unshare --mount --propagation private bash "$self" --in-namespace "$work" "$version" \
  "$mirror" "$out" "$start" || status=$?
# Nothing is mounted on it out here: only the empty mount point is left.
rmdir "$work"
exit "$status"
