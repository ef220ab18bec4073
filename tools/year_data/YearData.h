#pragma once

#include "core/Error.h"
#include "core/GlobalMethods.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

// A data folder of a busy shop over a stretch of days, for measuring what the cashier waits for on it.
// It starts as a new demo device starts (the demo packet and a week of demo sales, written by the sale
// object itself), then adds items and customers cloned from the demo's and copies the finished documents
// the demo wrote (their lines, payments, value and VAT analyses, e-invoicing traces, vouchers, relations
// and the register openings they belong to) onto every day of the stretch, today's opening still open
// with the demo cashier's shift on, through the record layer's
// own statements (log rows included), one transaction per day. Each day also gets a few gift cards sold
// and earlier ones used, and goods receipts with their lines and documents (YearDataShop).
struct YearDataOptions {
    QString folder;               // the data folder to fill; must hold no database yet
    int days = 365;               // register days, the last one today
    int documentsPerDay = 2743;   // finished documents per day, today included
    int items = 200000;
    int customers = 100000;
    // Today's documents, openings and goods lie before this moment (core/MadeUpMoments.h): a
    // folder made at night would otherwise hold documents ahead of the clock. Read once from the device's
    // clock, so that today is its day also when midnight passes meanwhile.
    QDateTime now = GlobalMethods::now();
    QDate today = now.date();
};

class YearData {
public:
    // Bumped whenever the rows made change, so that kept folders of an older generator are made again.
    static constexpr int Version = 10;

    // Fills the folder, inside an application object (goods receipts load on its event loop). `progress`
    // hears a line now and then. False and the error on failure.
    static bool generate(const YearDataOptions& options, Error* error = nullptr,
                         const std::function<void(const QString&)>& progress = {});

    // A kept folder of `days` days (documents, items and customers scaled to the days against a year),
    // made on first use below `$TAMEIO_BENCH_DATA_DIR` or the system's temporary folder and keyed by the
    // generator's version and today's date. Empty on failure.
    static QString keptFolder(int days, Error* error = nullptr);
    // The options `keptFolder` uses for `days`.
    static YearDataOptions scaledOptions(int days);
};
