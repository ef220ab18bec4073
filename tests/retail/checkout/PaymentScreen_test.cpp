#include "CheckoutFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "ui/AlertControllerMethods.h"
#include "core/NotificationCenter.h"
#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "retail/checkout/SalesPaywayObject.h"
#include "retail/checkout/ui/SalesCashPaywayViewController.h"
#include "retail/checkout/SetupPos.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/shared/Ct.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPickerTableViewCell.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/GiftcardSearchViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

class SaleScreenDouble : public TransactionsActionProtocol {
public:
    int calls = 0;
    QObject* sender = nullptr;
    void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* vc, QObject* button,
                                                              const QVariantMap& info) override
    {
        Q_UNUSED(vc); Q_UNUSED(info);
        ++calls;
        sender = button;
    }
};

class PaymentScreenTest : public CheckoutTest {
protected:
    void TearDown() override
    {
        RefusedReads::clear();
        delete screen;
        Language::setCurrentLanguage(QStringLiteral("el"));
        CheckoutTest::TearDown();
    }

    // The screen as the sale screen shows it: bound, then shown in the window.
    SalesPaymentViewController* show(const std::shared_ptr<SalesTransactionObject>& sale, bool delegate = true)
    {
        screen = newViewController<SalesPaymentViewController>(SalesCheckoutScreens::StoryboardName,
                                                               SalesCheckoutScreens::PaymentIdentifier);
        if (delegate)
            screen->setTransactionDelegate(&saleScreen);
        screen->setTranObject(sale);
        screen->setParent(window.get());
        screen->resize(window->size());
        screen->show();
        GuiTestApplication::processEvents();
        return screen;
    }

    // A cash tender of `pieces` handed back to the screen.
    // The first row cleared: the way that paid it all goes, and the tiles open.
    void clearFirstRow()
    {
        auto* cell = qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell);
        screen->salesPaymentTableViewCellDidClearButtonTapped(cell);
        GuiTestApplication::processEvents();
    }
    void payCash(const QList<QString>& notes)
    {
        auto* cash = newFromXib<SalesCashPaywayViewController>();
        cash->setPayway(Payway::cachedPaywayForCode("01"));
        cash->setRemainingValue(screen->remainingValue());
        cash->setDelegate(screen);
        for (const QString& code : notes) {
            for (int i = 0; i < cash->tender().banknotes().size(); ++i) {
                if (cash->tender().banknotes().at(i).code == code)
                    cash->didBankNoteTapped(i);
            }
        }
        cash->didDoneButtonTapped(nullptr);
        delete cash;
    }

    std::shared_ptr<SalesTransactionObject> finishedSale()
    {
        auto sale = newSale();
        add(*sale, "A");
        Error error;
        SalesPaymentRows rows;
        rows.setHeader(sale->dt());
        rows.setPaywayDoctype("PS");
        rows.setTotalPayValue(10);
        rows.setRemainingValue(10);
        rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode("01"), 4);
        rows.checkBottomViewStatus();
        rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode("02"));
        EXPECT_TRUE(sale->applyCtModelsAndUpdateWithError(rows.rows(), false, &error));
        EXPECT_TRUE(sale->finalizeTransactionWithError(&error)) << error.errorMessage().toStdString();
        auto loaded = std::make_shared<SalesTransactionObject>();
        EXPECT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), "PDA1"), &error));
        return loaded;
    }

    // A discount of `amount` on the sale, and the screen shown again over it; false when it was refused.
    bool lowerTotalBy(const std::shared_ptr<SalesTransactionObject>& sale, double amount)
    {
        Error error;
        const bool applied = sale->applyDiscValue(amount, &error);
        EXPECT_TRUE(applied) << error.errorMessage().toStdString();
        screen->setTranObject(sale);
        screen->hide();
        screen->show();
        GuiTestApplication::processEvents();
        return applied;
    }

    QString footer() const { return screen->footerLabel()->isVisible() ? screen->footerLabel()->text() : QString(); }

    // The store redeems gift cards (way "40"); card 9000000000018 holds 50,00.
    void allowGiftCardRedemption()
    {
        db->exec("INSERT INTO giftcard_scenario (code, descr, allows_redeem, payway_redeem) VALUES ('GC1', 'Cards', 1, '40')");
        db->exec("INSERT INTO giftcard_tran (map, pda, line, code1, type, value, canceled) "
                 "VALUES (5, 'BO', 1, '9000000000018', 1, 50.00, 0)");
        db->exec("UPDATE store SET giftcard_scenario = 'GC1'");
        PersistentRecord::uncacheAllModels();
    }
    // Other -> `way` as a finger picks it; the sheet it opens, if any.
    XLNViewController* pickOtherWay(const QString& way)
    {
        int other = -1;
        for (int i = 0; i < screen->availablePaywayObjectArray().size(); ++i) {
            if (screen->availablePaywayObjectArray().at(i)->code == QLatin1String("other"))
                other = i;
        }
        EXPECT_GE(other, 0);
        if (other < 0)
            return nullptr;
        screen->didSelectTileAtIndex(other);
        GuiTestApplication::processEvents();
        auto containers = TopContainerViewController::visibleContainers();
        auto* picker = containers.isEmpty()
            ? nullptr
            : qobject_cast<ModelDataPickerTableViewController*>(containers.last()->containerXLNViewController());
        EXPECT_TRUE(picker);
        if (!picker)
            return nullptr;
        int row = -1;
        for (int i = 0; i < picker->modelResultsMutableArray().size(); ++i) {
            if (picker->modelResultsMutableArray().at(i)->code() == way)
                row = i;
        }
        EXPECT_GE(row, 0) << way.toStdString();
        picker->didSelectRow(row);
        GuiTestApplication::processEvents();
        containers = TopContainerViewController::visibleContainers();
        return containers.isEmpty() ? nullptr : containers.last()->containerXLNViewController();
    }

    SaleScreenDouble saleScreen;
    SalesPaymentViewController* screen = nullptr;
};

} // namespace

TEST_F(PaymentScreenTest, CashAboveTheTotalIsCutAndTheChangeReachesTheSaleScreen)
{
    Language::setCurrentLanguage(QStringLiteral("en"));
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    // The default way of the payment type pays the whole amount at once; clear it to pay in cash.
    ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), 1);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    auto* cell = qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    screen->salesPaymentTableViewCellDidClearButtonTapped(cell);
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    for (const auto& tile : screen->availablePaywayObjectArray())
        EXPECT_FALSE(tile->isDisabled);

    payCash({"50"});
    ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), 1);
    EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->value(), 10.0);
    EXPECT_EQ(screen->getTransactionsChangesValue(), 40.0);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    for (const auto& tile : screen->availablePaywayObjectArray())
        EXPECT_TRUE(tile->isDisabled);
    auto* tile = qobject_cast<SalesPaywayCollectionViewCell*>(screen->paywayCollectionView()->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->isEnabled());
    // Washed out, its caption still reads on the fill it is drawn on.
    {
        GuiTestApplication::processEvents();
        QWidget* top = tile->window();
        const QImage shot = top->grab().toImage();
        const QColor fill = shot.pixelColor(tile->mapTo(top, QPoint(6, tile->height() - 6)));
        QLabel* caption = nullptr;
        for (QLabel* label : tile->findChildren<QLabel*>())
            if (!caption && !label->text().isEmpty())
                caption = label;
        ASSERT_TRUE(caption);
        const QColor ink = caption->palette().color(caption->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                    caption->foregroundRole());
        EXPECT_GE(FitCheck::contrastRatio(ink, fill), 4.5) << caption->text().toStdString();
    }

    // Done hands the rows over unwritten and tells the sale screen.
    QTest::mouseClick(screen->doneButton(), Qt::LeftButton);
    EXPECT_EQ(saleScreen.calls, 1);
    EXPECT_EQ(saleScreen.sender, screen->doneButton());
    EXPECT_EQ(sale->ctModelsArray().size(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 0);
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.errorMessage().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND value = 10", {*sale->dt()->map()}), 1);
}

TEST_F(PaymentScreenTest, SmallerPaymentsLeaveARemainderAndExcessIsShownNegative)
{
    Language::setCurrentLanguage(QStringLiteral("en"));
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    screen->salesPaymentTableViewCellDidClearButtonTapped(
        qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0})));
    payCash({"5"});
    EXPECT_EQ(screen->remainingValue(), 5.0);
    EXPECT_EQ(footer(), QStringLiteral("Remaining        €5.00"));
    EXPECT_FALSE(screen->doneButton()->isEnabled());

    // The row pad may take a row up to the total, not past it.
    NumPadViewController* pad = screen->editRowAtIndex(0);
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->maxValue(), 10.0);
    pad->didClearTapped();
    pad->didDigitTapped(1);
    pad->didDigitTapped(1);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->value(), 5.0); // refused: above its maximum
    pad->didClearTapped();
    pad->didDigitTapped(1);
    pad->didDigitTapped(0);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->value(), 10.0);
    EXPECT_TRUE(screen->doneButton()->isEnabled());

    // The sale's total falls under the rows: exceeded, Done off, tiles off.
    ASSERT_TRUE(lowerTotalBy(sale, 2.0));
    // The word says which way: the amount carries no sign of its own.
    EXPECT_EQ(footer(), QStringLiteral("Exceeded by        €2.00"));
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    for (const auto& tile : screen->availablePaywayObjectArray())
        EXPECT_TRUE(tile->isDisabled);
}

TEST_F(PaymentScreenTest, RefusedFinalisationAfterDoneLeavesNoPayment)
{
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    db->exec("CREATE TRIGGER refuse_dt BEFORE INSERT ON dt BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QTest::mouseClick(screen->doneButton(), Qt::LeftButton);
    ASSERT_EQ(saleScreen.calls, 1);
    Error error;
    EXPECT_FALSE(sale->finalizeTransactionWithError(&error));
    screen->couldNotFinilizeTransaction();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 0);
    // Its rows stand: once the cause is gone, Done hands the sale over again.
    db->exec("DROP TRIGGER refuse_dt");
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    QTest::mouseClick(screen->doneButton(), Qt::LeftButton);
    EXPECT_EQ(saleScreen.calls, 2);
}

TEST_F(PaymentScreenTest, GreekTileCaptionsAreCapitalsWithoutAccents)
{
    Language::setCurrentLanguage(QStringLiteral("el"));
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    QStringList captions;
    for (int i = 0; i < 3; ++i) {
        auto* tile = qobject_cast<SalesPaywayCollectionViewCell*>(screen->paywayCollectionView()->cellForItemAtIndexPath({0, i}));
        ASSERT_TRUE(tile);
        captions << tile->titleLabel()->text();
    }
    EXPECT_EQ(captions, QStringList({"ΜΕΤΡΗΤΑ", "ΚΑΡΤΑ", "ΑΛΛΟ"}));
}

TEST_F(PaymentScreenTest, EvenExchangeNeedsNoRow)
{
    auto sale = newSale();
    add(*sale, "A");
    add(*sale, "A", -1);
    show(sale);
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    QTest::mouseClick(screen->doneButton(), Qt::LeftButton);
    EXPECT_EQ(saleScreen.calls, 1);
}

TEST_F(PaymentScreenTest, PickerMarksUsedWaysAndAddsARowForWhatRemains)
{
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    screen->editRowAtIndex(0); // any pad over the screen goes away with the test
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
    screen->selectedPaywayMethodsArray().first()->setValue(4);
    screen->checkBottomViewStatusForSumAndCashValue(std::nullopt);
    const auto tiles = screen->availablePaywayObjectArray();
    ASSERT_EQ(tiles.size(), 3);
    screen->didSelectTileAtIndex(1); // card
    GuiTestApplication::processEvents();
    const auto containers = TopContainerViewController::visibleContainers();
    ASSERT_FALSE(containers.isEmpty());
    auto* picker = qobject_cast<ModelDataPickerTableViewController*>(containers.last()->containerXLNViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->preferredContentSize().height(), 200);
    EXPECT_GE(picker->preferredContentSize().width(), 420);
    const QStringList clipped = FitCheck::clippedTexts(containers.last());
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
    picker->didSelectRow(1); // "03"
    GuiTestApplication::processEvents();
    ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), 2);
    EXPECT_EQ(screen->selectedPaywayMethodsArray().last()->payway(), "03");
    EXPECT_EQ(screen->selectedPaywayMethodsArray().last()->value(), 6.0);
    const auto entries = screen->getCardPaywayObjectFromArray(tiles.at(1)->paywayAvailables);
    EXPECT_FALSE(entries.at(0)->isSelectedAsChecked());
    EXPECT_TRUE(entries.at(1)->isSelectedAsChecked());
}

// Other -> gift card: the gift-card sheet opens (its number, its balance, its redemption) and no row is
// added by the tap; where the sheet cannot open (no redemption for the store, a finished sale's payments),
// the gift-card way is not offered at all.
TEST_F(PaymentScreenTest, AGiftCardIsTakenOnlyThroughItsSheet)
{
    const auto otherWays = [&] {
        QStringList codes;
        for (const auto& tile : screen->availablePaywayObjectArray()) {
            if (tile->code != QLatin1String("other"))
                continue;
            for (const auto& way : tile->paywayAvailables)
                codes << way->code();
        }
        return codes;
    };
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    EXPECT_EQ(otherWays(), QStringList{"30"}) << "no redemption for the store: not offered";
    delete screen;
    screen = nullptr;

    allowGiftCardRedemption();
    show(sale);
    ASSERT_EQ(otherWays(), (QStringList{"30", "40"}));
    // Part paid in cash: the tiles take taps.
    screen->selectedPaywayMethodsArray().first()->setValue(4);
    screen->checkBottomViewStatusForSumAndCashValue(std::nullopt);
    const auto rowsBefore = screen->selectedPaywayMethodsArray();
    auto* sheet = qobject_cast<GiftcardSearchViewController*>(pickOtherWay(QStringLiteral("40")));
    ASSERT_TRUE(sheet) << "a gift card needs its card";
    auto containers = TopContainerViewController::visibleContainers();
    EXPECT_TRUE(sheet->isRedeemMode());
    EXPECT_EQ(screen->selectedPaywayMethodsArray(), rowsBefore) << "no bare gift-card row";
    // The card pays what is due (its sheet's own offer): its redemption becomes a locked row and the cash
    // offered gives way.
    sheet->codeField()->setText(QStringLiteral("9000000000018"));
    ASSERT_TRUE(Taps::tap(sheet->addButton()));
    GuiTestApplication::processEvents();
    ASSERT_EQ(sale->giftCardPaywayTranArray().size(), 1) << sheet->messageLabel()->text().toStdString();
    containers.last()->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
    ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), 1);
    const auto giftRow = screen->selectedPaywayMethodsArray().first();
    EXPECT_EQ(giftRow->payway(), "40");
    EXPECT_EQ(giftRow->isFromGiftCard(), 1);
    EXPECT_EQ(giftRow->value(), 10.0);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 0.0);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    delete screen;
    screen = nullptr;

    // A finished sale's payments: no gift-card way to add.
    auto finished = finishedSale();
    auto* edit = newViewController<SalesPaymentViewController>();
    edit->setTranObject(finished);
    TopContainerViewController::presentVCWithSizeFromVC(edit, TopContainerViewController::Medium, window.get());
    GuiTestApplication::processEvents();
    QStringList finishedWays;
    for (const auto& tile : edit->availablePaywayObjectArray()) {
        for (const auto& way : tile->paywayAvailables)
            finishedWays << way->code();
    }
    EXPECT_FALSE(finishedWays.contains("40")) << finishedWays.join(",").toStdString();
}

// The card is offered what the other rows leave: a part paid another way stays paid, cash gives way, and the
// card's whole offer leaves nothing over the total.
TEST_F(PaymentScreenTest, TheGiftCardIsOfferedWhatTheOtherWaysLeave)
{
    allowGiftCardRedemption();
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    screen->selectedPaywayMethodsArray().first()->setValue(4);
    screen->checkBottomViewStatusForSumAndCashValue(std::nullopt);
    ASSERT_EQ(pickOtherWay(QStringLiteral("30")), nullptr) << "another way adds a row, no sheet";
    ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), 2);
    const auto otherRow = screen->selectedPaywayMethodsArray().last();
    ASSERT_EQ(otherRow->payway(), "30");
    otherRow->setValue(3);
    screen->checkBottomViewStatusForSumAndCashValue(std::nullopt);
    ASSERT_DOUBLE_EQ(screen->remainingValue(), 3.0);

    auto* sheet = qobject_cast<GiftcardSearchViewController*>(pickOtherWay(QStringLiteral("40")));
    ASSERT_TRUE(sheet);
    // The sheet's "still to pay" is the payment screen's: the 3,00 paid another way is off.
    EXPECT_EQ(sheet->totalValueLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(7.0));
    sheet->codeField()->setText(QStringLiteral("9000000000018"));
    // The pad's own Done takes the card, as the button beside it does.
    sheet->numPadViewController()->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    ASSERT_EQ(sale->giftCardPaywayTranArray().size(), 1) << sheet->messageLabel()->text().toStdString();
    EXPECT_EQ(sale->giftCardPaywayTranArray().first()->value(), 7.0) << "the card pays the 10,00 less the 3,00 paid";
    EXPECT_EQ(sheet->totalValueLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(0.0));
    TopContainerViewController::visibleContainers().last()->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
    QStringList ways;
    for (const auto& row : screen->selectedPaywayMethodsArray())
        ways << QStringLiteral("%1 %2").arg(row->payway()).arg(row->value().value_or(0));
    EXPECT_EQ(ways.join(QStringLiteral(", ")).toStdString(), "40 7, 30 3") << "the cash gave way";
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 0.0) << "nothing over the total";
    EXPECT_TRUE(screen->doneButton()->isEnabled());
}

// The terminal's own card way heads the list and says it charges the card; every other card way says it only
// records a payment; with no active terminal, every card way says so.
TEST_F(PaymentScreenTest, TheTerminalsCardWayComesFirstAndTheOthersSayTheyOnlyRecord)
{
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    const auto tiles = screen->availablePaywayObjectArray();
    ASSERT_EQ(tiles.size(), 3);
    const QString charges = Language::translate("labelCardWayChargesTerminal");
    const QString records = Language::translate("labelCardWayRecordsOnly");
    const struct {
        const char* name;
        QVariant active; // the terminal's payment way, or none
        QStringList codes;
        QStringList notes;
    } cases[] = {{"terminal on 03", "03", {"03", "02"}, {charges, records}},
                 {"no terminal", {}, {"02", "03"}, {records, records}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPos::PosArray terminals;
        if (c.active.isValid())
            terminals << QVariantMap{{"type", "Counter"}, {"payway", c.active}, {"currency", "978"}, {"ip", "127.0.0.1"},
                                     {"port", "4000"}, {"timeoutInterval", "5"}, {"status", 1}, {"active", true}};
        ASSERT_TRUE(SetupPos::updatePlistWithPosArray(terminals));
        const auto entries = screen->getCardPaywayObjectFromArray(tiles.at(1)->paywayAvailables);
        QStringList codes, notes;
        for (const auto& entry : entries) {
            codes << entry->code();
            notes << entry->descr().section('\n', 1);
        }
        EXPECT_EQ(codes.mid(0, 2), c.codes);
        EXPECT_EQ(notes.mid(0, 2), c.notes);
    }
    QFile::remove(SetupPos::setupPosPath());
}

// The card ways' popover reads each entry on its own lines (the way, then what it records) at every window
// size a terminal has, in both languages: no note wraps onto a third line, no text is cut.
TEST_F(PaymentScreenTest, TheCardPopoverShowsEachEntryOnItsOwnLines)
{
    Theme::forgetUnknownNames();
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    for (const QString& language : FitCheck::languages()) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)}) {
            const QString where = language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            SCOPED_TRACE(where.toStdString());
            window->resize(size);
            auto sale = newSale();
            add(*sale, "A");
            show(sale);
            screen->resize(size);
            screen->selectedPaywayMethodsArray().first()->setValue(4); // leaves some for a card
            screen->checkBottomViewStatusForSumAndCashValue(std::nullopt);
            GuiTestApplication::processEvents();
            screen->didSelectTileAtIndex(1); // card
            GuiTestApplication::processEvents();
            const auto containers = TopContainerViewController::visibleContainers();
            ASSERT_FALSE(containers.isEmpty());
            auto* picker = qobject_cast<ModelDataPickerTableViewController*>(containers.last()->containerXLNViewController());
            ASSERT_TRUE(picker);
            // Each way's bank icon, named by its code, is in the theme.
            const QStringList clipped = FitCheck::clippedTexts(containers.last()) + FitCheck::unknownThemeNames();
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
            const auto cells = picker->modelDataTableView()->visibleCells();
            ASSERT_GE(cells.size(), 2);
            for (XLNTableViewCell* cell : cells) {
                auto* row = qobject_cast<ModelDataPickerTableViewCell*>(cell);
                ASSERT_TRUE(row);
                XLNLabel* title = row->titleLabel();
                const QFontMetrics fm(title->fittedFont());
                for (const QString& line : title->text().split('\n'))
                    EXPECT_LE(fm.horizontalAdvance(line), title->contentsRect().width())
                        << "\"" << line.toStdString() << "\" wraps";
            }
            if (!shots.isEmpty())
                window->grab().save(QStringLiteral("%1/card-ways-%2-%3x%4.png")
                                        .arg(shots, language)
                                        .arg(size.width())
                                        .arg(size.height()));
            containers.last()->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
            delete screen;
            screen = nullptr;
        }
    }
}

// The cash counter opens whole inside the window at both sizes, with room above and below it.
TEST_F(PaymentScreenTest, TheCashCounterLiesWholeInsideTheWindow)
{
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    // The payment type's default way pays it all; without it the cash tile is open.
    ASSERT_NO_FATAL_FAILURE(clearFirstRow());
    for (const QSize& size : FitCheck::screenSizes()) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        GuiTestApplication::processEvents();
        screen->didSelectTileAtIndex(0); // cash
        GuiTestApplication::processEvents();
        const auto containers = TopContainerViewController::visibleContainers();
        ASSERT_FALSE(containers.isEmpty());
        ASSERT_TRUE(qobject_cast<SalesCashPaywayViewController*>(containers.last()->containerXLNViewController()));
        const QRect panel = containers.last()->panel()->geometry();
        EXPECT_GE(panel.top(), 16);
        EXPECT_LE(panel.bottom(), size.height() - 16);
        containers.last()->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
    window->resize(1024, 768);
}

TEST_F(PaymentScreenTest, FinishedDocumentEditReplacesRowsInOneTransaction)
{
    auto sale = finishedSale();
    const qint64 map = *sale->dt()->map();
    int notified = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, "refreshCashRegisterNotif",
                                                    [&](const Notification&) { ++notified; });

    // Close after an edit leaves the stored rows as they were.
    auto* edit = newViewController<SalesPaymentViewController>();
    edit->setTranObject(sale);
    TopContainerViewController::presentVCWithSizeFromVC(edit, TopContainerViewController::Medium, window.get());
    GuiTestApplication::processEvents();
    EXPECT_FALSE(edit->bottomView()->isVisible());
    EXPECT_FALSE(edit->rightBarButton() && edit->rightBarButton()->isEnabled());
    edit->selectedPaywayMethodsArray().first()->setValue(1);
    edit->didCloseButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND value = 4", {map}), 1);

    // A refused save: the cleared row is still stored and nothing new is.
    auto presentEdit = [&] {
        auto* vc = newViewController<SalesPaymentViewController>();
        vc->setTranObject(sale);
        TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Medium, window.get());
        GuiTestApplication::processEvents();
        vc->salesPaymentTableViewCellDidClearButtonTapped(
            qobject_cast<SalesPaymentTableViewCell*>(vc->paywayTableView()->cellForRowAtIndexPath({0, 0})));
        EXPECT_FALSE(vc->rightBarButton()->isEnabled());
        vc->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("03"));
        EXPECT_TRUE(vc->rightBarButton()->isEnabled());
        return vc;
    };
    db->exec("CREATE TRIGGER refuse_ct BEFORE INSERT ON ct BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto* refused = presentEdit();
    refused->didDoneButtonTapped(refused->rightBarButton());
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ?", {map}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '01' AND value = 4", {map}), 1);
    EXPECT_EQ(notified, 0);
    for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
        alert->dismissWithoutAnswer();
    refused->didCloseButtonTapped(nullptr);
    GuiTestApplication::processEvents();

    // The save allowed: one deleted, one saved, the register screens told.
    db->exec("DROP TRIGGER refuse_ct");
    auto* allowed = presentEdit();
    allowed->didDoneButtonTapped(allowed->rightBarButton());
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ?", {map}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '01'", {map}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '03' AND value = 4", {map}), 1);
    EXPECT_EQ(notified, 1);
}

// A parked sale of 10,00 on which 4,00 was paid, taken up while the payments kept with it cannot be read: the
// screen says so in the cashier's words, offers nothing (never the whole 10,00 again), Done hands nothing
// over, and the kept 4,00 stays. Opened again with the read working, it shows the 4,00 and what is left.
TEST_F(PaymentScreenTest, AParkedSaleWhosePaymentsCannotBeReadIsNeitherOfferedWholeNorHandedOver)
{
    auto parked = newSale();
    add(*parked, "A");
    SalesPaymentRows rows;
    rows.setHeader(parked->dt());
    rows.setPaywayDoctype("PS");
    rows.setTotalPayValue(10);
    rows.setRemainingValue(10);
    rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode("01"), 4);
    Error error;
    ASSERT_TRUE(parked->applyCtModelsAndUpdateWithError(rows.rows(), true, &error)) << error.detail().toStdString();
    const qint64 map = *parked->dt()->map();
    const auto kept = [&] {
        return QList<qint64>{count("SELECT COUNT(*) FROM ct_temp WHERE map = ?", {map}),
                             count("SELECT SUM(value * 100) FROM ct_temp WHERE map = ?", {map}),
                             count("SELECT COUNT(*) FROM ct"), count("SELECT COUNT(*) FROM dt")};
    };
    const auto before = kept();
    ASSERT_EQ(before.at(1), 400);
    auto resumed = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(resumed->editTransaction(DtTemp::loadWithMapAndPda(map, "PDA1"), &error));

    RefusedReads::refuse(QStringLiteral("FROM ct_temp WHERE map = ?"), -1);
    show(resumed);
    QStringList told;
    for (const auto& alert : AlertControllerMethods::visibleAlerts())
        told << alert.message;
    // The card charges, read from the same kept rows, say that they could not be read too.
    EXPECT_TRUE(told.contains(Language::translate(QStringLiteral("alertMessageKeptPaymentsUnread")))) << told.join(" | ").toStdString();
    for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
        alert->dismissWithoutAnswer();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty()) << "the whole amount offered again";
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    QTest::mouseClick(screen->doneButton(), Qt::LeftButton);
    screen->didDoneButtonTapped(screen->doneButton());
    EXPECT_EQ(saleScreen.calls, 0);
    for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
        alert->dismissWithoutAnswer();
    delete screen;
    screen = nullptr;
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    RefusedReads::clear();
    EXPECT_EQ(kept(), before);

    show(resumed);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), 1);
    EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->value(), 4.0);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 6.0);
}

// The history's payment screen corrects a finished sale (4,00 cash and 6,00 card): the cash row cleared, 4,00 by
// another way added. While the stored rows cannot be read the save is refused in the user's words and the
// stored rows stay (never the cleared one kept beside the new); readable again, the same save goes through.
TEST_F(PaymentScreenTest, AFinishedSalesCorrectionIsRefusedWhileItsStoredPaymentsCannotBeRead)
{
    auto sale = finishedSale();
    const qint64 map = *sale->dt()->map();
    auto* vc = newViewController<SalesPaymentViewController>();
    vc->setTranObject(sale);
    TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Medium, window.get());
    GuiTestApplication::processEvents();
    vc->salesPaymentTableViewCellDidClearButtonTapped(
        qobject_cast<SalesPaymentTableViewCell*>(vc->paywayTableView()->cellForRowAtIndexPath({0, 0})));
    vc->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("03"));
    ASSERT_TRUE(vc->rightBarButton()->isEnabled());
    const auto stored = [&] {
        return QList<qint64>{count("SELECT COUNT(*) FROM ct WHERE map = ?", {map}),
                             count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '01' AND value = 4", {map}),
                             count("SELECT SUM(value * 100) FROM ct WHERE map = ?", {map})};
    };
    const auto before = stored();
    ASSERT_EQ(before, (QList<qint64>{2, 1, 1000}));

    RefusedReads::refuse(QStringLiteral("SELECT * FROM ct WHERE map = ? AND pda = ? ORDER BY line"), -1);
    vc->didDoneButtonTapped(vc->rightBarButton());
    GuiTestApplication::processEvents();
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    RefusedReads::clear();
    QStringList told;
    for (const auto& alert : AlertControllerMethods::visibleAlerts())
        told << alert.message;
    EXPECT_EQ(told, QStringList{Language::translate(QStringLiteral("alertMessageStoredPaymentsUnread"))});
    EXPECT_EQ(stored(), before);
    for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
        alert->dismissWithoutAnswer();

    vc->didDoneButtonTapped(vc->rightBarButton());
    GuiTestApplication::processEvents();
    EXPECT_EQ(stored(), (QList<qint64>{2, 0, 1000}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '03' AND value = 4", {map}), 1);
}

TEST_F(PaymentScreenTest, ScreensFitInGreekAndEnglish)
{
    Theme::forgetUnknownNames();
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : FitCheck::screenSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            window->resize(size);
            auto sale = newSale();
            add(*sale, "A");
            add(*sale, "B", 3);
            show(sale);
            screen->selectedPaywayMethodsArray().first()->setValue(10);
            screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("02"));
            // In this order: the sizes are checked once the screen has its size.
            QStringList clipped = FitCheck::clippedTextsAt(screen, size);
            clipped += FitCheck::smallTexts(screen);
            // The rows' icons, named by the way's type while the screen runs, are in the theme.
            clipped += FitCheck::unknownThemeNames();
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();

            auto* cash = newFromXib<SalesCashPaywayViewController>();
            cash->setCashScreenViewType(1);
            cash->setRemainingValue(37.40);
            auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
                cash, TopContainerViewController::NarrowTall, window.get());
            GuiTestApplication::processEvents();
            cash->didBankNoteTapped(3);
            cash->didBankNoteTapped(3);
            // The narrowest tile with the widest count: twelve cents.
            for (int i = 0; i < 12; ++i)
                cash->didCoinTapped(4);
            GuiTestApplication::processEvents();
            EXPECT_EQ(cash->bankNoteButtons().at(3)->countBadge()->text(), QStringLiteral("×2"));
            EXPECT_TRUE(cash->bankNoteButtons().at(3)->countBadge()->isVisible());
            EXPECT_EQ(cash->coinButtons().at(4)->countBadge()->text(), QStringLiteral("×12"));
            EXPECT_FALSE(cash->coinButtons().at(0)->countBadge()->isVisible());
            // Clipped, under the caption size or too faint on its fill: the counts on the tiles included.
            const auto unreadable = [&] {
                return FitCheck::unreadableTexts(container->panel()) + FitCheck::lowContrastTexts(container->panel());
            };
            QStringList cashClipped = unreadable();
            EXPECT_TRUE(cashClipped.isEmpty()) << cashClipped.join("\n").toStdString();
            EXPECT_EQ(cash->returnValueLabel()->text(), language == "en" ? QStringLiteral("(-€2.72)") : QStringLiteral("(-2,72 €)"));
            cash->didNumButtonTapped();
            GuiTestApplication::processEvents();
            cashClipped = unreadable();
            EXPECT_TRUE(cashClipped.isEmpty()) << cashClipped.join("\n").toStdString();
            container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
            delete screen;
            screen = nullptr;
        }
    }
}

// With TAMEIO_SCREENSHOT_DIR set, leaves pictures of the screen with two rows there (for a look by eye).
TEST_F(PaymentScreenTest, ScreenshotWithTwoRows)
{
    const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TAMEIO_SCREENSHOT_DIR not set";
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : FitCheck::screenSizes()) {
            window->resize(size);
            auto sale = newSale();
            add(*sale, "A", 3);
            add(*sale, "B", 3);
            show(sale);
            screen->selectedPaywayMethodsArray().first()->setValue(20);
            screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("02"));
            FitCheck::clippedTextsAt(screen, size);
            screen->grab().save(QStringLiteral("%1/payment-%2-%3.png").arg(dir, language).arg(size.width()));
            screen->selectedPaywayMethodsArray().last()->setValue(10);
            screen->checkBottomViewStatusForSumAndCashValue(std::nullopt);
            screen->paywayTableView()->reloadData();
            GuiTestApplication::processEvents();
            screen->grab().save(QStringLiteral("%1/payment-remaining-%2-%3.png").arg(dir, language).arg(size.width()));

            auto* cash = newFromXib<SalesCashPaywayViewController>();
            cash->setCashScreenViewType(1);
            cash->setRemainingValue(37.40);
            auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
                cash, TopContainerViewController::NarrowTall, window.get());
            GuiTestApplication::processEvents();
            cash->didBankNoteTapped(3);
            cash->didBankNoteTapped(3);
            for (int i = 0; i < 12; ++i)
                cash->didCoinTapped(4);
            GuiTestApplication::processEvents();
            window->grab().save(QStringLiteral("%1/cash-%2-%3.png").arg(dir, language).arg(size.width()));
            container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
            delete screen;
            screen = nullptr;
        }
    }
}

// The faded Complete answers a finger: what is still to pay, or by how much the payments pass the total,
// in the screen's language; the sale stays open.
TEST_F(PaymentScreenTest, TheFadedCompleteSaysWhatIsLeftToPay)
{
    FitCheck::inEveryLanguageAndSize(window.get(), [&](const QString& language, const QSize& size) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(size.width()));
        auto sale = newSale();
        add(*sale, "A");
        show(sale);
        screen->salesPaymentTableViewCellDidClearButtonTapped(
            qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0})));
        payCash({"5"});
        ASSERT_FALSE(screen->doneButton()->isEnabled());
        ASSERT_TRUE(Taps::tap(screen->doneButton()));
        auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleNotAvailableNow"));
        EXPECT_EQ(alerts.first().messageKey, Language::translate("alertMessagePaymentDoneRemaining")
                                                 .arg(GlobalFormatters::currencyFormatter().stringFromNumber(5.0)));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        EXPECT_EQ(saleScreen.sender, nullptr) << "nothing was completed";

        payCash({"5"});
        ASSERT_TRUE(screen->doneButton()->isEnabled());
        ASSERT_TRUE(lowerTotalBy(sale, 2.0));
        ASSERT_FALSE(screen->doneButton()->isEnabled());
        ASSERT_TRUE(Taps::tap(screen->doneButton()));
        alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().messageKey, Language::translate("alertMessagePaymentDoneOverpaid")
                                                 .arg(GlobalFormatters::currencyFormatter().stringFromNumber(2.0)));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        delete screen;
        screen = nullptr;
    });
}

// The cash sheet's Done is faded while nothing is counted (at its opening, and after a note counted and
// cleared to 0,00): a finger on it is told what to tap, in the screen's language, and no payment is taken.
TEST_F(PaymentScreenTest, TheCashSheetsFadedDoneSaysWhatToCount)
{
    FitCheck::inEveryLanguageAndSize(window.get(), [&](const QString& language, const QSize& size) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(size.width()));
        auto sale = newSale();
        add(*sale, "A");
        show(sale);
        ASSERT_NO_FATAL_FAILURE(clearFirstRow());
        const int rows = int(screen->selectedPaywayMethodsArray().size());
        screen->didSelectTileAtIndex(0); // cash
        GuiTestApplication::processEvents();
        const auto containers = TopContainerViewController::visibleContainers();
        ASSERT_FALSE(containers.isEmpty());
        auto* cash = qobject_cast<SalesCashPaywayViewController*>(containers.last()->containerXLNViewController());
        ASSERT_TRUE(cash);
        for (const bool countedThenCleared : {false, true}) {
            SCOPED_TRACE(countedThenCleared ? "a note counted and cleared" : "nothing counted");
            if (countedThenCleared) {
                cash->didBankNoteTapped(3);
                ASSERT_TRUE(cash->rightBarButton()->isEnabled());
                cash->didCancelButtonTapped();
                GuiTestApplication::processEvents();
            }
            ASSERT_FALSE(cash->rightBarButton()->isEnabled());
            ASSERT_TRUE(Taps::tap(cash->rightBarButton())) << "the faded Done is out of reach";
            GuiTestApplication::processEvents();
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageCashNothingCounted"));
            EXPECT_TRUE(Language::hasKey(alerts.first().messageKey, language));
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            GuiTestApplication::processEvents();
            EXPECT_EQ(int(screen->selectedPaywayMethodsArray().size()), rows) << "a payment was taken";
        }
        containers.last()->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
        delete screen;
        screen = nullptr;
    });
}

// The cash sheet with nothing counted, its faded Done tapped: the sheet and its word stand whole.
TEST_F(PaymentScreenTest, TheCashSheetsFadedDoneAndItsWordStandWhole)
{
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), QStringLiteral("cash-sheet-faded-done"),
        [&]() -> QWidget* {
            auto* cash = newFromXib<SalesCashPaywayViewController>();
            cash->setCashScreenViewType(1);
            cash->setRemainingValue(37.40);
            TopContainerViewController::presentFromBottomVCWithSizeFromVC(cash, TopContainerViewController::NarrowTall,
                                                                         window.get());
            GuiTestApplication::processEvents();
            EXPECT_FALSE(cash->rightBarButton()->isEnabled());
            EXPECT_TRUE(Taps::tap(cash->rightBarButton()));
            GuiTestApplication::processEvents();
            EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "the faded Done said nothing";
            return window.get();
        },
        [] {
            while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
                GuiTestApplication::processEvents();
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// A return pays the customer back: its amount is titled as one to refund, a sale's as one to pay, in both
// languages.
TEST_F(PaymentScreenTest, AReturnsAmountIsOneToRefund)
{
    db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
             "handwritten, mydata_cancel_doc_success) VALUES ('RET', 'Return', 3, 1, 0, 0, 1, 'PR', 0, 0)");
    db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'RET', 3)");
    PersistentRecord::uncacheAllModels();
    const struct {
        const char* doccode;
        const char* title;
    } cases[] = {{"RET", "labelValueRefund"}, {"RCP", "labelValue"}};
    for (const char* language : {"el", "en"}) {
        Language::setCurrentLanguage(QString::fromLatin1(language));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.doccode);
            auto sale = newSale(QString::fromLatin1(c.doccode));
            add(*sale, QStringLiteral("A"));
            delete screen;
            show(sale);
            EXPECT_EQ(screen->valueTitleLabel()->text(), Language::translate(QString::fromLatin1(c.title)));
        }
    }
}

// A payment type whose default way pays only through a sheet of its own (the gift card, the active terminal's
// card way) opens the screen with no row: Done stays off until a way is picked, and nothing is finished as
// paid with no card taken. A plain default way still gives the row of what is due.
TEST_F(PaymentScreenTest, ADefaultWayThatNeedsItsOwnSheetOpensNoRow)
{
    allowGiftCardRedemption();
    const struct {
        const char* name;
        QString way;
        bool terminalOnIt;
        int rows;
    } cases[] = {
        {"gift card", "40", false, 0},
        {"the terminal's card way", "02", true, 0},
        {"a card way no terminal charges", "02", false, 1},
        {"cash", "01", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("UPDATE payway_doctype SET payway = ? WHERE code = 'PS'", {c.way});
        PersistentRecord::uncacheAllModels();
        SetupPos::PosArray terminals;
        if (c.terminalOnIt)
            terminals << QVariantMap{{"type", "Counter"}, {"payway", "02"}, {"currency", "978"}, {"ip", "127.0.0.1"},
                                     {"port", "4000"}, {"timeoutInterval", "5"}, {"status", 1}, {"active", true}};
        ASSERT_TRUE(SetupPos::updatePlistWithPosArray(terminals));
        auto sale = newSale();
        add(*sale, "A");
        show(sale);
        ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), c.rows);
        if (c.rows == 0) {
            EXPECT_FALSE(screen->doneButton()->isEnabled());
            EXPECT_DOUBLE_EQ(screen->remainingValue(), 10.0);
            ASSERT_TRUE(Taps::tap(screen->doneButton()));
            EXPECT_EQ(saleScreen.calls, 0) << "nothing was completed";
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        } else {
            EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->payway(), c.way);
            EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->value(), 10.0);
        }
        delete screen;
        screen = nullptr;
    }
    QFile::remove(SetupPos::setupPosPath());
}

// The cash counter's number pad takes the keys typed as soon as it shows, before any tap on it: opened on the
// pad, or switched to it from the notes and coins. An amount typed and Enter is the cash given.
TEST_F(PaymentScreenTest, TheCashPadTakesKeysBeforeItIsTapped)
{
    const struct {
        const char* what;
        int viewType;
    } cases[] = {{"opened on the pad", 2}, {"switched to the pad", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("UPDATE pos_per_store SET view_cash_screen = ?", {c.viewType});
        window->activateWindow();
        PersistentRecord::uncacheAllModels();
        auto sale = newSale();
        add(*sale, "A");
        show(sale);
        ASSERT_NO_FATAL_FAILURE(clearFirstRow());
        screen->didSelectTileAtIndex(0); // cash
        GuiTestApplication::processEvents();
        const auto containers = TopContainerViewController::visibleContainers();
        ASSERT_FALSE(containers.isEmpty());
        auto* cash = qobject_cast<SalesCashPaywayViewController*>(containers.last()->containerXLNViewController());
        ASSERT_TRUE(cash);
        if (c.viewType == 1) {
            ASSERT_TRUE(Taps::tap(cash->numModeButton()));
        }
        ASSERT_TRUE(cash->numPadViewController()->isVisible());
        Taps::typeByHand(QStringLiteral("20"), 60);
        EXPECT_EQ(cash->numPadViewController()->getNumberValue(), std::optional<double>(20))
            << "the keys did not reach the pad";
        Taps::pressKey(Qt::Key_Return);
        EXPECT_DOUBLE_EQ(cash->cashValue(), 20.0) << "the typed amount is not the cash given";
        containers.last()->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
        delete screen;
        screen = nullptr;
    }
}
