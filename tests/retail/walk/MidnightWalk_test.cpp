// A night kiosk's day across midnight, walked with taps and the application restarted between its steps: a
// receipt before midnight, a sale parked at 23:58, a payment opened at 23:59:41 and completed at 00:00:03, the
// parked sale finished after midnight, the receipt of before midnight cancelled after it, the register closed.
// Numbers run on, each document carries its own moment on paper, in its e-invoice and in its payment rows,
// and the closing counts the night's cash to the cent.

#include "ClockWalkFixture.h"

#include "peers/FakeEInvoicingProvider.h"
#include "peers/LoopbackIppPrinter.h"
#include "support/PdfTools.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "records/Dt.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/history/RetailTransactionsObject.h"
#include "retail/history/ui/details/TransactionHistoryDetailsViewController.h"
#include "retail/print/SetupPrinters.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QString kNightBarcode = QStringLiteral("5201234000018");

class MidnightWalk : public ClockWalkTest {
protected:
    void again()
    {
        ClockWalkTest::again(QStringLiteral("cashier"), QStringLiteral("1234"));
        closeEverySheet();
    }
    // The till's paper goes to a printer of the test's, printed as each document is finished; its
    // e-invoices to a provider of the test's.
    void connectPeers()
    {
        ASSERT_TRUE(printer.start());
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
            {QVariantMap{{"URLString", printer.url()}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"},
                         {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79"}}}}));
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        ASSERT_GE(db.execute(QStringLiteral("UPDATE mydata_service SET url_rest_api = ?"), {provider.invoicesUrl()}), 0);
        ASSERT_GE(db.execute(QStringLiteral("UPDATE document_print_setup SET print_way = 2 WHERE IFNULL(print_form, '') <> ''")), 0);
    }
    static QString day(const QDateTime& moment) { return moment.toString(QStringLiteral("dd/MM/yyyy")); }
    static QString stored(qint64 map, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM dt WHERE map = ?").arg(QString::fromLatin1(column)), {map}).toString();
    }
    // The e-invoice the provider received for the document `map`: its date of issue, to the minute.
    QString issuedOnEInvoice(qint64 map) const
    {
        const QString id = QString::number(map) + QLatin1Char('|');
        for (const auto& request : provider.receivedRequests()) {
            const QJsonObject invoice = QJsonDocument::fromJson(request.body).object();
            if (invoice.value(QStringLiteral("distributionDetails")).toObject().value(QStringLiteral("internalDocumentId"))
                    .toString().startsWith(id))
                return invoice.value(QStringLiteral("dateIssued")).toString().left(16);
        }
        return QString();
    }
    // The text of every paper printed so far.
    QString paper() const
    {
        QString text;
        for (const QByteArray& pdf : printer.spooledFiles())
            text += PdfTools::layoutText(pdf) + QLatin1Char('\n');
        return text;
    }

    LoopbackIppPrinter printer;
    FakeEInvoicingProvider provider;
};

} // namespace

TEST_F(MidnightWalk, ADayAcrossMidnightKeepsItsNumbersDatesAndSums)
{
    const QDate night(2031, 3, 14);
    const QDate morning = night.addDays(1);
    const auto at = [](const QDate& d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); };

    // 23:50 the register opens; 23:52 a receipt.
    clock = at(night, 23, 50);
    start(size());
    ASSERT_NO_FATAL_FAILURE(connectPeers());
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    clock = at(night, 23, 52);
    const qint64 before = sellInCash(kNightBarcode);
    ASSERT_NE(before, 0);

    // 23:58 a sale scanned and parked.
    clock = at(night, 23, 58);
    again();
    SalesContainerViewController* sale = openSales();
    ASSERT_NE(sale, nullptr);
    Taps::scan(kNightBarcode);
    Taps::settle();
    ASSERT_TRUE(sale->tranObject() && sale->tranObject()->dt());
    const qint64 parked = sale->tranObject()->dt()->map().value_or(0);
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenuPark")));
    base = nullptr;
    Taps::settle();
    closeEverySheet();

    // 23:59:41 the payment page opens with its cash row; the customer pays at 00:00:03.
    clock = at(night, 23, 59, 30);
    again();
    sale = openSales();
    ASSERT_NE(sale, nullptr);
    Taps::scan(kNightBarcode);
    Taps::settle();
    const qint64 across = sale->tranObject() && sale->tranObject()->dt() ? sale->tranObject()->dt()->map().value_or(0) : 0;
    ASSERT_NE(across, 0);
    clock = at(night, 23, 59, 41);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    Taps::settle();
    auto* payment = Taps::shown<SalesPaymentViewController>();
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(payment->doneButton()->isEnabled());
    clock = at(morning, 0, 0, 3);
    ASSERT_TRUE(Taps::tap(payment->doneButton()));
    SalesCompletionViewController* completion = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (completion = Taps::shown<SalesCompletionViewController>()) != nullptr; }, QtWaitsForGtest::kDefaultWaitMs));
    (void)QTest::qWaitFor([&] {
        Taps::settle();
        return completion->doneButton()->isEnabled();
    }, QtWaitsForGtest::kDefaultWaitMs);
    leaveCompletion(completion);

    // 00:05 the parked sale is resumed and paid.
    clock = at(morning, 0, 5);
    again();
    sale = openSales();
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenuUnpark")));
    Taps::settle();
    ASSERT_TRUE(sale->tranObject() && sale->tranObject()->dt());
    ASSERT_EQ(sale->tranObject()->dt()->map().value_or(0), parked) << "Resume did not bring the parked sale";
    completion = payInCash();
    ASSERT_NE(completion, nullptr) << lastAlert().message.toStdString();
    leaveCompletion(completion);

    // 00:08 the receipt of 23:52 is cancelled from its details, as the history opens them.
    clock = at(morning, 0, 8);
    again();
    RetailTransactionsObject row;
    row.map = before;
    row.pda = stored(before, "pda");
    row.customer = stored(before, "customer");
    row.status = 1;
    row.transaction_code = stored(before, "doccode");
    row.transaction_descr = row.transaction_code;
    row.curdate = DateTimeMethods::dateFromDbText(stored(before, "curdate"));
    row.insdate = DateTimeMethods::dateFromDbText(stored(before, "insdate"));
    auto* details = newViewController<TransactionHistoryDetailsViewController>();
    details->setTransactionObject(row);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(details, TopContainerViewController::AlmostFull, nullptr);
    Taps::settle();
    QWidget* cancelCaption = Taps::findByText(QStringLiteral("buttonCancelDocument"));
    ASSERT_NE(cancelCaption, nullptr);
    ASSERT_TRUE(Taps::tap(cancelCaption->parentWidget()));
    ASSERT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleCancelTransaction"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    (void)QTest::qWaitFor([&] { return value(QStringLiteral("SELECT canceled FROM dt WHERE map = ?"), {before}).toInt() == 1; }, 10000);
    (void)QTest::qWaitFor([&] { return printer.spooledFiles().size() >= 4; }, 20000);
    Taps::settle();
    closeEverySheet();

    // 00:12, after a restart: what the night left.
    clock = at(morning, 0, 12);
    again();
    const qint64 resumed = parked;
    const qint64 cancellation =
        value(QStringLiteral("SELECT map FROM dt WHERE map NOT IN (?, ?, ?)"), {before, across, resumed}).toLongLong();
    ASSERT_NE(cancellation, 0) << "no cancellation document";
    EXPECT_EQ(value(QStringLiteral("SELECT canceled FROM dt WHERE map = ?"), {before}).toInt(), 1);

    // Numbers run on across midnight: the receipts one after the other.
    const qint64 first = stored(before, "seq_nr").toLongLong();
    EXPECT_EQ(stored(across, "seq_nr").toLongLong(), first + 1);
    EXPECT_EQ(stored(resumed, "seq_nr").toLongLong(), first + 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM dt WHERE doccode = ? AND seq_nr = ?"),
                    {stored(cancellation, "doccode"), stored(cancellation, "seq_nr")}).toInt(), 1);

    // Each document, its payment rows and its e-invoice carry its own moment; each paper its own day.
    const struct {
        const char* name;
        qint64 map;
        QDateTime issued;
    } documents[] = {
        {"the receipt of before midnight", before, at(night, 23, 52)},
        {"the payment completed after midnight", across, at(morning, 0, 0, 3)},
        {"the parked sale finished after midnight", resumed, at(morning, 0, 5)},
        {"the cancellation after midnight", cancellation, at(morning, 0, 8)},
    };
    const QString printed = paper();
    for (const auto& d : documents) {
        SCOPED_TRACE(d.name);
        const QString when = d.issued.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(stored(d.map, "curdate").startsWith(when)) << stored(d.map, "curdate").toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ct WHERE map = ? AND substr(curdate, 1, 19) <> ?"),
                        {d.map, when}).toInt(), 0)
            << "a payment row dated otherwise than its document";
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ct WHERE map = ?"), {d.map}).toInt(), 1);
        EXPECT_EQ(issuedOnEInvoice(d.map), d.issued.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")));
        EXPECT_TRUE(printed.contains(d.issued.toString(QStringLiteral("dd/MM/yyyy"))))
            << "no paper dated " << day(d.issued).toStdString();
    }

    // The closing counts the night's cash: two receipts stand, the cancelled one and its cancellation cancel out.
    const double price = value(QStringLiteral("SELECT totalvalue FROM dt WHERE map = ?"), {across}).toDouble();
    const QString cash = GlobalFormatters::currencyFormatter().stringFromNumber(2 * price);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
    Taps::settle();
    shot(QStringLiteral("midnight-closing"));
    EXPECT_NE(Taps::findByText(cash), nullptr) << "the closing does not show the night's cash " << cash.toStdString();
    closeEverySheet();
    clock = at(morning, 0, 15);
    closeRegister();
    EXPECT_EQ(value(QStringLiteral("SELECT closed FROM pos_tran_master")).toInt(), 1);
    EXPECT_TRUE(value(QStringLiteral("SELECT finish FROM pos_tran_master")).toString().startsWith(
        QStringLiteral("2031-03-15 00:15")));
}
