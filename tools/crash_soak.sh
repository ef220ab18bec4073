#!/bin/sh
# Long crash runs on temporary databases, killed with SIGKILL at random moments, again and again.
#
#   tools/crash_soak.sh [runs] [seconds] [seed]
#
# 1. A till finishing sales with payments: after every kill the database is intact, every payment row has
#    its finished receipt and the numbers are unique and rising (defaults: 300 runs, 900 s).
# 2. A shop day (split card and cash sales, cash sales, cash movements, the e-invoicing resend) with the
#    card terminal, the provider and the printer on loopback: after every kill every card approval is a row
#    of its sale once or waits with its parked sale, numbers have no repeats or gaps, every e-invoiced
#    document is authenticated or waits to be resent, every finished sale is paid exactly. It prints how
#    many kills it survived. The suite runs short versions of the first and the shop day without kills.
# 3. The card road (card_road_soak): card sales on a loopback terminal that answers after 0.2-1 s, killed
#    at random, mostly while the terminal works: after every kill every request the terminal received was
#    written down, one without an answer is reported on its sale's payment screen, and no approval is lost
#    or stands twice. It prints how many requests were in flight at a kill and what the cashier answered.
#    Run it alone with `tools/crash_soak.sh card [runs] [seconds] [seed]`.
set -eu
cd "$(dirname "$0")/.."
only=
if [ "${1:-}" = card ]; then only=card; shift; fi
runs=${1:-300}
seconds=${2:-900}
seed=${3:-$(date +%s)}
binaries="build/tests/retail_sale_tests build/tests/retail_shopday_tests"
[ "$only" = card ] && binaries=build/tests/retail_shopday_tests
for binary in $binaries; do
    [ -x "$binary" ] || { echo "build first: TAMEIO_JOBS=3 ./tameio build" >&2; exit 1; }
done
echo "crash soak: up to $runs kills in $seconds s per run, seed $seed"

card_road_soak() {
    TAMEIO_CARD_ROAD_KILLS=$runs TAMEIO_CARD_ROAD_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
        build/tests/retail_shopday_tests --gtest_filter='ShopDayTest.CardRoadKilledDuringTerminalExchangesLosesAndDoublesNothing'
}
card_road_soak
[ "$only" = card ] && exit 0
TAMEIO_CRASH_RUNS=$runs TAMEIO_CRASH_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
    build/tests/retail_sale_tests --gtest_filter='SaleTest.KilledWhileFinishingSalesLeavesNoPaymentWithoutItsDocument'
TAMEIO_SHOPDAY_KILLS=$runs TAMEIO_SHOPDAY_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
    exec build/tests/retail_shopday_tests --gtest_filter='ShopDayTest.LongShopDaySurvivesKillsAtRandomMoments'
