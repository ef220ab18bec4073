// A new user's walk through the payment and the completion of a sale at both screen sizes, with nothing
// but taps, keys and a wedge scanner: the payment page opened by its button and left each way, every tile
// of the ways to pay and what it opens (the cash counter, the card list and the terminal's amount, the other
// ways), a row's pad and its clear button, the cash counter used to pay; on the completion page the choice of
// printer, the e-mail, the option rows, Done to the next sale, its ✕ and Escape, and for a named customer
// the follow-up document offered by Done. Every sheet and popover on the way is left by its ✕ or Back, by
// Escape and by a tap beside it; a scan counts on each next sale.

#include "WalkFixture.h"

#include "records/Dt.h"
#include "retail/checkout/SalesPaywayObject.h"
#include "retail/checkout/SetupPos.h"
#include "retail/checkout/ui/completion/SalesCompletionTableViewCell.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesCardPaywayViewController.h"
#include "retail/checkout/ui/SalesCashPaywayViewController.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/print/SetupPrinters.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTableView.h"

#include <QApplication>
#include <QTest>

namespace {

const QString kWalkBarcode = QStringLiteral("5201234000018");

class PaymentWalk : public WalkTest, public ::testing::WithParamInterface<QSize> {
protected:
    static int linesOnSale()
    {
        auto* sale = Taps::shown<SalesContainerViewController>();
        return sale && sale->tranObject() ? int(sale->tranObject()->totalTransactionItems()) : -1;
    }
    bool sheetOpened() const { return Taps::topSheet() && Taps::topSheet() != base; }
    static QList<SalesPaywayCollectionViewCell*> tiles(SalesPaymentViewController* payment)
    {
        QList<SalesPaywayCollectionViewCell*> out;
        XLNCollectionView* collection = payment->paywayCollectionView();
        for (int i = 0; i < collection->numberOfItemsInSection(0); ++i) {
            if (auto* tile = qobject_cast<SalesPaywayCollectionViewCell*>(collection->cellForItemAtIndexPath({0, i})))
                out << tile;
        }
        return out;
    }
    // The tile of a kind ("cash", "credit", "other") as drawn now (the screen redraws its tiles).
    static SalesPaywayCollectionViewCell* tile(const QString& kind)
    {
        auto* payment = Taps::shown<SalesPaymentViewController>();
        if (!payment)
            return nullptr;
        for (auto* t : tiles(payment)) {
            if (t->salesPaywayObject() && t->salesPaywayObject()->code == kind)
                return t;
        }
        return nullptr;
    }
    static QList<SalesPaymentTableViewCell*> rows()
    {
        QList<SalesPaymentTableViewCell*> out;
        auto* payment = Taps::shown<SalesPaymentViewController>();
        if (!payment)
            return out;
        XLNTableView* table = payment->paywayTableView();
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            if (auto* row = qobject_cast<SalesPaymentTableViewCell*>(table->cellForRowAtIndexPath({0, r})))
                out << row;
        }
        return out;
    }
    void tapTile(const QString& kind)
    {
        SalesPaywayCollectionViewCell* t = tile(kind);
        ASSERT_NE(t, nullptr) << "no tile " << kind.toStdString();
        Taps::tap(t);
        Taps::settle();
    }
    // On the payment page, unless it is paid already: the cash tile, the counter of notes and coins when the register shows one
    // (every note tapped, then Exactly and Done), the page's Done; then the completion page, once what the
    // printing and the e-invoicing said first (no peer answers here) is answered. Null when it did not come.
    SalesCompletionViewController* payInCashAndComplete()
    {
        auto* payment = Taps::shown<SalesPaymentViewController>();
        if (!payment) {
            ADD_FAILURE() << "no payment page";
            return nullptr;
        }
        // A sale's payment page starts with the document's own way for the whole amount: taken as it is.
        if (!payment->doneButton()->isEnabled())
            tapTile(QStringLiteral("cash"));
        if (auto* cash = sheetOpened() ? Taps::topSheet()->findChild<SalesCashPaywayViewController*>() : nullptr) {
            EXPECT_FALSE(cash->bankNoteButtons().isEmpty());
            for (XLNButton* note : cash->bankNoteButtons())
                Taps::tap(note);
            Taps::tap(cash->exactlyButton());
            EXPECT_TRUE(cash->tender().isDoneEnabled());
            Taps::tap(cash->rightBarButton());
            Taps::settle();
        }
        closeEverySheet();
        EXPECT_FALSE(rows().isEmpty()) << "no cash row";
        if (!payment->doneButton()->isEnabled()) {
            ADD_FAILURE() << "the payment's Done is off";
            return nullptr;
        }
        Taps::tap(payment->doneButton());
        SalesCompletionViewController* completion = nullptr;
        if (!QTest::qWaitFor([&] { return (completion = Taps::shown<SalesCompletionViewController>()) != nullptr; },
                             QtWaitsForGtest::kDefaultWaitMs)) {
            ADD_FAILURE() << "no completion page";
            return nullptr;
        }
        base = completion->topContainerViewController();
        settleCompletion(completion);
        return completion;
    }
    // Answers what the completion page brought up (its alerts, by Escape) until its Done is on: the e-invoicing
    // has answered by then, so that nothing it says later covers the page. Waited for as long as a busy machine
    // takes.
    void settleCompletion(SalesCompletionViewController* completion)
    {
        const bool settled = QTest::qWaitFor(
            [&] {
                closeEverySheet();
                return completion->doneButton()->isEnabled() && !sheetOpened();
            },
            120000);
        EXPECT_TRUE(settled) << "the completion page's Done never came on";
    }
    // The payment page by the sale screen's button.
    void openPayment()
    {
        ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
        Taps::settle();
        ASSERT_NE(Taps::shown<SalesPaymentViewController>(), nullptr) << "the payment page did not open";
    }
    void scanCounts(const QString& after)
    {
        SCOPED_TRACE(("a scan after: " + after).toStdString());
        const int before = linesOnSale();
        Taps::scan(kWalkBarcode);
        closeEverySheet();
        EXPECT_GT(linesOnSale(), before) << "the scan was dropped";
    }
};

} // namespace

TEST_P(PaymentWalk, PaymentAndCompletionSheetsWithEveryWayOut)
{
    start(GetParam());
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonAttendanceStartShift")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelOpenCashRegister")));
    closeEverySheet();
    const QStringList mainMenu = mainTiles();
    ASSERT_FALSE(mainMenu.isEmpty());
    ASSERT_TRUE(Taps::tapText(mainMenu.first()));
    ASSERT_NE(Taps::findByName(QStringLiteral("itemSearchField")), nullptr) << "no sale screen";
    base = Taps::topSheet();
    scanCounts(QStringLiteral("the sale screen opened"));
    const QString size = QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());

    // The payment page is a page of the sale screen: its Back and Escape lead back to the sale, which
    // keeps its lines and takes the next scan.
    for (Way way : {Way::Cross, Way::Escape, Way::Outside}) {
        SCOPED_TRACE(std::string("the payment page, left by ") + nameOf(way));
        openPayment();
        const int lines = linesOnSale();
        leaveTopSheet(way);
        closeEverySheet();
        ASSERT_EQ(Taps::shown<SalesPaymentViewController>(), nullptr);
        ASSERT_NE(Taps::findByName(QStringLiteral("itemSearchField")), nullptr) << "not back on the sale";
        EXPECT_EQ(linesOnSale(), lines);
        scanCounts(QStringLiteral("the payment page was left"));
    }

    // From here the walk stays on the payment page (a page over the sale, or a sheet of its own when the
    // sale screen has no stack): closing stops there.
    QPointer<TopContainerViewController> saleSheet = base;
    openPayment();
    auto* payment = Taps::shown<SalesPaymentViewController>();
    base = payment->topContainerViewController();
    shot(QStringLiteral("walk-payment-") + size);
    QStringList kinds;
    for (auto* t : tiles(payment))
        kinds << t->salesPaywayObject()->code;
    ASSERT_TRUE(kinds.contains(QStringLiteral("cash"))) << kinds.join(',').toStdString();

    // Each tile: what it opens, left each way; a tile that opens nothing adds its row.
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        const int rowsBefore = int(rows().size());
        tapTile(kind);
        if (sheetOpened()) {
            shot(QStringLiteral("walk-payment-") + kind + QLatin1Char('-') + size);
            closeEverySheet();
            eachWayOut(kind, [&] { tapTile(kind); });
        } else {
            EXPECT_EQ(int(rows().size()), rowsBefore + 1) << "the tile neither opened anything nor added a row";
        }
        ASSERT_EQ(Taps::shown<SalesPaymentViewController>(), payment) << "the tile left the payment page";
    }

    // A way from a list is used: it adds its row (or opens the card terminal's sheet, left each way).
    for (const QString& kind : {QStringLiteral("credit"), QStringLiteral("other")}) {
        if (!kinds.contains(kind))
            continue;
        SCOPED_TRACE(kind.toStdString() + ", a way chosen");
        const auto chooseFirst = [&] {
            tapTile(kind);
            if (sheetOpened())
                pickFirstRow();
            Taps::settle();
        };
        const int rowsBefore = int(rows().size());
        chooseFirst();
        // The card list puts the active terminal's way first: chosen, it opens the amount for the terminal.
        if (kind == QLatin1String("credit")) {
            EXPECT_EQ(sheetOpened(), !SetupPos::activePosPayway().isEmpty());
        }
        if (sheetOpened()) {
            shot(QStringLiteral("walk-payment-") + kind + QStringLiteral("-chosen-") + size);
            // The terminal's amount: its pad, left each way (nothing is sent to the terminal here).
            if (auto* card = Taps::topSheet()->findChild<SalesCardPaywayViewController*>()) {
                const QPointer<TopContainerViewController> cardSheet = Taps::topSheet();
                QPointer<TopContainerViewController> under = base;
                base = cardSheet;
                eachWayOut(QStringLiteral("the terminal's amount pad"), [&] { Taps::tap(card->remainingValueTextField()); });
                base = under;
            }
            closeEverySheet();
            eachWayOut(kind + QStringLiteral(" terminal"), chooseFirst);
        } else {
            EXPECT_EQ(int(rows().size()), rowsBefore + 1) << "the chosen way added no row";
        }
    }

    // A row's pad, left each way, then every row taken off by its clear button.
    if (!rows().isEmpty()) {
        eachWayOut(QStringLiteral("a row's pad"), [&] {
            SalesPaymentTableViewCell* row = rows().first();
            Taps::tap(row, QPoint(row->width() / 3, row->height() / 2));
        });
        for (int guard = 0; guard < 8 && !rows().isEmpty(); ++guard) {
            Taps::tap(rows().first()->clearButton());
            Taps::settle();
            closeEverySheet();
        }
        EXPECT_TRUE(rows().isEmpty()) << "a row stayed after its clear button";
    }

    // Two printers take the receipt's form (none answers here): the completion asks which one prints.
    const QVariantList twoPrinters{
        QVariantMap{{"URLString", "ipp://127.0.0.1:9/ipp/print"}, {"printerName", "Counter"},
                    {"displayName", "(AIR) Counter"}, {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79"}}},
        QVariantMap{{"URLString", "ipp://127.0.0.1:9/ipp/back"}, {"printerName", "Back"},
                    {"displayName", "(AIR) Back office"}, {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79"}}}};
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(twoPrinters));

    // Paid in cash; the completion page comes in place of the payment page.
    SalesCompletionViewController* completion = payInCashAndComplete();
    ASSERT_NE(completion, nullptr);
    shot(QStringLiteral("walk-completion-") + size);
    ASSERT_TRUE(completion->doneButton()->isEnabled());

    int steps = 0;
    if (completion->printReceiptButton()->isVisible() && completion->printReceiptButton()->isEnabled()) {
        SCOPED_TRACE("print");
        ++steps;
        Taps::tap(completion->printReceiptButton());
        EXPECT_TRUE(sheetOpened()) << "no choice of printer";
        if (sheetOpened()) {
            shot(QStringLiteral("walk-print-choice-") + size);
            closeEverySheet();
            eachWayOut(QStringLiteral("the choice of printer"), [&] { Taps::tap(completion->printReceiptButton()); });
            // A printer chosen: it does not answer, which is said; Print is offered again.
            Taps::tap(completion->printReceiptButton());
            pickFirstRow();
        }
        // The print has ended (it failed, and said so) when Print is offered again.
        QTRY_VERIFY_WITH_TIMEOUT(completion->printReceiptButton()->isEnabled(), 120000);
        settleCompletion(completion);
        // The printer that failed is not taken again without asking: Print offers the choice again.
        ASSERT_TRUE(completion->printReceiptButton()->isEnabled());
        Taps::tap(completion->printReceiptButton());
        EXPECT_TRUE(sheetOpened()) << "Print went to the failed printer without asking";
        settleCompletion(completion);
    }

    if (completion->sendEmailView()->isVisible()) {
        SCOPED_TRACE("e-mail");
        ++steps;
        ASSERT_TRUE(Taps::tap(completion->emailTextField()));
        Taps::typeByHand(QStringLiteral("walk@example.gr"), 0);
        Taps::tap(completion->sendEmailButton());
        // Nobody takes the mail here: the failure is said and the button comes back.
        QTRY_VERIFY(completion->sendEmailButton()->isEnabled() || sheetOpened());
        settleCompletion(completion);
        QTRY_VERIFY(completion->sendEmailButton()->isEnabled());
    }

    // The option rows (change cards, vouchers): each row's button opens its choice of what to print. The
    // rows are redrawn by what they open: each is found again by its place.
    const auto optionButton = [&](int index) -> XLNButton* {
        XLNTableView* table = completion->printOptionsTableView();
        auto* row = index < table->numberOfRowsInSection(0)
            ? qobject_cast<SalesCompletionTableViewCell*>(table->cellForRowAtIndexPath({0, index}))
            : nullptr;
        return row && row->isVisible() && row->actionButton()->isVisible() && row->actionButton()->isEnabled()
            ? row->actionButton()
            : nullptr;
    };
    for (int index = 0; index < completion->printOptionsTableView()->numberOfRowsInSection(0); ++index) {
        if (!optionButton(index))
            continue;
        SCOPED_TRACE(index);
        ++steps;
        Taps::tap(optionButton(index));
        if (sheetOpened()) {
            closeEverySheet();
            eachWayOut(QStringLiteral("option row %1").arg(index), [&] {
                if (XLNButton* button = optionButton(index))
                    Taps::tap(button);
            });
        }
        settleCompletion(completion);
    }
    EXPECT_GE(steps, 2) << "the completion page offered almost nothing to walk";

    // Done: the next sale, empty, that takes the next scan.
    ASSERT_TRUE(Taps::tap(completion->doneButton()));
    Taps::settle();
    base = saleSheet;
    closeEverySheet();
    QTRY_VERIFY_WITH_TIMEOUT(Taps::findByName(QStringLiteral("itemSearchField")) != nullptr, 60000);
    EXPECT_EQ(Taps::shown<SalesCompletionViewController>(), nullptr);
    EXPECT_EQ(linesOnSale(), 0) << "the next sale is not empty";
    scanCounts(QStringLiteral("Done on the completion page"));

    // The completion page's other ways out, each after a sale of its own: the next sale comes, empty.
    for (Way way : {Way::Cross, Way::Escape}) {
        SCOPED_TRACE(std::string("the completion page, left by ") + nameOf(way));
        ASSERT_GT(linesOnSale(), 0);
        openPayment();
        base = Taps::shown<SalesPaymentViewController>()->topContainerViewController();
        SalesCompletionViewController* next = payInCashAndComplete();
        ASSERT_NE(next, nullptr);
        leaveTopSheet(way);
        base = saleSheet;
        closeEverySheet();
        QTRY_VERIFY_WITH_TIMEOUT(Taps::findByName(QStringLiteral("itemSearchField")) != nullptr, 60000);
        EXPECT_EQ(Taps::shown<SalesCompletionViewController>(), nullptr);
        EXPECT_EQ(Taps::shown<SalesPaymentViewController>(), nullptr);
        EXPECT_EQ(linesOnSale(), 0) << "the finished sale stayed on the screen";
        scanCounts(QStringLiteral("the completion page was left"));
    }

    // A sale for a named customer: Done offers the follow-up document for the same customer beside the
    // next sale (a list dropped from Done), left each way; the follow-up chosen starts for that customer.
    ASSERT_TRUE(Taps::tapName(QStringLiteral("selectCustomerButton")));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("customerSearchField")));
    Taps::typeByHand(QStringLiteral("konst"), 0);
    QWidget* customerRow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((customerRow = Taps::findByName(QStringLiteral("customerRow_C0002"))) != nullptr, 60000);
    ASSERT_TRUE(Taps::tap(customerRow));
    closeEverySheet();
    auto* sale = Taps::shown<SalesContainerViewController>();
    ASSERT_TRUE(sale && sale->tranObject() && sale->tranObject()->dt());
    ASSERT_EQ(sale->tranObject()->dt()->customer(), QStringLiteral("C0002"));
    openPayment();
    base = Taps::shown<SalesPaymentViewController>()->topContainerViewController();
    SalesCompletionViewController* named = payInCashAndComplete();
    ASSERT_NE(named, nullptr);
    eachWayOut(QStringLiteral("the next document"), [&] { Taps::tap(named->doneButton()); });
    ASSERT_EQ(Taps::shown<SalesCompletionViewController>(), named) << "a way out of the list left the page";
    Taps::tap(named->doneButton());
    ASSERT_TRUE(sheetOpened()) << "Done offered no follow-up";
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonNextTransactionForCurrentCustomer")));
    base = saleSheet;
    closeEverySheet();
    QTRY_VERIFY_WITH_TIMEOUT(Taps::findByName(QStringLiteral("itemSearchField")) != nullptr, 60000);
    sale = Taps::shown<SalesContainerViewController>();
    ASSERT_TRUE(sale && sale->tranObject() && sale->tranObject()->dt());
    EXPECT_EQ(sale->tranObject()->dt()->customer(), QStringLiteral("C0002"));
    EXPECT_NE(sale->tranObject()->dt()->doccode(), QStringLiteral("ALP")) << "not the follow-up document";
    scanCounts(QStringLiteral("the follow-up document"));
}

INSTANTIATE_TEST_SUITE_P(BothSizes, PaymentWalk, ::testing::Values(QSize(1024, 768), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
