#!/usr/bin/env bash
# The sample report of the generation service in PDF: records the sample definition over a
# table of RECORDS rows (the sample table's rows repeated) through qelweb's /run, run as a CGI
# program without a server, then exports the report file with pdf_bench's BM_PdfSample plain and
# at each compression level: bytes written and pages per second (CPU time, one core).
#
#   bench/pdf_sample.sh [BUILD_DIR (build/release)] [RECORDS (3100)]
#
# Run it on a quiet machine, e.g. `nice -n 10 taskset -c 2 bench/pdf_sample.sh`.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build/release}" && pwd)
records=${2:-3100}
work=$(mktemp -d /tmp/qel-pdf-sample-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$src/scripts/web-folder" "$build" "$work/web" 18999 >/dev/null
db="$work/web/biolife.db"
sqlite3 "$db" "CREATE TABLE sample AS SELECT * FROM biolife; DELETE FROM biolife;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i * (SELECT count(*) FROM sample) < $records)
  INSERT INTO biolife SELECT s.* FROM n, sample s ORDER BY n.i, s.rowid LIMIT $records;
  DROP TABLE sample;"
post=rptType=qel
(cd "$work/web" && printf '%s' "$post" | REQUEST_METHOD=POST PATH_INFO=/run GATEWAY_INTERFACE=CGI/1.1 \
  CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=${#post} SCRIPT_NAME=/qelweb \
  ./qelweb >"$work/answer")
report=$(find "$work/web/QelMeta" -name '*.qel' | head -n 1)
if [ -z "$report" ]; then
  echo "qelweb wrote no report file:"; head -c 400 "$work/answer"; exit 1
fi
echo "sample report: $(sqlite3 "$db" 'SELECT count(*) FROM biolife') records, $(stat -c %s "$report") bytes"
QEL_PDF_SAMPLE=$report "$build/bench/pdf_bench" --benchmark_filter=BM_PdfSample \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
