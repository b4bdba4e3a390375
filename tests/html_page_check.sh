#!/bin/bash
# The HTML export in a real browser: the sample's page must be valid HTML5
# with no reference outside itself, and load in headless Chromium at phone
# and desktop widths without a console message, a network request or a
# page wider than the screen. The checks are first shown to catch a page
# that does all of that wrong. The sample's headers are dated, so its page
# has the time views; so do its pages by week, in English, and of a log
# of fourteen months drawn by month, which are checked the same way. The
# pictures go to OUT (README: docs/page).
#   html_page_check.sh DOVI_CLI SOURCE_DIR OUT_DIR
# Exits 77 (skipped) when chromium or tidy is not installed.
set -u
CLI=$1
SRC=$2
OUT=$3
fails=0
passes=0
check() {  # description, status, expected status
  if [ "$2" = "$3" ]; then passes=$((passes + 1)); else
    echo "FAIL: $1 (status $2, expected $3)"; fails=$((fails + 1)); fi
}

BROWSER=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$BROWSER" ] || ! command -v tidy > /dev/null; then
  echo "SKIP: chromium or tidy not installed (scripts/install-deps.sh installs both)"
  exit 77
fi
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$OUT"
PAGE=$OUT/ranking.html
(cd "$SRC" && "$CLI" --compare samples/previous.txt samples/forum.log "$PAGE") 2> /dev/null
check "the sample's page is written" $? 0

# Valid HTML5, and nothing that could reach outside the file.
[ "$(head -n 1 "$PAGE" | tr -d '\r')" = "<!DOCTYPE html>" ]; check "HTML5 doctype" $? 0
tidy -q -e "$PAGE" > "$T/tidy.txt" 2>&1; check "tidy finds no error or warning" $? 0
[ -s "$T/tidy.txt" ] && cat "$T/tidy.txt"
# Also a page without posters, and one of every column.
: > "$T/empty.log"
"$CLI" "$T/empty.log" "$T/empty.html" 2> /dev/null
tidy -q -e "$T/empty.html" > "$T/tidy.txt" 2>&1; check "tidy on a page without posters" $? 0
[ -s "$T/tidy.txt" ] && cat "$T/tidy.txt"
set_all=()
for k in OutLast1 OutLast2 OutTimes1 OutTimes2 OutBytes1 OutBytes2 OutBytes3 OutLines1 \
         OutLines2 OutLines3 OutPer; do set_all+=(--set "$k=1"); done
(cd "$SRC" && "$CLI" "${set_all[@]}" --compare samples/previous.txt samples/forum.log "$T/all.html") 2> /dev/null
tidy -q -e "$T/all.html" > "$T/tidy.txt" 2>&1; check "tidy on a page of every column" $? 0
[ -s "$T/tidy.txt" ] && cat "$T/tidy.txt"
# Several logs, one of them standard input, and a title of the user's
# own with markup in it: the page names them in its title and heading,
# and its markup stays valid.
cp "$SRC/samples/forum.log" "$T/day01.log"
cp "$SRC/samples/forum.log" "$T/day03.log"
"$CLI" "$T/day01.log" - "$T/day03.log" "$T/logs.html" < "$SRC/samples/forum.log" 2> /dev/null
grep -qF '<h1>day01.log〜day03.log（3件） の発言ランキング <span class="span"><time datetime="1996-03-01">1996年3月1日</time>〜<time datetime="1996-03-28">3月28日</time></span></h1>' "$T/logs.html"
check "the heading names the first and last log and their count" $? 0
"$CLI" - "$T/stdin.html" < "$SRC/samples/forum.log" 2> /dev/null
grep -q '<title>標準入力 の発言ランキング' "$T/stdin.html"; check "standard input is named" $? 0
"$CLI" --title '<週報> & "第1週"' "$T/day01.log" "$T/titled.html" 2> /dev/null
grep -q '<title>&lt;週報&gt; &amp; &quot;第1週&quot;</title>' "$T/titled.html"
check "--title is the page's title, escaped" $? 0
tidy -q -e "$T/titled.html" > "$T/tidy.txt" 2>&1; check "tidy on a page with a title of its own" $? 0
[ -s "$T/tidy.txt" ] && cat "$T/tidy.txt"
# The pages of dated messages: each week ranked with its changes of rank;
# in English; and fourteen months of the sample's messages, one copy a
# month, whose timeline is drawn by month.
(cd "$SRC" && "$CLI" --by week --compare samples/previous.txt samples/forum.log "$T/week.html") 2> /dev/null
check "the page by week is written" $? 0
(cd "$SRC" && "$CLI" --lang en --by week --compare samples/previous.txt samples/forum.log \
   "$T/english.html") 2> /dev/null
check "the English page is written" $? 0
: > "$T/months.log"
for ym in 96/03 96/04 96/05 96/06 96/07 96/08 96/09 96/10 96/11 96/12 97/01 97/02 97/03 97/04; do
  # Without the byte 1A that ends the sample, which would end the log.
  tr -d '\032' < "$SRC/samples/forum.log" | iconv -f CP932 -t UTF-8 | sed "s#96/03/#$ym/#g" |
    iconv -f UTF-8 -t CP932 >> "$T/months.log"
done
"$CLI" --by month "$T/months.log" "$T/months.html" 2> /dev/null
check "the page of fourteen months is written" $? 0
[ "$(grep -c '<section class="period" data-period="1996-W' "$T/week.html")" = 5 ]
check "the page by week has a table for each of the five weeks" $? 0
grep -q '<html lang="en">' "$T/english.html" && grep -q '>When people wrote</h2>' "$T/english.html"
check "the English page says so and is in English" $? 0
grep -q '<figcaption>月別の発言数</figcaption>' "$T/months.html" &&
  [ "$(grep -c '<section class="period" data-period="' "$T/months.html")" = 14 ]
check "fourteen months are drawn by month, each ranked" $? 0
for page in week english months; do
  tidy -q -e "$T/$page.html" > "$T/tidy.txt" 2>&1; check "tidy on the page $page" $? 0
  [ -s "$T/tidy.txt" ] && cat "$T/tidy.txt"
done

grep -niE '://|src=|href=|url\(|@import|<script|<link|<iframe|<object|<embed|srcset|<img' \
  "$PAGE" "$T/week.html" "$T/english.html" "$T/months.html" > "$T/refs.txt"
check "no external reference" $? 1
[ -s "$T/refs.txt" ] && cat "$T/refs.txt"

# Loads `page` at WIDTHxHEIGHT into `png`, in the dark colour scheme when
# asked; leaves the browser's log in $T/log and its network log in
# $T/net.json.
render() {  # page, width, height, png[, dark]
  local profile
  profile=$(mktemp -d "$T/profile.XXXXXX")
  local args=(--headless --disable-gpu --no-first-run --disable-background-networking
              --disable-component-update --disable-sync --hide-scrollbars
              --user-data-dir="$profile" --enable-logging=stderr --v=0
              --log-net-log="$T/net.json"
              # Nothing resolves: no request this test provokes leaves the machine.
              --host-resolver-rules="MAP * ~NOTFOUND"
              --window-size="$2,$3" --screenshot="$4")
  # Chromium's sandbox refuses to run as root.
  if [ "$(id -u)" = 0 ]; then args+=(--no-sandbox); fi
  if [ "${5:-}" = dark ]; then args+=(--blink-settings=preferredColorScheme=0); fi
  rm -f "$4" "$T/net.json"
  timeout 120 "$BROWSER" "${args[@]}" "file://$1" > "$T/log" 2>&1
}
console_messages() { grep -c ':CONSOLE' "$T/log"; }
# Requests the page made: those of the page's own context (Chromium's own
# background requests, which nothing resolves here, have none) other than
# the file itself.
page_requests() {
  grep '"network_isolation_key":"file://' "$T/net.json" 2> /dev/null | grep -vc '"url":"file:'
}
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }

# The checks catch a page that writes to the console and loads an image
# from outside, and the page's own policy blocks such a load.
printf '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>x</title></head><body>
<img src="http://dovi-check.invalid/x.png" alt=""><script>console.error("dovi-check")</script>
</body></html>\n' > "$T/bad.html"
render "$T/bad.html" 400 300 "$T/bad.png"
[ "$(console_messages)" -ge 1 ]; check "the console check sees a console message" $? 0
[ "$(page_requests)" -ge 1 ]; check "the network check sees a request" $? 0
sed 's|<main>|<main><img src="http://dovi-check.invalid/x.png" alt="">|' "$PAGE" > "$T/blocked.html"
render "$T/blocked.html" 400 300 "$T/blocked.png"
grep -q 'Content Security Policy' "$T/log"; check "the page's policy blocks a load from outside" $? 0
[ "$(page_requests)" = 0 ]; check "a blocked load makes no request" $? 0

# The sample's page at a phone's and a desktop's width, the phone's in the
# dark scheme too; and the other pages of dated messages.
shot() {  # page, width, height, png[, dark]
  render "$@"
  local what
  what="$(basename "$1") at $2 px${5:+ ($5)}"
  check "renders $what" $? 0
  is_png "$4" && [ "$(wc -c < "$4")" -gt 20000 ]; check "a picture of $what" $? 0
  [ "$(console_messages)" = 0 ]; check "no console message: $what" $? 0
  grep ':CONSOLE' "$T/log"
  [ -s "$T/net.json" ]; check "a network log: $what" $? 0
  [ "$(page_requests)" = 0 ]; check "no network request: $what" $? 0
}
shot "$PAGE" 360 2150 "$OUT/ranking-360.png"
shot "$PAGE" 360 2150 "$OUT/ranking-360-dark.png" dark
shot "$PAGE" 1280 1500 "$OUT/ranking-1280.png"
for page in week english months; do
  shot "$T/$page.html" 360 2000 "$T/$page-360.png" dark
  shot "$T/$page.html" 1280 1500 "$T/$page-1280.png"
done

# No width from 320 px up makes the page wider than the screen. A copy
# without the policy measures itself with one line of script.
measure() {  # page, widths...
  local page=$1
  shift
  sed -e '/Content-Security-Policy/d' \
      -e 's|</body>|<script>console.log("dovi-width " + document.documentElement.scrollWidth + " " + innerWidth)</script></body>|' \
      "$page" > "$T/measure.html"
  for w in "$@"; do
    render "$T/measure.html" "$w" 800 "$T/measure.png"
    line=$(grep -o 'dovi-width [0-9]* [0-9]*' "$T/log" | head -n 1)
    [ -n "$line" ]; check "$(basename "$page") measured itself at $w px" $? 0
    read -r _ scroll inner <<< "$line"
    [ -n "$line" ] && [ "$scroll" -le "$inner" ]
    check "$(basename "$page"): no sideways scrolling at $w px ($line)" $? 0
  done
}
measure "$PAGE" 320 360 480 800 1280 1920
measure "$T/all.html" 320 900
for page in week english months; do measure "$T/$page.html" 320 360 1280; done

# And on paper.
profile=$(mktemp -d "$T/profile.XXXXXX")
args=(--headless --disable-gpu --no-first-run --disable-background-networking
      --disable-component-update --disable-sync --user-data-dir="$profile"
      --host-resolver-rules="MAP * ~NOTFOUND" --no-pdf-header-footer --print-to-pdf="$T/page.pdf")
if [ "$(id -u)" = 0 ]; then args+=(--no-sandbox); fi
timeout 120 "$BROWSER" "${args[@]}" "file://$PAGE" > "$T/log" 2>&1
[ "$(head -c 5 "$T/page.pdf" 2> /dev/null)" = "%PDF-" ]; check "prints to PDF" $? 0

echo "$passes passed, $fails failed"
[ "$fails" = 0 ]
