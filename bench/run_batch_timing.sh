#!/usr/bin/env bash
# Times a whole unattended run of the real program: start, automatic logon, storing and
# running a script of N statements, closing. Prints the total and the share spent before
# the script's first statement ran (start-up, logon and storing the rows).
#
#   bench/run_batch_timing.sh [BUILD_DIR] [STATEMENTS]     defaults: build 1000
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
statements="${2:-1000}"
quvo_sql="$build/quvo_sql"
quvo_localdb="$build/quvo_localdb"
for binary in "$quvo_sql" "$quvo_localdb"; do
  [[ -x "$binary" ]] || { echo "missing $binary (build the project first)" >&2; exit 2; }
done
(( statements >= 3 )) || { echo "at least 3 statements" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUVO_SQL_HOME="$work/home"
export QUVO_LOCALDB_PASSWORD="Bench1pass"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$QUVO_SQL_HOME/localdb" "$work/scripts"
"$quvo_localdb" init "$QUVO_SQL_HOME/localdb/LOCAL" --demo > "$work/init.log"

# Time of day in seconds, as the server reports it and as this shell reads it.
stamp="to_char(systimestamp, 'HH24:MI:SS.FF3') t"
{
  printf 'create table zelk.bench_first as select %s from dual\r\n/\r\n' "$stamp"
  printf 'create table zelk.bench_rows (n number, txt varchar2(40))\r\n/\r\n'
  for (( i = 1; i <= statements - 3; i++ )); do
    printf "insert into zelk.bench_rows values (%d, 'row %d')\r\n/\r\n" "$i" "$i"
  done
  printf 'create table zelk.bench_last as select %s from dual\r\n/\r\n' "$stamp"
} > "$work/scripts/bench.sql"
printf 'CONNECT\r\nSCRIPT bench %s\r\n' "$work/scripts" > "$work/run.txt"

seconds() { awk -F: '{ printf "%.3f", $1 * 3600 + $2 * 60 + $3 }'; }
query() { printf '%s\n' "$1" | "$quvo_localdb" sql "$QUVO_SQL_HOME/localdb/LOCAL" ZELK | sed -n 2p; }

started="$(date +%H:%M:%S.%N | seconds)"
set +e
(cd "$work" && QUVO_SQL_TEST_DIALOGS=fail "$quvo_sql" @run.txt zelk "$QUVO_LOCALDB_PASSWORD" LOCAL \
   > "$work/run.log" 2>&1)
code=$?
set -e
ended="$(date +%H:%M:%S.%N | seconds)"
if (( code != 0 )); then
  echo "the run ended with exit code $code:" >&2
  cat "$work/run.log" >&2
  exit 1
fi

first="$(query 'select t from zelk.bench_first;' | seconds)"
last="$(query 'select t from zelk.bench_last;' | seconds)"
executed="$(query "select count(*) from quvo_util.quvo_exs where script_name = 'BENCH' and script_stat = 'X';")"

awk -v s="$started" -v f="$first" -v l="$last" -v e="$ended" -v n="$statements" -v x="$executed" 'BEGIN {
  total = e - s; before = f - s; running = l - f; after = e - l
  printf "statements executed      %d of %d\n", x, n
  printf "program start to exit    %.3f s\n", total
  printf "before first statement   %.3f s  (%.1f%%: start-up, logon, storing the rows)\n", before, 100 * before / total
  printf "running the statements   %.3f s  (%.2f ms a statement)\n", running, 1000 * running / (n - 1)
  printf "after the last statement %.3f s  (%.1f%%: the one-second close timers of the script window and the main window, closing)\n", after, 100 * after / total
  # The auto-start timer and the two close timers take one second each by design; what is
  # left besides running the statements is the fixed cost of the run (storing the rows included).
  printf "fixed cost beyond the three one-second timers %.3f s (goal: 0.30 or less)\n", total - running - 3
  if (x != n) exit 1
}'
