#!/usr/bin/env bash
# Round trips through the web service under lighttpd on 127.0.0.1, in milliseconds per request
# (median of N) and requests per second with 8 clients; beside them, LibreOffice headless
# converting the RTF of the same report to PDF.
#
#   bench/web_roundtrip.sh [BUILD_DIR (build/release)] [N (200)] [REPORT_FILE]
#
# Run it on a quiet machine, e.g. `nice -n 10 taskset -c 2-5 bench/web_roundtrip.sh`.
# Measured, each request bounded by curl's --max-time and the loops by N:
#   - qelweb /form: process start and a fixed answer (the floor of every CGI request);
#   - the round trip: POST rptType=pdf to qelweb /run (the sample report recorded into QelMeta),
#     its redirect to QelHtml.exe (the report file converted to PDF), its redirect to the PDF,
#     the PDF fetched; median, and requests/s with 8 clients. Not measurable while the report
#     engine is not linked into qelweb (then REPORT_FILE stands in for the generated report);
#   - QelHtml.exe converting REPORT_FILE (or a generated report) to each type: load, play, write,
#     redirect; and requests/s with 8 clients converting to PDF;
#   - CPU milliseconds of QelHtml.exe run directly (no server): process start, text, PDF;
#   - LibreOffice converting the RTF of the same report to PDF: the median of 3 starts.
# Nothing but 127.0.0.1 is contacted.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build/release}" && pwd)
n=${2:-200}
report=${3:-$src/report/format/tests/corpus/play/recorded-two-pages}
work=$(mktemp -d /tmp/qel-web-bench-XXXXXX)
port=$("$src/scripts/free-port" 18080)
conf=$("$src/scripts/web-folder" "$build" "$work/web" "$port")
lighttpd -D -f "$conf" & server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/qelweb/form" && break; sleep 0.1; done
url="http://127.0.0.1:$port"
meta="$work/web/QelMeta"

median() { sort -n | awk '{v[NR]=$1} END {if (NR==0) print "n/a"; else printf "%.1f", (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ms() { curl -s --max-time 60 -o /dev/null -w '%{time_total}\n' "$@" | awk '{printf "%.3f\n", $1*1000}'; }
name() { printf '%032X.qel' "$1"; }
since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN {print b - a}'; }
clear_meta() { find "$meta" -maxdepth 1 -type f -delete; }

echo "web round trips, $n requests each, lighttpd on 127.0.0.1:$port, build $build"
echo "  load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for prog in qelweb QelHtml.exe QelPack.dll; do
  heavy=$(ldd "$work/web/$prog" | grep -oE 'lib(cups|X11|xcb)[^ ]*' | tr '\n' ' ' || true)
  printf '  %-34s %8s shared objects (%s)\n' "$prog needs" "$(ldd "$work/web/$prog" | wc -l)" \
    "${heavy:-no CUPS, no X11}"
done
printf '  %-34s %8s ms median\n' "qelweb /form" "$(for _ in $(seq "$n"); do ms "$url/qelweb/form"; done | median)"

# The generate-and-convert round trip, when qelweb has the engine.
answer=$(curl -s --max-time 60 -o /dev/null -w '%{http_code}' -d rptType=qel "$url/qelweb/run")
engine=no
if [ "$answer" = 302 ]; then
  engine=yes
  trip() { curl -s -L --max-time 60 -o /dev/null -w '%{http_code} %{num_redirects} %{time_total}\n' \
             -d rptType=pdf "$url/qelweb/run"; }
  times=$(for _ in $(seq "$n"); do trip; done)
  if echo "$times" | grep -qv '^200 2 '; then
    echo "  round trip: some requests did not end on the PDF:"; echo "$times" | grep -v '^200 2 ' | head -3
  fi
  printf '  %-34s %8s ms median\n' "round trip /run -> PDF" \
    "$(echo "$times" | awk '{printf "%.3f\n", $3*1000}' | median)"
  printf '  %-34s %8s ms median\n' "qelweb /run (qel, no conversion)" \
    "$(for _ in $(seq "$n"); do ms -d rptType=qel "$url/qelweb/run"; done | median)"
  clear_meta
  start=$(date +%s.%N)
  seq "$n" | xargs -P 8 -I{} curl -s -L --max-time 60 -o /dev/null -d rptType=pdf "$url/qelweb/run"
  printf '  %-34s %8.1f requests/s\n' "8 clients, round trip -> PDF" "$(awk -v n="$n" -v t="$(since "$start")" 'BEGIN {print n / t}')"
  clear_meta
  # The generated report stands for REPORT_FILE from here on.
  location=$(curl -s --max-time 60 -o /dev/null -w '%{redirect_url}' -d rptType=qel "$url/qelweb/run")
  cp "$meta/${location##*=}" "$work/sample.qel"
  report="$work/sample.qel"
else
  printf '  %-34s %8s\n' "round trip /run -> PDF" "not measurable: the report engine is not built yet"
fi
echo "  report converted: $report ($(stat -c %s "$report") bytes)"

for type in txt rtf excel pdf html htmlexcel gif jpg bmp emp wmp; do
  i=0
  times=$(for _ in $(seq "$n"); do
    i=$((i + 1)); f=$(name "$i"); cp "$report" "$meta/$f"
    curl -s --max-time 60 -o /dev/null -w '%{http_code} %{time_total}\n' "$url/QelHtml.exe?qel=$f&type=$type"
  done)
  clear_meta
  if echo "$times" | grep -qv '^30[2] \|^200 '; then
    printf '  %-34s %8s\n' "QelHtml.exe type=$type" "not measurable: an answer was neither result nor redirect"
    continue
  fi
  printf '  %-34s %8s ms median\n' "QelHtml.exe type=$type" \
    "$(echo "$times" | awk '{printf "%.3f\n", $2*1000}' | median)"
done

# Throughput: 8 clients converting to PDF.
for i in $(seq 1000 $((1000 + n - 1))); do cp "$report" "$meta/$(name "$i")"; done
start=$(date +%s.%N)
seq 1000 $((1000 + n - 1)) | xargs -P 8 -I{} sh -c \
  "curl -s --max-time 60 -o /dev/null \"$url/QelHtml.exe?qel=\$(printf '%032X.qel' {})&type=pdf\""
printf '  %-34s %8.1f requests/s\n' "8 clients, QelHtml.exe type=pdf" "$(awk -v n="$n" -v t="$(since "$start")" 'BEGIN {print n / t}')"
clear_meta

# Where the time of one request goes, without the server: CPU milliseconds (user + system,
# median of 20) of the programs run directly as CGI: the bare process start and answer of
# QelHtml.exe /help, and its conversions of the report to text and to PDF.
cpu() { /usr/bin/time -f '%U %S' env "$@" >/dev/null 2>"$work/cpu" || true; awk '{printf "%.1f\n", ($1 + $2) * 1000}' "$work/cpu"; }
if [ -x /usr/bin/time ]; then
  printf '  %-34s %8s ms CPU median\n' "QelHtml.exe /help (process start)" \
    "$(for _ in $(seq 20); do cpu REQUEST_METHOD=GET PATH_INFO=/help "$work/web/QelHtml.exe"; done | median)"
  for type in txt pdf; do
    printf '  %-34s %8s ms CPU median\n' "QelHtml.exe type=$type, direct" \
      "$(for _ in $(seq 20); do cp "$report" "$meta/$(name 5)"
           cpu REQUEST_METHOD=GET "QUERY_STRING=qel=$(name 5)&type=$type" "$work/web/QelHtml.exe"
         done | median)"
  done
  clear_meta
fi

# LibreOffice headless converting the RTF of the same report to PDF: median of 3 starts.
f=$(name 99999); cp "$report" "$meta/$f"
rtf=$(curl -s --max-time 60 -o /dev/null -w '%{redirect_url}' "$url/QelHtml.exe?qel=$f&type=rtf")
if [ -n "$rtf" ] && command -v soffice >/dev/null; then
  curl -s --max-time 60 -o "$work/report.rtf" "$rtf"
  lo=$(for _ in 1 2 3; do
    rm -f "$work/report.pdf"; start=$(date +%s.%N)
    timeout 300 soffice --headless -env:UserInstallation="file://$work/lo" --convert-to pdf \
      --outdir "$work" "$work/report.rtf" >/dev/null 2>&1 || true
    [ -s "$work/report.pdf" ] && awk -v t="$(since "$start")" 'BEGIN {printf "%.1f\n", t * 1000}'
  done | median)
  printf '  %-34s %8s ms median of 3\n' "LibreOffice RTF -> PDF" "$lo"
fi
echo "  (engine linked into qelweb: $engine; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
