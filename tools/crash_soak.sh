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
# 3. The first start after an upgrade: a demo device of an earlier build (a schema fixture) is started with
#    the application, killed at a random moment of that start, and started again: the next start must bring
#    the database up to date and apply this version's demo packet (the manager's numbering right), with
#    every document and payment of the fixture kept. It prints where the kills fell (before the upgrade's
#    commit, between the upgrade and the packet, after both) and every run that did not recover.
# 4. The card road (card_road_soak): card sales on a loopback terminal that answers after 0.2-1 s, killed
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

# Kills the application during its first start on an upgraded data folder, $1 times, then checks each
# folder after one more start.
upgrade_kills() {
    [ -x build/tameio ] || { echo "build first: TAMEIO_JOBS=3 ./tameio build" >&2; exit 1; }
    TAMEIO_UPGRADE_KILLS=$1 TAMEIO_CRASH_SEED=$seed python3 - <<'PY'
import os, random, signal, sqlite3, subprocess, sys, tempfile, time

kills = int(os.environ["TAMEIO_UPGRADE_KILLS"])
rng = random.Random(int(os.environ["TAMEIO_CRASH_SEED"]))
fixture = "tests/host/db/fixtures/2026-12-14-c2c6f05.sql"
device = "PDA-2E7E68E8"
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAMEIO_NO_DEMO_PEERS="1", TAMEIO_NO_DEMO_DOCUMENTS="1")

def query(db, sql):
    try:
        return db.execute(sql).fetchall()
    except sqlite3.Error:
        return None

def state(path):
    db = sqlite3.connect(path)
    owed = query(db, "SELECT count(*) FROM owed_packet")
    right = query(db, "SELECT edit_document_sequence FROM iuser WHERE code = 'manager'")
    rows = (query(db, "SELECT count(*) FROM dt"), query(db, "SELECT count(*) FROM ct"))
    check = query(db, "PRAGMA integrity_check")
    db.close()
    return owed, right, rows, check

def start(folder):
    return subprocess.Popen(["build/tameio", "--windowed"], env=dict(env, TAMEIO_DATA_DIR=folder),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

phases = {"before the upgrade's commit": 0, "between the upgrade and the packet": 0, "after both": 0}
failures = []
with open(fixture) as f:
    dump = f.read()
for run in range(kills):
    with tempfile.TemporaryDirectory(prefix="tameio-upgrade-kill-") as folder:
        path = os.path.join(folder, "tameio.sqlite")
        db = sqlite3.connect(path)
        db.executescript(dump)
        db.close()
        with open(os.path.join(folder, "settings.ini"), "w") as f:
            f.write("[General]\nDeviceCode=%s\n" % device)
        app = start(folder)
        time.sleep(rng.uniform(0.0, 1.5))
        app.send_signal(signal.SIGKILL)
        app.wait()
        owed, right, _, _ = state(path)
        if owed is None:
            phases["before the upgrade's commit"] += 1
        elif owed and owed[0][0] > 0:
            phases["between the upgrade and the packet"] += 1
        else:
            phases["after both"] += 1
        app = start(folder)
        deadline = time.time() + 60
        recovered = False
        while time.time() < deadline and app.poll() is None:
            owed, right, rows, check = state(path)
            if owed == [(0,)] and right == [(1,)]:
                recovered = True
                break
            time.sleep(0.2)
        app.send_signal(signal.SIGKILL)
        app.wait()
        owed, right, rows, check = state(path)
        if not recovered or rows != ([(4,)], [(4,)]) or check != [("ok",)]:
            failures.append("run %d: owed %s, manager's right %s, documents and payments %s, integrity %s"
                            % (run + 1, owed, right, rows, check))
print("upgrade kills: %d first starts killed; where the kills fell: %s" %
      (kills, ", ".join("%s %d" % (k, v) for k, v in phases.items())))
if failures:
    print("upgrade kills: %d runs did not recover at the next start:" % len(failures))
    for f in failures:
        print("  " + f)
    sys.exit(1)
print("upgrade kills: every next start upgraded, applied the demo packet and kept every row")
PY
}

card_road_soak() {
    TAMEIO_CARD_ROAD_KILLS=$runs TAMEIO_CARD_ROAD_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
        build/tests/retail_shopday_tests --gtest_filter='ShopDayTest.CardRoadKilledDuringTerminalExchangesLosesAndDoublesNothing'
}
card_road_soak
[ "$only" = card ] && exit 0
TAMEIO_CRASH_RUNS=$runs TAMEIO_CRASH_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
    build/tests/retail_sale_tests --gtest_filter='SaleTest.KilledWhileFinishingSalesLeavesNoPaymentWithoutItsDocument'
upgrade_kills "$runs"
TAMEIO_SHOPDAY_KILLS=$runs TAMEIO_SHOPDAY_SECONDS=$seconds TAMEIO_CRASH_SEED=$seed QT_QPA_PLATFORM=offscreen \
    exec build/tests/retail_shopday_tests --gtest_filter='ShopDayTest.LongShopDaySurvivesKillsAtRandomMoments'
