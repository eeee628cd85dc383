#!/usr/bin/env bash
# The least memory bound (QEL_MEMORY_LIMIT_MB, MiB) under which the web programs still answer
# the sample report right, for one or more builds side by side: qelweb's /run (the report
# recorded), and QelHtml.exe converting that report to each type. Found by bisection to STEP MiB
# between LOW and HIGH; a bound answers right when the program answers as under the default
# bound (a redirect to its output, or the streamed spreadsheet) and writes the same output
# (the same number of files, each within 2% of its size: a page may show the time it was made). The programs run directly, as the server runs
# them (CGI environment, no server). Nothing is contacted; the scratch folder goes at the end.
#
#   bench/web_least_bound.sh [-t TYPES] [-s STEP] BUILD_DIR [BUILD_DIR...]
#
# TYPES: a space-separated list from "run txt excel gif jpg bmp emp wmp pdf rtf html htmlexcel"
# (all by default); STEP 0.1 by default. LOW 10 and HIGH 128 MiB.
set -euo pipefail
types="run txt excel gif jpg bmp emp wmp pdf rtf html htmlexcel"
step=0.1
while getopts t:s: opt; do
  case $opt in
    t) types=$OPTARG ;;
    s) step=$OPTARG ;;
    *) sed -n 2,13p "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n 2,13p "$0"; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/qel-least-XXXXXX)
trap 'rm -rf "$work"' EXIT
name=0000000000000000000000000000BE02.qel
post=rptType=qel

# run WEB BOUND TYPE: runs one request under BOUND (empty: the default) and prints what it
# answered: the answer's kind and the sizes of what it wrote, sorted.
run() {
  local web=$1 bound=$2 type=$3 env=(env -i PATH="$PATH" TMPDIR="$work/tmp")
  [ -z "$bound" ] || env+=(QEL_MEMORY_LIMIT_MB="$bound")
  find "$web/QelMeta" -mindepth 1 -delete
  if [ "$type" = run ]; then
    (cd "$web" && printf '%s' "$post" | "${env[@]}" REQUEST_METHOD=POST PATH_INFO=/run \
      GATEWAY_INTERFACE=CGI/1.1 CONTENT_TYPE=application/x-www-form-urlencoded \
      CONTENT_LENGTH=${#post} SCRIPT_NAME=/qelweb ./qelweb >"$work/answer" 2>/dev/null) || true
  else
    cp "$web/report" "$web/QelMeta/$name"
    (cd "$web" && "${env[@]}" REQUEST_METHOD=GET QUERY_STRING="qel=$name&type=$type" \
      SCRIPT_NAME=/QelHtml.exe ./QelHtml.exe </dev/null >"$work/answer" 2>/dev/null) || true
  fi
  if grep -aq '^Status: 302' "$work/answer"; then
    echo "302"
  elif grep -aqi '^Content-Type: application/vnd.ms-excel' "$work/answer"; then
    echo "excel"
    wc -c <"$work/answer"
  else
    echo "failed"
  fi
  find "$web/QelMeta" -type f ! -name "$name" -printf '%s\n' | sort -n
}

# same USUAL ANSWER: whether ANSWER (run's lines) is USUAL's: its kind, as many files, each
# size within 2%.
same() {
  local usual=($1) answer=($2) k
  [ ${#usual[@]} = ${#answer[@]} ] && [ "${usual[0]}" = "${answer[0]}" ] || return 1
  for ((k = 1; k < ${#usual[@]}; k++)); do
    [ $((${answer[k]} * 100 > ${usual[k]} * 98 && ${answer[k]} * 100 < ${usual[k]} * 102)) = 1 ] ||
      return 1
  done
}

mkdir -p "$work/tmp"
i=0
webs=()
for build in "$@"; do
  i=$((i + 1))
  web="$work/web$i"
  "$src/scripts/web-folder" "$(cd "$build" && pwd)" "$web" 0 >/dev/null
  # The sample report as /run records it, under the default bound.
  run "$web" "" run >/dev/null
  report=$(find "$web/QelMeta" -name '*.qel' | head -n 1)
  [ -n "$report" ] || { echo "$build: qelweb /run wrote no report" >&2; exit 1; }
  cp "$report" "$web/report"
  webs+=("$web")
done

printf '%-10s' type
for build in "$@"; do printf ' %28s' "$build"; done
printf '\n'
for type in $types; do
  printf '%-10s' "$type"
  for web in "${webs[@]}"; do
    usual=$(run "$web" "" "$type")
    low=10 high=128
    if ! same "$usual" "$(run "$web" "$high" "$type")"; then
      printf ' %28s' ">$high"
      continue
    fi
    while [ "$(echo "$high - $low > $step" | bc -l)" = 1 ]; do
      mid=$(echo "scale=2; x = ($low + $high) / 2; scale=1; x / 1" | bc -l)
      [ "$mid" != "$low" ] && [ "$mid" != "$high" ] || break
      if same "$usual" "$(run "$web" "$mid" "$type")"; then high=$mid; else low=$mid; fi
    done
    printf ' %28s' "$high"
  done
  printf '\n'
done
