#!/usr/bin/env bash
# Peak memory (MB), time (s) and output (bytes in QelMeta) of QelHtml.exe converting one report
# file to every file type, run directly as the server runs it (CGI environment, no server), for
# one or more builds side by side: each type is run for every build in turn, so a busy machine
# weighs on all of them alike.
#
#   bench/web_request_peak.sh REPORT_FILE BUILD_DIR [BUILD_DIR...]
#
# e.g. bench/web_request_peak.sh hostile.qel ../base/build/release build/release
# Each conversion is bounded by the program's own processor-time bound (QEL_CPU_LIMIT_SECONDS,
# 60 s unless set). Nothing is contacted; the scratch folder goes at the end.
set -euo pipefail
[ $# -ge 2 ] || { sed -n 2,10p "$0"; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
report=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
work=$(mktemp -d /tmp/qel-peak-XXXXXX)
trap 'rm -rf "$work"' EXIT
i=0
builds=()
for build in "$@"; do
  i=$((i + 1))
  "$src/scripts/web-folder" "$(cd "$build" && pwd)" "$work/web$i" 0 >/dev/null
  builds+=("$build")
done
name=0000000000000000000000000000BE01.qel
printf '%-6s %-28s %10s %8s %14s  %s\n' type build peak_MB time_s output_bytes answer
for type in txt excel gif jpg bmp emp wmp pdf rtf html htmlexcel; do
  i=0
  for build in "${builds[@]}"; do
    i=$((i + 1))
    meta="$work/web$i/QelMeta"
    rm -f "$meta"/*
    cp "$report" "$meta/$name"
    stats=$(cd "$work/web$i" && env -i PATH="$PATH" TMPDIR="$work" REQUEST_METHOD=GET \
      QUERY_STRING="qel=$name&type=$type" SCRIPT_NAME=/QelHtml.exe \
      /usr/bin/time -f '%M %e' -o "$work/time" ./QelHtml.exe </dev/null >"$work/answer" 2>/dev/null; \
      cat "$work/time")
    peak_kb=${stats%% *}
    seconds=${stats##* }
    output=$(find "$meta" -type f ! -name "$name" -printf '%s\n' | awk '{s += $1} END {print s + 0}')
    answer=$(grep -a -o -m1 'Status: [0-9]*\|Location: [^ ]*\|Error Occures:[^<]*' "$work/answer" |
      head -n 1 | cut -c1-60)
    printf '%-6s %-28s %10.1f %8s %14s  %s\n' "$type" "$build" "$(echo "$peak_kb / 1024" | bc -l)" \
      "$seconds" "$output" "$answer"
  done
done
