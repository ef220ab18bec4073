#!/usr/bin/env bash
# The date-bearing tests with the clock set to the minutes that once broke them: just after midnight,
# across midnight, the 1st of a month, the year's end, both passes of the hour the autumn change repeats
# and the morning of the spring change; in Athens time and in UTC. Each program runs its date-bearing
# cases in a random order under libfaketime, whose offset every child program (peers, the application)
# inherits, so that the whole run shares one clock that runs on from the set moment.
#
#   tools/clock_runs.sh                  every program at every setting
#   tools/clock_runs.sh PROGRAM...       those programs alone (e.g. tools_year_data_tests)
#   tools/clock_runs.sh --list           the settings and programs, nothing run
#
# Each program runs once per setting, its date-bearing cases alone, the longest programs first (by the
# seconds their runs took last time in this build folder, else by how many cases their suites hold), so
# that no long run starts last and the runs end together. TAMEIO_BUILD_DIR (build/) holds the test programs;
# TAMEIO_CLOCK_JOBS runs that many at once (two per core: they mostly wait on peers and timers). A failed
# run's output is printed with its setting.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TAMEIO_BUILD_DIR:-$ROOT/build}"
JOBS="${TAMEIO_CLOCK_JOBS:-$(($(nproc) * 2))}"

# The multi-threaded variant: Qt and SQLite read the clock from several threads.
FAKETIME_LIB=""
for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1 /usr/lib/*/faketime/libfaketimeMT.so.1 \
         /usr/lib/faketime/libfaketimeMT.so.1; do
  if [ -f "$f" ]; then FAKETIME_LIB="$f"; break; fi
done

# Program and its date-bearing cases (a GoogleTest filter): those that seed moments from the clock, or read,
# compare or show dates, days, closings or day lists. A closing of an opening begun before midnight asks for its
# transactions' day, so every closing case bears on the date; an opening's amounts, a transfer's records, a
# signature's notes or a screen's fit do not.
PROGRAMS=(
  "host_core_tests DateTimeMethods.*"
  "host_db_tests SchemaUpgradeTest.AnUpgradeKeeps*:SchemaBackupNameTest.*:MapperTest.*:DatabaseValues.*"
  "host_ui_controls_tests FilterControlsTest.*"
  "tools_year_data_tests *"
  "retail_einvoicing_tests DemoDocumentsTest.*:EInvoicingTest.Packet*:EInvoicingTest.*Resend*"
  "retail_shopday_tests ClockBehindTest.*:ClockChangeHourTest.*"
  "retail_walk_tests MidnightWalk.*"
  "retail_shell_register_tests CashRegisterOpenTest.Closures*:CashRegisterCloseTest.*:RegisterContainerTest.ResumeFollows*:RegisterContainerTest.ResumeShowsOneDate*:RegisterContainerTest.WhatTheResumeCouldNotRead*:RegisterContainerTest.FailedUnlock*:RegisterContainerTest.AnUnsignedClosingFoundAfterARestart*:FinishedDaysAgo/*:CashierSignatureTest.DrawingSavesTheMarkWithItsImage-*Whole*:*Fit*"
  "retail_shell_startup_tests CashierStartupTest.StatesOfTheShift*:CashierStartupTest.AShiftBegunBeforeARestart*:CashierStartupTest.*ClockIsBehind*:ShiftTotalsTest.SumsReadOnlyTheOpening*:ShiftTotalsTest.AfterTheRegisterCloses*:ShiftTotalsTest.AnUnreadTotal*"
  "retail_goodsreceipt_ui_tests ReceiptNew.*Dates*:ReceiptNew.TheFadedNext*:ReceiptNew.TheCalendar*:ReceiptList*"
  "retail_sale_tests SaleTest.ADocument*:SaleTest.Cancelling*"
  "retail_sale_ui_tests SaleScreenTest.HeaderEditor*"
)

# The last Sunday of a month of the current year (the day Europe's clocks change).
last_sunday() {
  local last
  last="$(date -u -d "$(date -u +%Y)-$1-01 +1 month -1 day" +%F)"
  date -u -d "$last -$(date -u -d "$last" +%w) days" +%F
}

year="$(date -u +%Y)"
today="$(date -u +%F)"
first="$(date -u +%Y-%m-01)"
autumn="$(last_sunday 10)"
spring="$(last_sunday 03)"
# Name, zone, the moment (a local time of the zone, with its offset where a clock change makes it
# ambiguous).
SETTINGS=()
for zone in Europe/Athens UTC; do
  SETTINGS+=(
    "00:00:20|$zone|$today 00:00:20"
    "00:30|$zone|$today 00:30:00"
    "23:59:59-across-midnight|$zone|$today 23:59:59"
    "the-1st-of-a-month|$zone|$first 10:00:00"
    "31/12-23:59:59|$zone|$year-12-31 23:59:59"
  )
done
SETTINGS+=(
  "autumn-03:30-summer-time|Europe/Athens|$autumn 03:30:00 +0300"
  "autumn-03:30-winter-time|Europe/Athens|$autumn 03:30:00 +0200"
  "spring-06:30|Europe/Athens|$spring 06:30:00"
)

if [ $# -gt 0 ] && [ "$1" != "--list" ]; then
  chosen=()
  for p in "${PROGRAMS[@]}"; do
    for word in "$@"; do
      [ "${p%% *}" = "$word" ] && chosen+=("$p")
    done
  done
  [ ${#chosen[@]} -gt 0 ] || { echo "clock runs: none of $* is a program of the clock runs" >&2; exit 1; }
  PROGRAMS=("${chosen[@]}")
fi
if [ "${1:-}" = "--list" ]; then
  printf 'setting %s\n' "${SETTINGS[@]}"
  printf 'program %s\n' "${PROGRAMS[@]}"
  exit 0
fi
if [ -z "$FAKETIME_LIB" ]; then
  echo "clock runs: libfaketime is not installed (Debian package faketime)" >&2
  exit 1
fi
for p in "${PROGRAMS[@]}"; do
  [ -x "$BUILD/tests/${p%% *}" ] || { echo "clock runs: $BUILD/tests/${p%% *} is not built" >&2; exit 1; }
done

LOGS="$(mktemp -d)"
trap 'rm -rf "$LOGS"' EXIT
# The longest a program's run took at any setting, kept for the next run's order.
TIMES="$BUILD/clock-runs-seconds"

# The programs, longest first: by the seconds of the last clock runs here when every program has them, else by
# the cases their filters select.
timed=1
for p in "${PROGRAMS[@]}"; do
  awk -v p="${p%% *}" '$1 == p { found = 1 } END { exit !found }' "$TIMES" 2>/dev/null || timed=0
done
weigh() {
  local program="$1" filter="$2"
  if [ "$timed" = 1 ]; then
    awk -v p="$program" '$1 == p { print $2 }' "$TIMES" | tail -n 1
  else
    QT_QPA_PLATFORM=offscreen "$BUILD/tests/$program" --gtest_filter="$filter" --gtest_list_tests 2>/dev/null |
      grep -c '^  ' || true
  fi
}
ordered=()
while IFS= read -r line; do ordered+=("${line#* }"); done < <(
  for p in "${PROGRAMS[@]}"; do
    echo "$(weigh "${p%% *}" "${p#* }") $p"
  done | sort -s -n -r -k1,1)
PROGRAMS=("${ordered[@]}")

# One program at one setting. The offset is taken as it starts, so that it starts at the set moment.
run_one() {
  local name="$1" zone="$2" moment="$3" program="$4" filter="$5" log="$6"
  local at offset rc=0 began
  at="$(TZ="$zone" date -d "$moment" +%s)"
  began="$(date +%s)"
  offset=$((at - began))
  echo "== $program ($filter) at $moment, $zone ($name)" > "$log"
  TZ="$zone" FAKETIME="$(printf "%+ds" "$offset")" LD_PRELOAD="$FAKETIME_LIB" QT_QPA_PLATFORM=offscreen \
    "$BUILD/tests/$program" --gtest_filter="$filter" --gtest_shuffle --gtest_brief=1 >> "$log" 2>&1 || rc=$?
  echo "$rc" > "$log.rc"
  echo "$program $(($(date +%s) - began))" > "$log.seconds"
}

started=$(date +%s)
logs=()
for p in "${PROGRAMS[@]}"; do
  program="${p%% *}"
  filter="${p#* }"
  for s in "${SETTINGS[@]}"; do
    IFS='|' read -r name zone moment <<< "$s"
    log="$LOGS/${name//\//-}-${zone//\//-}-$program.log"
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
    run_one "$name" "$zone" "$moment" "$program" "$filter" "$log" &
    logs+=("$log")
  done
done
wait

# Each program's longest run, for the next order (programs not run this time keep their figure).
{
  awk -v keep="$(printf '%s\n' "${PROGRAMS[@]%% *}" | tr '\n' ' ')" \
    'BEGIN { n = split(keep, k, " "); for (i = 1; i <= n; i++) run[k[i]] = 1 } !($1 in run)' "$TIMES" 2>/dev/null
  cat "$LOGS"/*.seconds 2>/dev/null | sort -k1,1 -k2,2nr | awk '!seen[$1]++'
} > "$TIMES.new" && mv "$TIMES.new" "$TIMES"

failed=0
for log in "${logs[@]}"; do
  if [ "$(cat "$log.rc" 2>/dev/null)" != 0 ]; then
    failed=$((failed + 1))
    cat "$log"
  fi
done
echo "clock runs: ${#logs[@]} runs at ${#SETTINGS[@]} settings, $failed failed ($(($(date +%s) - started)) s)"
[ "$failed" -eq 0 ]
