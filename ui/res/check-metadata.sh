#!/bin/bash
# The desktop entry through desktop-file-validate and the AppStream
# metainfo through appstreamcli (offline); a warning fails as an error
# does. The metainfo must name the desktop entry and the icon it ships,
# have the version being built as its newest release, and show images of
# the source tree as its screenshots.
# Usage: check-metadata.sh RES-FOLDER
set -u
res=$1
fails=0
passes=0
run() {  # description, command...
  local what=$1 out status
  shift
  out=$("$@" 2>&1)
  status=$?
  # appstreamcli lists E: errors, W: warnings, I: infos and P: pedantic
  # notes; the last two are advice.
  if [ "$status" -ne 0 ] || grep -qE '^(E|W): |error|warning' <<< "$out"; then
    echo "FAIL: $what (exit $status)"
    echo "$out"
    fails=$((fails + 1))
  else
    passes=$((passes + 1))
  fi
}
run "desktop-file-validate dovi.desktop" desktop-file-validate "$res/dovi.desktop"
run "appstreamcli validate" appstreamcli validate --no-net "$res/io.github.dovi.Dovi.metainfo.xml"

metainfo=$res/io.github.dovi.Dovi.metainfo.xml
grep -q '<launchable type="desktop-id">dovi.desktop</launchable>' "$metainfo" &&
  passes=$((passes + 1)) || { echo "FAIL: the metainfo does not launch dovi.desktop"; fails=$((fails + 1)); }
icon=$(sed -n 's/^Icon=//p' "$res/dovi.desktop")
grep -q "<icon type=\"stock\">$icon</icon>" "$metainfo" && [ -f "$res/$icon.svg" ] &&
  passes=$((passes + 1)) || { echo "FAIL: icon '$icon' of the desktop entry is not the metainfo's or has no SVG"; fails=$((fails + 1)); }


# The newest release is the version being built, and every screenshot is an
# image of the source tree (the address's path after the branch).
src=$(cd "$res/../.." && pwd)
version=$(sed -n 's/^project(Dovi VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
newest=$(grep -o '<release version="[^"]*" date="[0-9-]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ -n "$version" ] && [ "$newest" = "$version" ] &&
  passes=$((passes + 1)) || { echo "FAIL: the metainfo's newest release is '$newest', the version $version"; fails=$((fails + 1)); }
shots=0
for url in $(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "$metainfo"); do
  shots=$((shots + 1))
  path=docs/${url#*/docs/}
  [ -f "$src/$path" ] && passes=$((passes + 1)) ||
    { echo "FAIL: screenshot $url is no image of the tree ($path)"; fails=$((fails + 1)); }
done
[ "$shots" -gt 0 ] && passes=$((passes + 1)) || { echo "FAIL: the metainfo has no screenshot"; fails=$((fails + 1)); }

echo "desktop metadata: $passes passed, $fails failed"
[ "$fails" -eq 0 ]
