// Every record that carries a date, through the writer the till uses for it, at a night kiosk whose clock
// was set back 35 minutes after a receipt: with the clock right each is written; with the clock behind none
// is, in the guard's words, and neither the terminal nor the provider hears anything; once a manager has
// confirmed the clock each is written again. A closing or a cash movement dated before its register's
// opening is refused even then, and an unsent e-invoice waits for the clock before it is posted.
#include "ShopDayClockTest.h"

#include "core/GlobalMethods.h"
#include "db/DatabaseConnection.h"
#include "db/RefusedReads.h"
#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/PosTranMaster.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kBehindKey = QStringLiteral("alertMessageClockBehind");

class DatedRecordsTest : public ShopDayClockTest {
protected:
    void TearDown() override
    {
        RefusedReads::clear();
        ShopDayClockTest::TearDown();
    }

    static qint64 count(const QString& sql, const QVariantList& binds = {})
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
        return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
    }

    // The register opened at `opened`, and a cash receipt finished (sent, printed) at `receipt`.
    std::shared_ptr<SalesTransactionObject> openAndSell(const QDateTime& opened, const QDateTime& receipt)
    {
        Error error;
        clock = opened;
        if (!day.start(db.path(), true, &error) || !day.openRegister(100, &error)) {
            ADD_FAILURE() << error.errorMessage().toStdString() << error.detail().toStdString();
            return nullptr;
        }
        clock = receipt;
        auto sale = cashSale(&error);
        if (!sale || !day.finish(sale, &error)) {
            ADD_FAILURE() << error.errorMessage().toStdString() << error.detail().toStdString();
            return nullptr;
        }
        return sale;
    }

    std::shared_ptr<SalesTransactionObject> cashSale(Error* error)
    {
        auto sale = day.newSale(QStringLiteral("ALP"), {day.itemA}, error);
        return sale && day.pay(*sale, 12.40, error) ? sale : nullptr;
    }

    bool closeRegister(Error* error)
    {
        const auto opening = day.openingMap();
        const auto master = opening ? PosTranMaster::initWithMapAndPda(*opening, ShopDay::Pda).value() : nullptr;
        if (!master) {
            setError(error, Error::errorWithText(QStringLiteral("no open register")));
            return false;
        }
        master->preparePosTranMasterToClose();
        return master->save(error);
    }

    // A night kiosk: the register opened before midnight, the receipt after it.
    const QDateTime opened = QDateTime(QDate(2026, 12, 17), QTime(23, 31));
    const QDateTime receipt = QDateTime(QDate(2026, 12, 18), QTime(0, 31));
};

} // namespace

enum class DatedRecordsClock { Right, Behind, Confirmed };

class DatedRecordsByClock : public DatedRecordsTest, public ::testing::WithParamInterface<DatedRecordsClock> {};

TEST_P(DatedRecordsByClock, EveryDatedRecordWaitsForTheClockOrAManagerOnEveryRoad)
{
    using Clock = DatedRecordsClock;
    const Clock state = GetParam();
    {
        const auto first = openAndSell(opened, receipt);
        ASSERT_TRUE(first);
        clock = state == Clock::Right ? receipt.addSecs(10 * 60) : receipt.addSecs(-35 * 60);
        Error error;
        ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
        if (state == Clock::Confirmed)
            DocumentClock::confirmByManager(QStringLiteral("manager"));
        const int terminalBefore = day.terminal.connectionCount();
        const int postsBefore = day.provider.postCount();

        // Each record as its writer saves it, and how many of its rows there are.
        const struct {
            const char* name;
            std::function<bool(Error*)> write;
            QString rows;
        } records[] = {
            {"a cash sale: document, payment, e-invoicing trace",
             [&](Error* e) {
                 auto sale = cashSale(e);
                 return sale && day.finish(sale, e);
             },
             QStringLiteral("SELECT COUNT(*) FROM dt")},
            {"a card sale: the terminal's charge first",
             [&](Error* e) {
                 auto sale = day.newSale(QStringLiteral("ALP"), {day.itemA}, e);
                 return sale && day.charge(sale, 12.40, e) && day.pay(*sale, 0, e) && day.finish(sale, e);
             },
             QStringLiteral("SELECT COUNT(*) FROM ct WHERE payway = '02'")},
            {"a cancellation", [&](Error* e) { return day.cancel(first, e); },
             QStringLiteral("SELECT COUNT(*) FROM dt WHERE mapcancel IS NOT NULL")},
            {"a cash-in", [&](Error* e) { return day.movement(QStringLiteral("CIN"), 30, QString(), e); },
             QStringLiteral("SELECT COUNT(*) FROM ct WHERE payway_doctype = 'CIN'")},
            {"a shift",
             [&](Error* e) {
                 auto shift = Attendance::initWithDefaultValues();
                 shift->setIuser(QStringLiteral("cashier"));
                 shift->setStore(QStringLiteral("S01"));
                 return Attendance::insertAttendanceWithError(shift, e);
             },
             QStringLiteral("SELECT COUNT(*) FROM attendance")},
            {"a salesman's attendance",
             [&](Error* e) {
                 auto attendance = AttendanceSalesman::initWithDefaultValues();
                 attendance->setIuser(QStringLiteral("cashier"));
                 return attendance->save(e);
             },
             QStringLiteral("SELECT COUNT(*) FROM attendance_salesman")},
            {"a goods receipt", [&](Error* e) { return ReceiptTranMaster::initWithDefaultValues()->save(e); },
             QStringLiteral("SELECT COUNT(*) FROM receipt_tran_master")},
            {"the register's closing", [&](Error* e) { return closeRegister(e); },
             QStringLiteral("SELECT COUNT(*) FROM pos_tran_master WHERE finish IS NOT NULL")},
            {"the next opening", [&](Error* e) { return day.openRegister(50, e); },
             QStringLiteral("SELECT COUNT(*) FROM pos_tran_master")},
        };
        for (const auto& r : records) {
            SCOPED_TRACE(r.name);
            const qint64 before = count(r.rows);
            Error e;
            const bool written = r.write(&e);
            if (state == Clock::Behind) {
                EXPECT_FALSE(written);
                EXPECT_EQ(e.messageTranslationKey(), kBehindKey) << e.errorMessage().toStdString();
                EXPECT_TRUE(e.errorMessage().contains(receipt.toString(QStringLiteral("dd/MM/yyyy HH:mm"))))
                    << e.errorMessage().toStdString();
                EXPECT_EQ(count(r.rows), before);
            } else {
                EXPECT_TRUE(written) << e.errorMessage().toStdString() << " " << e.detail().toStdString();
                EXPECT_GT(count(r.rows), before);
            }
        }
        if (state == Clock::Behind) {
            EXPECT_EQ(day.terminal.connectionCount(), terminalBefore) << "the terminal was reached";
            EXPECT_EQ(day.provider.postCount(), postsBefore) << "the provider was reached";
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 0")), 1)
                << "the register is still open";
        } else {
            EXPECT_GT(day.terminal.connectionCount(), terminalBefore);
            EXPECT_GT(day.provider.postCount(), postsBefore);
        }
        EXPECT_EQ(day.brokenPromises().join(QStringLiteral("; ")).toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, DatedRecordsByClock,
                         ::testing::Values(DatedRecordsClock::Right, DatedRecordsClock::Behind,
                                           DatedRecordsClock::Confirmed),
                         [](const ::testing::TestParamInfo<DatedRecordsClock>& info) {
                             return info.param == DatedRecordsClock::Right    ? "ClockRight"
                                 : info.param == DatedRecordsClock::Behind ? "ClockBehind"
                                                                           : "ClockConfirmed";
                         });

// A record of each dated class is the newest of the device at T; the till restarts with its clock at T - 1 h
// (a slow clock after a reboot), its database as this build keeps it or as an earlier build left it. The
// next record of the same class is refused in the guard's words, which name T; a manager's Yes is asked, and
// after a second restart it still holds: the record is written.
TEST_F(DatedRecordsTest, TheNewestRecordOfEveryDatedClassIsKnownAfterARestartAndTheManagersYesWithIt)
{
    ASSERT_TRUE(openAndSell(opened.addSecs(-3600), opened));
    const auto shift = [](Error* e) {
        auto attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(QStringLiteral("cashier"));
        attendance->setStore(QStringLiteral("S01"));
        return Attendance::insertAttendanceWithError(attendance, e);
    };
    const auto salesmansAttendance = [](Error* e) {
        auto attendance = AttendanceSalesman::initWithDefaultValues();
        attendance->setIuser(QStringLiteral("cashier"));
        return attendance->save(e);
    };
    const struct {
        const char* name;
        std::function<bool(Error*)> write;
        std::function<bool(Error*)> next;
        QString rows;
    } classes[] = {
        {"a cash-in", [&](Error* e) { return day.movement(QStringLiteral("CIN"), 30, QString(), e); },
         [&](Error* e) { return day.movement(QStringLiteral("CIN"), 20, QString(), e); },
         QStringLiteral("SELECT COUNT(*) FROM ct WHERE payway_doctype = 'CIN'")},
        {"a shift", shift, shift, QStringLiteral("SELECT COUNT(*) FROM attendance")},
        {"a salesman's attendance", salesmansAttendance, salesmansAttendance,
         QStringLiteral("SELECT COUNT(*) FROM attendance_salesman")},
        {"a goods receipt", [](Error* e) { return ReceiptTranMaster::initWithDefaultValues()->save(e); },
         [](Error* e) { return ReceiptTranMaster::initWithDefaultValues()->save(e); },
         QStringLiteral("SELECT COUNT(*) FROM receipt_tran_master")},
        {"a sale",
         [&](Error* e) {
             auto sale = cashSale(e);
             return sale && day.finish(sale, e);
         },
         [&](Error* e) {
             auto sale = cashSale(e);
             return sale && day.finish(sale, e);
         },
         QStringLiteral("SELECT COUNT(*) FROM dt")},
        // Last: the register stays open for the others.
        {"the register's closing, then its next opening", [&](Error* e) { return closeRegister(e); },
         [&](Error* e) { return day.openRegister(50, e); }, QStringLiteral("SELECT COUNT(*) FROM pos_tran_master")},
    };
    QDateTime at = opened;
    for (const bool earlierBuild : {false, true}) {
        for (const auto& c : classes) {
            SCOPED_TRACE(std::string(c.name) + (earlierBuild ? ", a database of an earlier build" : ""));
            at = at.addSecs(3 * 3600);
            clock = at;
            Error error;
            ASSERT_TRUE(c.write(&error)) << error.errorMessage().toStdString() << error.detail().toStdString();
            if (earlierBuild)
                db.exec(QStringLiteral("DELETE FROM clock_newest_record"));

            clock = at.addSecs(-3600);
            ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
            EXPECT_TRUE(DocumentClock::isNumberingHeld());
            const qint64 before = count(c.rows);
            error = Error();
            EXPECT_FALSE(c.next(&error));
            EXPECT_EQ(error.messageTranslationKey(), kBehindKey) << error.errorMessage().toStdString();
            EXPECT_TRUE(error.errorMessage().contains(at.toString(QStringLiteral("dd/MM/yyyy HH:mm"))))
                << "the newest moment named: " << error.errorMessage().toStdString();
            EXPECT_EQ(count(c.rows), before);

            DocumentClock::confirmByManager(QStringLiteral("manager"));
            clock = at.addSecs(-3600 + 60);
            ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
            EXPECT_FALSE(DocumentClock::isNumberingHeld()) << "the manager's Yes was lost at the restart";
            error = Error();
            EXPECT_TRUE(c.next(&error)) << error.errorMessage().toStdString() << error.detail().toStdString();
            EXPECT_EQ(count(c.rows), before + 1);
        }
    }
}

// The register opened at 00:31, the clock then set back to 00:01 and confirmed by a manager: a sale goes on,
// but the closing and a cash-in would be dated before the opening they belong to, and are refused in words
// naming both moments; SQLite itself keeps a closing from being dated before its opening.
TEST_F(DatedRecordsTest, AClosingOrACashInDatedBeforeItsOpeningIsRefusedEvenWithTheClockConfirmed)
{
    ASSERT_TRUE(openAndSell(receipt, receipt.addSecs(60)));
    clock = receipt.addSecs(-30 * 60);
    Error error;
    ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
    DocumentClock::confirmByManager(QStringLiteral("manager"));
    const auto sale = cashSale(&error);
    ASSERT_TRUE(sale && day.finish(sale, &error)) << error.errorMessage().toStdString();

    const QString opening = receipt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const QString now = clock.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const qint64 cashIns = count(QStringLiteral("SELECT COUNT(*) FROM ct WHERE payway_doctype = 'CIN'"));
    error = Error();
    EXPECT_FALSE(day.movement(QStringLiteral("CIN"), 30, QString(), &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageCashBeforeOpening"));
    EXPECT_TRUE(error.errorMessage().contains(opening) && error.errorMessage().contains(now))
        << error.errorMessage().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ct WHERE payway_doctype = 'CIN'")), cashIns);

    error = Error();
    EXPECT_FALSE(closeRegister(&error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageClosingBeforeOpening"));
    EXPECT_TRUE(error.errorMessage().contains(opening) && error.errorMessage().contains(now))
        << error.errorMessage().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pos_tran_master WHERE finish IS NOT NULL")), 0);

    // Past the writer: the database refuses the closing too.
    error = Error();
    EXPECT_LT(DatabaseConnection::forCurrentThread().execute(
                  QStringLiteral("UPDATE pos_tran_master SET finish = ?, closed = 1"),
                  {receipt.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))}, &error),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pos_tran_master WHERE finish IS NOT NULL")), 0);

    // Once the clock has passed the opening, the register closes.
    clock = receipt.addSecs(5 * 60);
    error = Error();
    EXPECT_TRUE(closeRegister(&error)) << error.errorMessage().toStdString();
}

// Two receipts finished while the provider was down stay unsent, at 00:31 and 00:51; the till starts with
// the clock 35 minutes behind the first. The resend waits (the start counts both among the waiting); once the
// clock passes the first, the first alone is posted; the second waits until a manager confirms the clock.
// Each is posted once.
TEST_F(DatedRecordsTest, AnUnsentEInvoiceWaitsForTheClockBeforeTheResendPostsIt)
{
    clock = opened;
    Error error;
    ASSERT_TRUE(day.start(db.path(), true, &error) && day.openRegister(100, &error)) << error.detail().toStdString();
    day.provider.setMode(FakeEInvoicingProvider::Mode::HttpBadGateway);
    for (const QDateTime& at : {receipt, receipt.addSecs(20 * 60)}) {
        clock = at;
        const auto sale = cashSale(&error);
        ASSERT_TRUE(sale && day.finish(sale, &error)) << error.errorMessage().toStdString();
    }
    const QString unsent = QStringLiteral("SELECT COUNT(*) FROM mydata_document_trace WHERE status <> 1");
    ASSERT_EQ(count(unsent), 2);
    day.provider.setMode(FakeEInvoicingProvider::Mode::Accept);
    const int posts = day.provider.postCount();

    clock = receipt.addSecs(-35 * 60);
    ASSERT_TRUE(day.restart(&error)) << error.detail().toStdString();
    const Fetched<int> waiting = DocumentClock::fetchWaitingReports();
    ASSERT_FALSE(waiting.failed());
    EXPECT_EQ(waiting.value(), 2) << "the start does not say that the e-invoices wait";
    day.resendPacket();
    EXPECT_EQ(day.provider.postCount(), posts) << "posted dated before its document";
    EXPECT_EQ(count(unsent), 2);

    clock = receipt.addSecs(60);
    day.resendPacket();
    EXPECT_EQ(day.provider.postCount(), posts + 1) << "the receipt the clock passed was not posted alone";
    EXPECT_EQ(count(unsent), 1);

    DocumentClock::confirmByManager(QStringLiteral("manager"));
    day.resendPacket();
    day.resendPacket();
    EXPECT_EQ(day.provider.postCount(), posts + 2);
    EXPECT_EQ(count(unsent), 0);
}

// The guard's own read of the newest record fails: that is no "nothing there". Every dated record is refused
// with the read's failure, each asking again, until a read succeeds.
TEST_F(DatedRecordsTest, AFailedReadOfTheNewestRecordHoldsEveryDatedRecord)
{
    ASSERT_TRUE(openAndSell(opened, receipt));
    clock = receipt.addSecs(60);
    const QString cashIns = QStringLiteral("SELECT COUNT(*) FROM ct WHERE payway_doctype = 'CIN'");
    const qint64 before = count(cashIns);

    RefusedReads::refuse(QStringLiteral("ORDER BY dt.curdate DESC LIMIT 1"), -1);
    Error error;
    EXPECT_FALSE(DocumentClock::readNewestDocumentWithError(&error));
    EXPECT_FALSE(error.isNull());
    error = Error();
    EXPECT_FALSE(day.movement(QStringLiteral("CIN"), 30, QString(), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_NE(error.messageTranslationKey(), kBehindKey);
    EXPECT_FALSE(DocumentClock::mayReportDocument(std::nullopt, ShopDay::Pda));
    EXPECT_EQ(count(cashIns), before);
    EXPECT_GE(RefusedReads::refusedCount(), 2) << "the guard did not read again";

    RefusedReads::clear();
    error = Error();
    EXPECT_TRUE(day.movement(QStringLiteral("CIN"), 30, QString(), &error)) << error.errorMessage().toStdString();
    EXPECT_EQ(count(cashIns), before + 1);
}
