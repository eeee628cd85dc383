#!/usr/bin/env bash
# Peak memory (MB) and processor time (s) of converting report files to every file type through
# the library (the conversion module in a process of its own, as a program that links the
# writers runs it: none of the web programs' bounds), for one or more builds side by side: each
# report and type is run for every build in turn, so a busy machine weighs on all of them alike.
#
#   bench/library_convert_peak.sh BUILD_DIR [BUILD_DIR...] -- REPORT_FILE [REPORT_FILE...]
#
# e.g. bench/library_convert_peak.sh ../base/build/release build/release -- hostile.qel
# Needs the release build's bench/convert_cost. TYPES (space-separated) narrows the types.
set -euo pipefail
builds=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do builds+=("$1"); shift; done
[ $# -ge 2 ] && [ ${#builds[@]} -ge 1 ] || { sed -n 2,10p "$0"; exit 2; }
shift
types=${TYPES:-txt excel gif jpg bmp emp wmp pdf rtf html htmlexcel}
work=$(mktemp -d /tmp/qel-library-peak-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%-30s %-9s %-28s %9s %8s\n' report type build peak_MB cpu_s
for report in "$@"; do
  for type in $types; do
    for build in "${builds[@]}"; do
      /usr/bin/time -f '%M %U %S' -o "$work/time" "$build/bench/convert_cost" "$report" "$type" \
        >"$work/out" 2>&1 || true
      read -r kb user sys < <(tail -n 1 "$work/time")
      printf '%-30s %-9s %-28s %9.1f %8.2f\n' "$(basename "$report")" "$type" "$build" \
        "$(echo "$kb / 1024" | bc -l)" "$(echo "$user + $sys" | bc -l)"
    done
  done
done
