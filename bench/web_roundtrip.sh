#!/usr/bin/env bash
# Round trips through the web service under lighttpd on 127.0.0.1, in milliseconds per request
# (median of N) and requests per second with 8 clients; beside them, LibreOffice headless
# converting the RTF of the same report to PDF.
#
#   bench/web_roundtrip.sh [BUILD_DIR (build/release)] [N (200)] [REPORT_FILE]
#
# Measured: qelweb /form (process start and answer), qelweb /run (generation; reported as not
# measurable while the engine is missing), QelHtml.exe converting the report file to each built
# type (load, play, write, redirect). Every request is bounded by curl's --max-time and the loop
# by N; nothing but 127.0.0.1 is contacted.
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

median() { sort -n | awk '{v[NR]=$1} END {if (NR==0) print "n/a"; else printf "%.1f", (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ms() { curl -s --max-time 60 -o /dev/null -w '%{time_total}\n' "$@" | awk '{printf "%.3f\n", $1*1000}'; }
name() { printf '%032X.qel' "$1"; }

echo "web round trips, $n requests each, lighttpd on 127.0.0.1:$port, build $build"
printf '  %-28s %8s ms median\n' "qelweb /form" "$(for _ in $(seq "$n"); do ms "$url/qelweb/form"; done | median)"

answer=$(curl -s --max-time 60 -d rptType=qel "$url/qelweb/run")
if [ "${answer:0:13}" = "Error occured" ]; then
  printf '  %-28s %8s\n' "qelweb /run" "not measurable: the report engine is not built yet"
else
  printf '  %-28s %8s ms median\n' "qelweb /run" \
    "$(for _ in $(seq "$n"); do ms -d rptType=qel "$url/qelweb/run"; done | median)"
fi

for type in txt rtf excel pdf html gif jpg bmp emp wmp; do
  i=0
  times=$(for _ in $(seq "$n"); do
    i=$((i + 1)); f=$(name "$i"); cp "$report" "$work/web/QelMeta/$f"
    curl -s --max-time 60 -o /dev/null -w '%{http_code} %{time_total}\n' "$url/QelHtml.exe?qel=$f&type=$type"
  done)
  if echo "$times" | grep -qv '^302 '; then
    printf '  %-28s %8s\n' "QelHtml.exe type=$type" "not measurable: no redirect (writer missing?)"
    rm -f "$work"/web/QelMeta/*.qel
    continue
  fi
  printf '  %-28s %8s ms median\n' "QelHtml.exe type=$type" \
    "$(echo "$times" | awk '{printf "%.3f\n", $2*1000}' | median)"
done

# Throughput: 8 clients converting to text.
for i in $(seq 1000 $((1000 + n - 1))); do cp "$report" "$work/web/QelMeta/$(name "$i")"; done
start=$(date +%s.%N)
seq 1000 $((1000 + n - 1)) | xargs -P 8 -I{} sh -c \
  "curl -s --max-time 60 -o /dev/null \"$url/QelHtml.exe?qel=\$(printf '%032X.qel' {})&type=txt\""
end=$(date +%s.%N)
printf '  %-28s %8.1f requests/s\n' "8 clients, type=txt" "$(awk -v n="$n" -v a="$start" -v b="$end" 'BEGIN {print n / (b - a)}')"

# LibreOffice headless converting the RTF of the same report to PDF, once.
f=$(name 99999); cp "$report" "$work/web/QelMeta/$f"
rtf=$(curl -s --max-time 60 -o /dev/null -w '%{redirect_url}' "$url/QelHtml.exe?qel=$f&type=rtf")
if [ -n "$rtf" ] && command -v soffice >/dev/null; then
  curl -s --max-time 60 -o "$work/report.rtf" "$rtf"
  start=$(date +%s.%N)
  soffice --headless -env:UserInstallation="file://$work/lo" --convert-to pdf --outdir "$work" \
    "$work/report.rtf" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  printf '  %-28s %8.1f ms (one conversion, cold start)\n' "LibreOffice RTF -> PDF" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN {print (b - a) * 1000}')"
fi
