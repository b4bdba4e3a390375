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
