#!/bin/sh
# Generated logs must read back with every poster and message the
# generator wrote, and with CR LF at every line end.
# Usage: smoke.sh DOVI-BENCH-LOG DOVI-CLI
set -eu
gen=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A small log, and one large enough to be read in parts where the machine
# has two processors or more.
for size in 0.25 12; do
  summary=$("$gen" --size-mib "$size" --posters 40 --seed 7 "$dir/log")
  messages=$(echo "$summary" | sed -n 's/.* \([0-9]*\) messages.*/\1/p')
  posters=$(echo "$summary" | sed -n 's/.* \([0-9]*\) posters.*/\1/p')

  lf=$(tr -cd '\n' <"$dir/log" | wc -c)
  crlf=$(grep -c "$(printf '\r')\$" "$dir/log")
  if [ "$lf" -ne "$crlf" ]; then
    echo "line ends: $lf LF, only $crlf of them after CR" >&2
    exit 1
  fi

  "$cli" "$dir/log" "$dir/report" 2>/dev/null
  # Totals line: posters, "total", messages, ...
  set -- $(tail -n 1 "$dir/report" | tr -d '\r')
  if [ "$1" != "$posters" ] || [ "$3" != "$messages" ]; then
    echo "$size MiB: generator: $posters posters, $messages messages; report totals: $*" >&2
    exit 1
  fi
  echo "ok: $size MiB, $posters posters, $messages messages"
done

# The other kinds of log the table times: each must read as what it is
# meant to be, or the table would time something else.
check() {
  summary=$("$gen" "$@" "$dir/log")
  messages=$(echo "$summary" | sed -n 's/.* \([0-9]*\) messages.*/\1/p')
  posters=$(echo "$summary" | sed -n 's/.* \([0-9]*\) posters.*/\1/p')
  "$cli" "$dir/log" "$dir/report" 2>/dev/null
  set -- $(tail -n 1 "$dir/report" | tr -d '\r')
  if [ "$1" != "$posters" ] || [ "$3" != "$messages" ]; then
    echo "$kind: generator: $posters posters, $messages messages; report totals: $*" >&2
    exit 1
  fi
}

kind=no-lf
check --kind no-lf --size-mib 0.25
if [ "$(tr -cd '\n\r' <"$dir/log" | wc -c)" -ne 0 ] || [ "$messages" -ne 1 ]; then
  echo "no-lf: line ends in the log, or not one message: $summary" >&2
  exit 1
fi
echo "ok: no-lf, $summary"

kind=long-lines
check --kind long-lines --line-kib 8 --size-mib 0.25 --seed 3
# Every line 8 KiB with its CR LF, and a message every four lines.
if [ "$(LC_ALL=C awk '{ print length($0) }' "$dir/log" | sort -u)" != 8191 ] ||
   [ "$(grep -c "$(printf '\r')\$" "$dir/log")" -ne $((messages * 4)) ]; then
  echo "long-lines: lines not all of 8 KiB, or not four to a message: $summary" >&2
  exit 1
fi
echo "ok: long-lines, $summary"

kind=headers
check --kind headers --size-mib 0.25 --posters 40
if [ "$(tr -cd '\n' <"$dir/log" | wc -c)" -ne "$messages" ]; then
  echo "headers: not one message a line: $summary" >&2
  exit 1
fi
echo "ok: headers, $summary"
