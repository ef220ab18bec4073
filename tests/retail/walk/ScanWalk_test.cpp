// A wedge scanner's burst on every place of the sale a cashier may leave the focus: a pad open over a line,
// a sheet open over the sale, letters typed into the item search, an Enter that comes late, a till slow to
// read its keys, the payment page. Every burst lands once on the sale or is refused with a word on screen;
// none goes silently.

#include "WalkFixture.h"
#include "support/BusyTill.h"

#include "core/Language.h"
#include "records/Pt.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/sale/SalesContainerViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/NumPadViewController.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

const QString kCode = QStringLiteral("5201234000018");

template <class T>
T* screenOnTop()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* screen : top->findChildren<T*>()) {
            if (screen->isVisible())
                return screen;
        }
    }
    return nullptr;
}

class ScanWalk : public WalkTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        start(QSize(1024, 768));
        Language::setCurrentLanguage(GetParam());
        login(QStringLiteral("cashier"), QStringLiteral("1234"));
        openShiftAndRegister();
        const QStringList tiles = mainTiles();
        ASSERT_FALSE(tiles.isEmpty());
        ASSERT_TRUE(Taps::tapText(tiles.first()));
        ASSERT_NE(Taps::findByName(QStringLiteral("itemSearchField")), nullptr) << "no sale screen";
        base = Taps::topSheet();
    }
    static SalesContainerViewController* sale() { return screenOnTop<SalesContainerViewController>(); }
    static int items()
    {
        auto* screen = sale();
        return screen && screen->tranObject() ? int(screen->tranObject()->totalTransactionItems()) : -1;
    }
    static double firstLineQty()
    {
        auto* screen = sale();
        if (!screen || !screen->tranObject() || screen->tranObject()->ptModelsArray().isEmpty())
            return -1;
        return screen->tranObject()->ptModelsArray().first()->qty().value_or(0);
    }
    static QString searchText()
    {
        auto* field = qobject_cast<QLineEdit*>(Taps::findByName(QStringLiteral("itemSearchField")));
        return field ? field->text() : QStringLiteral("<none>");
    }
    static bool padOpen() { return screenOnTop<NumPadViewController>() != nullptr; }
    // The last alert on screen, as shown.
    static AlertControllerMethods::VisibleAlert lastAlert()
    {
        const auto alerts = AlertControllerMethods::visibleAlerts();
        return alerts.isEmpty() ? AlertControllerMethods::VisibleAlert{} : alerts.last();
    }
};

} // namespace

TEST_P(ScanWalk, EveryBurstLandsOnceOrSaysWhy)
{
    Taps::scan(kCode);
    ASSERT_EQ(items(), 1) << "a scan on the bare sale screen";
    const double qty = firstLineQty();

    {
        SCOPED_TRACE("the quantity pad of a line is open");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("quantityChangeButton")));
        ASSERT_TRUE(padOpen());
        Taps::scan(kCode);
        EXPECT_FALSE(padOpen()) << "the pad stayed open";
        EXPECT_EQ(items(), 2) << "the item is added once";
        EXPECT_EQ(firstLineQty() >= qty, true);
        closeEverySheet();
    }
    {
        SCOPED_TRACE("the pad is open and the Enter of the burst comes late");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("quantityChangeButton")));
        ASSERT_TRUE(padOpen());
        Taps::scanEnterLate(kCode, 2 * XLNScannerBurst::MaxGapMs + 20);
        EXPECT_FALSE(padOpen());
        EXPECT_EQ(items(), 3) << "one scan, not a quantity";
        closeEverySheet();
    }
    {
        SCOPED_TRACE("the pad is open and the till reads each key of the burst slowly");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("quantityChangeButton")));
        ASSERT_TRUE(padOpen());
        {
            BusyTill busy(80);
            Taps::scan(kCode);
        }
        EXPECT_FALSE(padOpen());
        EXPECT_EQ(items(), 4) << "one scan, not a quantity";
        closeEverySheet();
    }
    {
        SCOPED_TRACE("letters typed into the item search, then a burst");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("itemSearchField")));
        Taps::typeByHand(QStringLiteral("kou"), 120);
        QTest::qWait(120);
        Taps::scan(kCode);
        EXPECT_EQ(items(), 5) << "the code replaced the letters";
        EXPECT_FALSE(searchText().contains(QStringLiteral("kou"))) << searchText().toStdString();
        closeEverySheet();
    }
    {
        SCOPED_TRACE("letters typed into the item search, the focus left nowhere, then a burst the till reads "
                     "slowly");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("itemSearchField")));
        Taps::typeByHand(QStringLiteral("kou"), 120);
        QTest::qWait(120);
        // Its first key is handed to the search field from wherever it landed.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        {
            BusyTill busy(80);
            Taps::scan(kCode);
        }
        EXPECT_EQ(items(), 6) << "the code replaced the letters";
        EXPECT_FALSE(searchText().contains(QStringLiteral("kou"))) << searchText().toStdString();
        closeEverySheet();
    }
    {
        SCOPED_TRACE("the salesman picker is open over the sale");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("selectSalesCashierButton")));
        Taps::scan(kCode);
        EXPECT_EQ(items(), 7) << "the item joins the sale under the sheet";
        closeEverySheet();
    }
    {
        SCOPED_TRACE("the header sheet is open over the sale");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("masterInfoButton")));
        ASSERT_NE(Taps::topSheet(), base.data());
        Taps::scan(kCode);
        EXPECT_EQ(items(), 8);
        closeEverySheet();
    }
    {
        SCOPED_TRACE("the payment page");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
        auto* payment = screenOnTop<SalesPaymentViewController>();
        ASSERT_NE(payment, nullptr);
        Taps::scan(kCode);
        EXPECT_EQ(items(), 8) << "no line is added while paying";
        const auto alert = lastAlert();
        EXPECT_EQ(alert.titleKey, QStringLiteral("alertTitleScanRefused"));
        EXPECT_EQ(alert.message, Language::translate(QStringLiteral("alertMessageScanFinishPayment")));
        EXPECT_NE(alert.message, QStringLiteral("alertMessageScanFinishPayment")) << "the word is translated";
        // A second burst while the word is up is heard, not stacked.
        Taps::scan(kCode);
        EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << lastAlert().titleKey.toStdString() << " / "
                                                                     << lastAlert().message.toStdString();
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
        EXPECT_EQ(screenOnTop<SalesPaymentViewController>(), payment) << "the payment page stays";
    }
}

TEST_P(ScanWalk, FadedPaymentTilesSayWhy)
{
    Taps::scan(kCode);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    auto* payment = screenOnTop<SalesPaymentViewController>();
    ASSERT_NE(payment, nullptr);
    // The document's own way pays the whole amount: nothing is left, the tiles fade.
    ASSERT_TRUE(payment->doneButton()->isEnabled());
    SalesPaywayCollectionViewCell* faded = nullptr;
    XLNCollectionView* collection = payment->paywayCollectionView();
    for (int i = 0; i < collection->numberOfItemsInSection(0) && !faded; ++i)
        faded = qobject_cast<SalesPaywayCollectionViewCell*>(collection->cellForItemAtIndexPath({0, i}));
    ASSERT_NE(faded, nullptr);
    ASSERT_TRUE(faded->salesPaywayObject()->isDisabled);
    const int rows = int(payment->selectedPaywayMethodsArray().size());
    ASSERT_TRUE(Taps::tap(faded));
    Taps::settle();
    const auto alert = lastAlert();
    EXPECT_EQ(alert.messageKey, QStringLiteral("alertMessagePaymentTilesNothingDue"));
    EXPECT_EQ(alert.message, Language::translate(alert.messageKey));
    EXPECT_EQ(int(payment->selectedPaywayMethodsArray().size()), rows) << "the faded tile added nothing";
    closeEverySheet();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScanWalk, ::testing::Values(QStringLiteral("el"), QStringLiteral("en")),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });
