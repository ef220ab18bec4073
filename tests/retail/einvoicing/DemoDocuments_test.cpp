#include "support/CoreTestApplication.h"
#include "support/TempDatabase.h"
#include "support/ZoneScope.h"

#include "app/AppDelegate.h"
#include "app/GlobalsDelegateObject.h"
#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "retail/demo/DemoDeliveryNotes.h"
#include "retail/demo/DemoDocuments.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/SynchroDB.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// A new demo device whose clock reads the evening of `day`, after the shop day, whatever the date and
// order the tests run in: what is dated after the week's commit (the cancellation) follows the week, and
// the clock check knows nothing of an earlier test's documents.
class DemoEvening {
public:
    explicit DemoEvening(const QDate& day)
    {
        DocumentClock::reset();
        const QDateTime evening(day, QTime(22, 0));
        QElapsedTimer running;
        running.start();
        GlobalMethods::setClock([evening, running] { return evening.addMSecs(running.elapsed()); });
    }
    ~DemoEvening()
    {
        GlobalMethods::setClock({});
        DocumentClock::reset();
    }
    DemoEvening(const DemoEvening&) = delete;
    DemoEvening& operator=(const DemoEvening&) = delete;
};

} // namespace

TEST(DemoDocumentsTest, FreshDemoDeviceGetsAWeekOfSalesWithThreeToResend)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    GlobalsRetail globals;
    GlobalsDelegateObject::installGlobalsDelegate(&globals);
    Globals::sharedSingletonInstance().setPda(QStringLiteral("PDA-DEMO"));
    Error error;
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(AppDelegate::DemoPacketPath, &error))
        << error.errorMessage().toStdString() << error.detail().toStdString();
    Globals::sharedSingletonInstance().setStoreCode(QString());

    const QDate today(2026, 12, 14);
    const DemoEvening evening(today);
    ASSERT_TRUE(DemoDocuments::makeDemoDocumentsWithError(&error, today))
        << error.errorMessage().toStdString() << " " << error.detail().toStdString();
    EXPECT_TRUE(Globals::sharedSingletonInstance().storeCode().isEmpty()) << "the session's globals come back";

    // A week of 8 sales a day per store, and today's history of the first store: an order and the invoice
    // made from it, a cancelled sale and its opposite document, a tourist's sale; a parked sale beside them.
    const int history = 5;
    // And in the first store, delivery notes of the last days waiting to be invoiced, without payments.
    const int notes = DemoDeliveryNotes::Count;
    EXPECT_EQ(db.scalar("select count(1) from dt where status = 1"), 2 * 7 * 8 + history + notes);
    EXPECT_EQ(db.scalar("select count(1) from dt where doccode = 'DAP' and store = 'S01' and customer in "
                        "('C0001', 'C0004') and date(curdate) between '2026-12-09' and '2026-12-13'"), notes);
    EXPECT_EQ(db.scalar("select count(distinct customer) from dt where doccode = 'DAP'"), 2);
    EXPECT_EQ(db.scalar("select count(distinct store) from dt"), 2);
    EXPECT_EQ(db.scalar("select count(1) from dt where cash_register <> 'CR1' or iuser <> 'cashier'"), 0);
    EXPECT_EQ(db.scalar("select count(1) from dt where date(curdate) = '2026-12-08'"), 16);
    EXPECT_EQ(db.scalar("select count(1) from dt d where d.doccode not in ('PAR', 'DAP') and not exists (select 1 from ct c "
                        "where c.map = d.map and c.pda = d.pda)"), 0);
    EXPECT_EQ(db.scalar("select count(1) from mydata_document_trace"), 2 * 7 * 8 + history - 1);
    EXPECT_EQ(db.scalar("select count(1) from mydata_document_trace where status = 1"), 2 * 7 * 8 - 4 + history - 1);
    EXPECT_EQ(db.scalar("select count(1) from dt where canceled = 1 and mapcancel > 0"), 1);
    // Each series numbers its documents in the order of their times, as a till does.
    EXPECT_EQ(db.scalar("select count(1) from dt a join dt b on b.store = a.store and b.doccode = a.doccode "
                        "and b.seq = a.seq and b.seq_nr > a.seq_nr where b.curdate < a.curdate"),
              0);
    EXPECT_EQ(db.scalar("select count(1) from dt_relative"), 1);
    EXPECT_EQ(db.scalar("select count(1) from dt where is_tourist = 1 and country = 'DE'"), 1);
    EXPECT_EQ(db.scalar("select count(1) from dt_temp"), 1);
    EXPECT_EQ(db.scalar("select count(1) from ct where payway_doctype in ('CIN', 'COUT', 'TRF')"), 3);
    EXPECT_EQ(db.scalar("select count(1) from mydata_document_trace where status = -2 and ifnull(send_data, '') = ''"), 1);
    // The demo service is not in debug mode: an authenticated trace keeps no JSON, as after a real answer.
    EXPECT_EQ(db.scalar("select count(1) from mydata_document_trace where status = 1 and (ifnull(send_data, '') <> '' "
                        "or ifnull(get_data, '') <> '')"),
              0);

    // The e-invoices name the company the receipts print: one VAT number on paper and to the platform.
    ASSERT_EQ(db.scalar("select count(distinct c.afm) from store s join company c on c.code = s.company"), 1);
    const Rows companies = DatabaseConnection::forCurrentThread().query(
        "select c.afm from store s join company c on c.code = s.company limit 1");
    ASSERT_EQ(companies.size(), 1);
    const QString printedVat = companies.first().value("afm").toString();
    ASSERT_FALSE(printedVat.isEmpty());
    QList<qint64> statuses;
    for (const auto& trace : MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value()) {
        statuses << trace->status().value_or(99);
        const QJsonObject doc = QJsonDocument::fromJson(trace->send_data().toUtf8()).object();
        EXPECT_EQ(doc.value("issuer").toObject().value("vat").toString(), "EL" + printedVat);
        EXPECT_TRUE(doc.value("dateIssued").toString().startsWith("2026-12-14T"));
    }
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (QList<qint64>{-1, -1, 0}));

    // Only once: a device that already holds documents gets none.
    ASSERT_TRUE(DemoDocuments::makeDemoDocumentsWithError(&error, today));
    EXPECT_EQ(db.scalar("select count(1) from dt"), 2 * 7 * 8 + history + notes);
    GlobalsDelegateObject::installGlobalsDelegate(nullptr);
}

// A demo device holds every kind of money row the till writes: sale payments, a cancelled sale's and its
// opposite's, the cash in, cash out and transfer of the day, the opening amounts. Starting again tidies
// none of them away.
TEST(DemoDocumentsTest, StartTidyingKeepsEveryRowOfADemoDevice)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    GlobalsRetail globals;
    GlobalsDelegateObject::installGlobalsDelegate(&globals);
    Globals::sharedSingletonInstance().setPda(QStringLiteral("PDA-DEMO"));
    Error error;
    ASSERT_TRUE(SynchroDB::applyInitialPacketFile(AppDelegate::DemoPacketPath, &error));
    Globals::sharedSingletonInstance().setStoreCode(QString());
    const DemoEvening evening(QDate(2026, 12, 14));
    ASSERT_TRUE(DemoDocuments::makeDemoDocumentsWithError(&error, QDate(2026, 12, 14)));
    ASSERT_EQ(db.scalar("select count(1) from ct where from_document = 0 and payway_doctype in ('CIN', 'COUT', 'TRF')"), 3);

    const auto snapshot = [&db] {
        return db.scalar("select count(1) from ct") * 1000000
            + db.scalar("select cast(round(sum(value * sign) * 100) as integer) from ct");
    };
    const qint64 before = snapshot();
    for (int start = 0; start < 2; ++start)
        ASSERT_TRUE(SalesTransactionObject::tidyUnfinishedPaymentRowsWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(db.scalar("select count(1) from ct_log where log_action = 'D'"), 0);
    GlobalsDelegateObject::installGlobalsDelegate(nullptr);
}

// A demo device may first start at any minute of the night, and on the mornings the clocks change: the
// week it gets is the same, every record a valid time of its day, with keys of their own, none ahead of the
// clock.
TEST(DemoDocumentsTest, AFirstStartAtAnyMinuteMakesTheSameWeek)
{
    CoreTestApplication::ensure();
    const QDate december(2026, 12, 17);
    const auto utcOn = [](int month, int day, int utcHour, int utcMinute) {
        return QDateTime(QDate(2026, month, day), QTime(utcHour, utcMinute), Qt::UTC);
    };
    const struct {
        const char* name;
        const char* zone; // the process's own when null
        QDateTime start;
    } cases[] = {
        {"20 s after midnight", nullptr, QDateTime(december, QTime(0, 0, 20))},
        {"59 s after midnight", nullptr, QDateTime(december, QTime(0, 0, 59))},
        {"half past midnight", nullptr, QDateTime(december, QTime(0, 30))},
        {"a minute to two", nullptr, QDateTime(december, QTime(1, 59))},
        {"noon", nullptr, QDateTime(december, QTime(12, 0))},
        // 29/03: 03:00 became 04:00. 25/10: 04:00 became 03:00, 03:30 came twice.
        {"spring change 04:10", "Europe/Athens", utcOn(3, 29, 1, 10)},
        {"spring change 06:30", "Europe/Athens", utcOn(3, 29, 3, 30)},
        {"spring change 08:30", "Europe/Athens", utcOn(3, 29, 5, 30)},
        {"autumn change 03:30 summer time", "Europe/Athens", utcOn(10, 25, 0, 30)},
        {"autumn change 03:30 winter time", "Europe/Athens", utcOn(10, 25, 1, 30)},
        {"autumn change 06:30", "Europe/Athens", utcOn(10, 25, 4, 30)},
    };
    qint64 expected = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ZoneScope> zone;
        if (c.zone)
            zone.emplace(c.zone);
        const QDateTime start = c.start.toLocalTime();
        const QDate today = start.date();
        // A new device: nothing it remembers of an earlier one.
        DocumentClock::reset();
        TempDatabase db;
        GlobalsRetail globals;
        GlobalsDelegateObject::installGlobalsDelegate(&globals);
        Globals::sharedSingletonInstance().setPda(QStringLiteral("PDA-DEMO"));
        Error error;
        ASSERT_TRUE(SynchroDB::applyInitialPacketFile(AppDelegate::DemoPacketPath, &error));
        Globals::sharedSingletonInstance().setStoreCode(QString());
        // The clock runs on from the chosen moment, as a device's does while it makes the week.
        QElapsedTimer running;
        running.start();
        GlobalMethods::setClock([start, running] { return start.addMSecs(running.elapsed()); });
        const bool made = DemoDocuments::makeDemoDocumentsWithError(&error, today);
        const QString latestAllowed = DateTimeMethods::getDateTimeStringFromDate(GlobalMethods::now());
        GlobalMethods::setClock({});
        DocumentClock::reset();
        GlobalsDelegateObject::installGlobalsDelegate(nullptr);
        ASSERT_TRUE(made) << error.errorMessage().toStdString() << " " << error.detail().toStdString();

        const qint64 documents = db.scalar("select count(1) from dt") + db.scalar("select count(1) from dt_temp");
        if (expected < 0)
            expected = documents;
        EXPECT_EQ(documents, expected) << "the same week at every minute";
        EXPECT_EQ(db.scalar("select count(1) from dt where status = 1"),
                  2 * 7 * 8 + 5 + DemoDeliveryNotes::Count);
        EXPECT_EQ(db.scalar("select count(1) from ct where payway_doctype in ('CIN', 'COUT', 'TRF')"), 3);
        EXPECT_EQ(db.scalar("select count(1) from (select map from (select map from dt union all select map from dt_temp) "
                            "group by map having count(1) > 1)"),
                  0);
        for (const char* table : {"dt", "dt_temp", "ct"}) {
            const Rows latest = DatabaseConnection::forCurrentThread().query(
                QStringLiteral("select max(curdate) as latest from %1").arg(QLatin1String(table)));
            const QString text = latest.isEmpty() ? QString() : latest.first().value("latest").toString();
            EXPECT_LE(text, latestAllowed) << table << " holds a record ahead of the clock";
        }
        for (const char* check : {"select count(1) from dt where ifnull(curdate, '') = '' or ifnull(insdate, '') = ''",
                                  "select count(1) from dt_temp where ifnull(curdate, '') = '' or ifnull(insdate, '') = ''",
                                  "select count(1) from ct where ifnull(curdate, '') = ''",
                                  "select count(1) from pt where ifnull(curdate, '') = ''"}) {
            EXPECT_EQ(db.scalar(QString::fromLatin1(check)), 0)
                << check << ": a record without its time";
        }
    }
}
