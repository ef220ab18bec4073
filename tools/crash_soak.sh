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
set -eu
cd "$(dirname "$0")/.."
runs=${1:-300}
seconds=${2:-900}
seed=${3:-$(date +%s)}
for binary in build/tests/retail_sale_tests build/tests/retail_shopday_tests; do
    [ -x "$binary" ] || { echo "build first: TAMEIO_JOBS=3 ./tameio build" >&2; exit 1; }
done
echo "crash soak: up to $runs kills in $seconds s per run, seed $seed"
TAMEIO_CRASH_RUNS=$runs TAMEIO_CRASH_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
    build/tests/retail_sale_tests --gtest_filter='SaleTest.KilledWhileFinishingSalesLeavesNoPaymentWithoutItsDocument'
TAMEIO_SHOPDAY_KILLS=$runs TAMEIO_SHOPDAY_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
    exec build/tests/retail_shopday_tests --gtest_filter='ShopDayTest.LongShopDaySurvivesKillsAtRandomMoments'
