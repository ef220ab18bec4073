#!/bin/sh
# Long crash run: a till finishing sales with payments is killed at random points, again and again, on a
# temporary database; after every kill the database must be intact, every payment row must have its
# finished receipt and the numbers must be unique and rising. The suite runs a short version of this.
#
#   tools/crash_soak.sh [runs] [seconds] [seed]      (defaults: 300 runs, 900 s, the date's seed)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-300}
seconds=${2:-900}
seed=${3:-$(date +%s)}
binary=build/tests/retail_sale_tests
[ -x "$binary" ] || { echo "build first: TAMEIO_JOBS=3 ./tameio build" >&2; exit 1; }
echo "crash soak: up to $runs kills in $seconds s, seed $seed"
TAMEIO_CRASH_RUNS=$runs TAMEIO_CRASH_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
    exec "$binary" --gtest_filter='SaleTest.KilledWhileFinishingSalesLeavesNoPaymentWithoutItsDocument'
