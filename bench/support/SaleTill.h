/*
 * Builds a working till in one constructor: it points the process at a fresh database, fills in
 * the shop's rows and the items, applies a login and an open register, and then shows the sale
 * screen. The order matters, since the later steps name rows and codes that the earlier ones put
 * in place. The data directory variable and the static calls on the globals classes act outside
 * the object, so a second till alive at the same time would overwrite the first one's setup. The
 * destructor takes the screen and the applied state down before the database goes.
 */
#pragma once

#include "support/GuiTestApplication.h"
#include "support/SaleScreen.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "records/Attendance.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/transaction/ItemSearchCatalogue.h"

#include <QDateTime>
#include <QSqlQuery>

#include <memory>

// The item of a sale till's catalogue at `i`: its barcode.
inline QString saleTillBarcodeOf(int i)
{
    // Zero-padded to ten digits after the prefix, so 42 gives 520000000042, twelve characters, and
    // different indexes give different barcodes.
    return QStringLiteral("52%1").arg(i, 10, 10, QLatin1Char('0'));
}

// A till with its register open, a cashier logged in and the sale screen open as its tile opens it, on a
// database of its own with `items` items ("Είδος <i><descrSuffix>", barcode saleTillBarcodeOf(i)); with
// `indexed` the word index takes them all in before the screen opens.
struct SaleTill {
    // Declared first, so it is destroyed last, after the members below and the destructor's body.
    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;
    std::unique_ptr<SalesContainerViewController> screen;
    std::shared_ptr<Attendance> attendance;
    int linesOnScreen = 0;

    SaleTill(int items, const QString& descrSuffix, bool indexed)
    {
        GuiTestApplication::ensure();
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        SalesMenuListMethods::forgetCaches();
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
        globals = std::make_unique<GlobalsRetail>();
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
        db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Store', '00001', '')");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                "handwritten, mydata_cancel_doc_success) VALUES ('ALP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0, 0)");
        db.exec("INSERT INTO document_setup (store, doccode_sales) VALUES ('S1', 'ALP')");
        db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
        // The map 1000 and PDA1 are the key by which this row is looked up again below; change
        // them in both places.
        db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
                "VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, '2026-12-14 08:00:00.000', 1, 0)");
        db.exec("INSERT INTO iuser (code, descr, type, cashier) VALUES ('U1', 'Cashier', 2, 1)");
        db.exec("INSERT INTO attendance (map, pda, attid, type, store, iuser, start) VALUES (1, 'PDA1', 1, 2, 'S1', 'U1', ?)",
                {QDateTime::currentDateTime().addSecs(-3600)});
        auto& sql = DatabaseConnection::forCurrentThread().database();
        // One transaction for all the items; without it each insert would commit on its own.
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES (?, ?, ?, 1, ?)");
        for (int i = 0; i < items; ++i) {
            q.bindValue(0, QStringLiteral("I%1").arg(i));
            q.bindValue(1, QStringLiteral("Είδος %1%2").arg(i).arg(descrSuffix));
            q.bindValue(2, saleTillBarcodeOf(i));
            // Prices run from 0.5 in steps of 0.1 up to 100.1 at item 996, then start again at 0.5
            // with item 997.
            q.bindValue(3, 0.5 + (i % 997) / 10.0);
            q.exec();
        }
        sql.commit();
        if (indexed)
            ItemSearchCatalogue::indexAllQueued();
        // Built in memory, not read from the row above, so its user and store must repeat that
        // row's codes.
        attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(QStringLiteral("U1"));
        attendance->setStore(QStringLiteral("S1"));
        GlobalsDelegateObject::applyLoginAttendance(attendance, true);
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
        screen = std::make_unique<SalesContainerViewController>();
        openAsItsTileDoes(screen.get());
        GuiTestApplication::processEvents();
    }
    // Roughly the reverse of the construction: the screen goes while the globals object still
    // exists, and that object goes last of the four.
    ~SaleTill()
    {
        screen.reset();
        GlobalsRetail::applyPosTranMaster(nullptr);
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        globals.reset();
    }
};
