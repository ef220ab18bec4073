// A wedge scanner's burst on every place of the sale a cashier may leave the focus: a pad open over a line,
// a sheet open over the sale, letters typed into the item search, an Enter that comes late, a till slow to
// read its keys, the payment page, the completion page, every sheet of the sale's menu, shortcuts and
// buttons (a field of a sheet often takes the focus as it opens), a gift-card document; the lists that open
// over the sale (the parked sales, the history) and a document's details over them; every tile of the main
// screen (the history, the goods receipts, the settings and their pages). Every burst lands once on the
// sale, in a field that takes codes (a card's number), in the list on top, or is refused with a word on
// screen; none goes silently, none changes what lies out of sight, and a field the hand typed into keeps its
// words and the focus. The codes are typed as a scanner types them, Shift around every capital.

#include "WalkFixture.h"
#include "support/BusyTill.h"
#include "support/FitCheck.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/checkout/SalesPaywayObject.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/history/HistoryPredicate.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/history/ui/TransactionsHistoryTableViewCell.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "settings/GeneralSettingsViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/controls/SearchTextFieldView.h"
#include "ui/transaction/GiftcardSearchViewController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <iostream>

namespace {

const QString kCode = QStringLiteral("5201234000018");
// Codes of labels, cards and vouchers as a scanner types them: 4 to 20 characters, letters of both cases
// (Shift pressed around each capital) and digits. No item carries them.
const QStringList kLabelCodes{QStringLiteral("AB12"), QStringLiteral("Gc7Q2k9XzT4mW8pR5vN1"),
                              QStringLiteral("box0001")};
// The fields that take codes: a scanner's burst belongs in them (by object or accessible name).
const QStringList kCodeFields{QStringLiteral("itemSearchField"), QStringLiteral("itemSearchTypedBarcodeField"),
                              QStringLiteral("giftcardNumber"), QStringLiteral("voucherCode"),
                              QStringLiteral("customerCardField")};

bool isCodeField(const QWidget* w)
{
    return w && (kCodeFields.contains(w->objectName()) || kCodeFields.contains(w->accessibleName()));
}

QString textOf(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->toPlainText();
    return {};
}

bool isTypedField(const QWidget* w)
{
    auto* line = qobject_cast<const QLineEdit*>(w);
    auto* plain = qobject_cast<const QPlainTextEdit*>(w);
    return w && w->isVisible() && ((line && !line->isReadOnly()) || (plain && !plain->isReadOnly()));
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
    static SalesContainerViewController* sale() { return Taps::shown<SalesContainerViewController>(); }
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
    static bool padOpen() { return Taps::shown<NumPadViewController>() != nullptr; }

    // The document discount pad opened from the totals (the summary button first when a scan left them
    // closed) with 150 typed: more than the whole, so its Done is refused.
    static void openTheDiscountPadWith150(NumPadViewController** pad)
    {
        const auto addDiscount = [] {
            for (XLNButton* button : sale()->findChildren<XLNButton*>()) {
                if (button->isVisible() && button->accessibleName() == QLatin1String("addDiscount"))
                    return button;
            }
            return static_cast<XLNButton*>(nullptr);
        };
        if (!addDiscount()) {
            ASSERT_TRUE(Taps::tapName(QStringLiteral("summaryButton")));
        }
        Taps::settle();
        ASSERT_NE(addDiscount(), nullptr) << "no add-discount row";
        ASSERT_TRUE(Taps::tap(addDiscount()));
        Taps::settle();
        *pad = Taps::shown<NumPadViewController>();
        ASSERT_NE(*pad, nullptr);
        for (const QString& digit : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("0")})
            ASSERT_TRUE(Taps::tapText(digit, *pad));
    }
    // The saved lines of every document the till holds open or parked.
    static std::string savedLines()
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(qty), 0) AS q FROM pt_temp"));
        return rows.isEmpty() ? std::string()
                              : (rows.first().value(QStringLiteral("n")).toString() + QStringLiteral(" lines, qty ")
                                 + rows.first().value(QStringLiteral("q")).toString())
                                    .toStdString();
    }
    // Parks `count` sales of one line each from the menu; the sale on screen is then empty.
    void parkSales(int count)
    {
        for (int parked = 0; parked < count; ++parked) {
            Taps::scan(kCode);
            ASSERT_EQ(items(), 1);
            ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenu")));
            ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenuPark"),
                                      Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))));
            closeEverySheet();
            ASSERT_EQ(items(), 0);
        }
    }
    // Opens the list `entry` of the sale's menu over the sale.
    static void openList(const char* entry)
    {
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenu")));
        ASSERT_TRUE(Taps::tapText(QString::fromLatin1(entry), Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))));
        Taps::settle();
        ASSERT_NE(Taps::shown<SalesHistoryViewController>(), nullptr) << "no list opened";
    }
    // A visible field that takes codes on the top sheet (the sale screen's own item search left out).
    static QLineEdit* codeFieldOnTop()
    {
        TopContainerViewController* top = Taps::topSheet();
        if (!top)
            return nullptr;
        for (QLineEdit* field : top->findChildren<QLineEdit*>()) {
            if (field->isVisible() && isCodeField(field) && field->objectName() != QStringLiteral("itemSearchField"))
                return field;
        }
        return nullptr;
    }
    // A burst typed on whatever is on top now: the item joins the sale once, or a field that takes codes on
    // top gets the code, or a word says why not (answered). A field the hand types into (a word typed
    // first) keeps its words and the focus, and takes the next key typed by hand.
    void burstLands(const QString& where, const QString& code = kCode)
    {
        SCOPED_TRACE(("a burst on: " + where).toStdString());
        QPointer<QWidget> hand = isTypedField(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
        if (hand && isCodeField(hand))
            hand = nullptr;
        if (hand) {
            Taps::typeByHand(QStringLiteral("7"), 60);
            // A moment later, as a hand moves from the keys to the scanner.
            QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
        }
        const QString typed = hand ? textOf(hand) : QString();
        QLineEdit* codes = codeFieldOnTop();
        const int before = items();
        const int alertsBefore = int(AlertControllerMethods::visibleAlerts().size());
        // Words typed into the sale's search before the sheet opened over it.
        auto* beneath = qobject_cast<QLineEdit*>(Taps::findByName(QStringLiteral("itemSearchField")));
        const bool covered = Taps::topSheet() != base.data();
        if (beneath && covered && beneath != hand.data())
            beneath->setText(QStringLiteral("zz"));
        const QPointer<TopContainerViewController> top = Taps::topSheet();
        Taps::scan(code);
        const bool refused = int(AlertControllerMethods::visibleAlerts().size()) > alertsBefore
            && lastAlert().titleKey == QStringLiteral("alertTitleScanRefused");
        if (codes) {
            EXPECT_EQ(items(), before) << "the code of a card went to the sale";
            EXPECT_EQ(codes->text(), code) << "the code did not reach the field that takes it";
        } else {
            EXPECT_TRUE(items() == before + 1 || refused)
                << "the burst was lost: " << before << " -> " << items() << " items, last word "
                << lastAlert().titleKey.toStdString() << " / " << lastAlert().message.toStdString();
            EXPECT_LE(items(), before + 1);
            // A line joins only in sight: whatever covered the sale closed first (a pad), else nothing changed.
            if (items() == before + 1) {
                EXPECT_EQ(Taps::topSheet(), base.data()) << "a line joined the sale under a cover";
            }
            if (refused && covered) {
                EXPECT_TRUE(top && top->isVisible()) << "the sheet closed";
                if (beneath && beneath != hand.data()) {
                    EXPECT_EQ(beneath->text(), QStringLiteral("zz")) << "the search under the sheet was overwritten";
                }
            }
        }
        if (beneath && covered && beneath != hand.data())
            beneath->clear();
        if (refused) {
            EXPECT_FALSE(lastAlert().message.startsWith(QLatin1String("alertMessage"))) << "the word is translated";
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
            Taps::settle();
        }
        if (hand) {
            EXPECT_EQ(textOf(hand), typed) << "the code was typed into the field the hand typed into";
            EXPECT_EQ(QApplication::focusWidget(), hand.data()) << "the focus left the field typed into";
            Taps::typeByHand(QStringLiteral("8"), 60);
            EXPECT_EQ(textOf(hand), typed + QStringLiteral("8")) << "a key typed after the scan was lost";
        }
    }

    // Where a burst typed on whatever is on top now landed: "sale" (an item on the sale on top), "code
    // field" (a field that takes codes holds it whole), "list" (the list on top searches it), "kept" (the
    // text field the focus was in holds it whole, with its words before it), "refused" (a word on screen,
    // translated, answered), or "lost". Counted in `landings`.
    QString landing(const QString& code)
    {
        const int before = items();
        const auto alertsBefore = AlertControllerMethods::visibleAlerts().size();
        QPointer<QWidget> focus = isTypedField(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
        const QString focusTextBefore = textOf(focus);
        Taps::scan(code);
        QString where = QStringLiteral("lost");
        QLineEdit* field = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QLineEdit* line : top->findChildren<QLineEdit*>()) {
                if (line->isVisible() && isCodeField(line) && line->text() == code)
                    field = line;
            }
        }
        auto* list = Taps::shown<TransactionsHistoryViewController>();
        if (AlertControllerMethods::visibleAlerts().size() > alertsBefore) {
            const auto alert = lastAlert();
            EXPECT_EQ(alert.titleKey, QStringLiteral("alertTitleScanRefused")) << alert.message.toStdString();
            EXPECT_FALSE(alert.message.startsWith(QLatin1String("alertMessage"))) << "the word is not translated";
            if (alert.titleKey == QStringLiteral("alertTitleScanRefused"))
                where = QStringLiteral("refused");
            EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
            Taps::settle();
        } else if (before >= 0 && items() == before + 1) {
            where = QStringLiteral("sale");
        } else if (field) {
            where = QStringLiteral("code field");
        } else if (list && list->isVisible() && list->searchTextFieldView()->text() == code) {
            where = QStringLiteral("list");
        } else if (focus && textOf(focus) == focusTextBefore + code) {
            where = QStringLiteral("kept");
        }
        if (before >= 0 && where != QStringLiteral("sale")) {
            EXPECT_EQ(items(), before) << "the sale changed out of sight";
        }
        landings[where] += 1;
        return where;
    }

    // A screen took the code for what it shows, or said why not: neither lost nor left in a field as typed
    // (a search that then finds nothing is no answer).
    static ::testing::AssertionResult takenOrRefused(const QString& where)
    {
        if (where == QStringLiteral("lost") || where == QStringLiteral("kept"))
            return ::testing::AssertionFailure() << "the burst was " << where.toStdString();
        return ::testing::AssertionSuccess();
    }

    // A document's details, opened by a tap on the first row of the list on top; false when it lists none.
    static bool openFirstRow(TransactionsHistoryViewController* list)
    {
        for (auto* row : list->transactionsHistoryTableView()->findChildren<TransactionsHistoryTableViewCell*>()) {
            if (row->isVisible())
                return Taps::tap(row);
        }
        return false;
    }

    QMap<QString, int> landings;

    void TearDown() override
    {
        if (!landings.isEmpty()) {
            std::cout << "bursts landed:";
            for (auto it = landings.cbegin(); it != landings.cend(); ++it)
                std::cout << " " << it.key().toStdString() << " " << it.value();
            std::cout << std::endl;
        }
        WalkTest::TearDown();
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
        EXPECT_EQ(items(), 5) << "the code did not add its item";
        EXPECT_EQ(searchText(), QStringLiteral("kou")) << "the letters were lost to the scan";
        Taps::pressKey(Qt::Key_Escape);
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
        EXPECT_EQ(items(), 6) << "the code did not add its item";
        EXPECT_EQ(searchText(), QStringLiteral("kou")) << "the letters were lost to the scan";
        Taps::pressKey(Qt::Key_Escape);
        closeEverySheet();
    }
    for (const char* sheet : {"selectSalesCashierButton", "masterInfoButton"}) {
        SCOPED_TRACE(std::string("a sheet is open over the sale: ") + sheet);
        ASSERT_TRUE(Taps::tapName(QString::fromLatin1(sheet)));
        QPointer<TopContainerViewController> top = Taps::topSheet();
        ASSERT_NE(top.data(), base.data());
        Taps::scan(kCode);
        EXPECT_EQ(items(), 6) << "a line joined the sale out of sight";
        EXPECT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleScanRefused")) << "refused without a word";
        EXPECT_TRUE(top && top->isVisible()) << "the sheet closed";
        // The word stands whole over the sheet.
        QStringList problems;
        for (TopContainerViewController* shown : TopContainerViewController::visibleContainers()) {
            if (shown != base.data())
                problems += FitCheck::unreadableOrCut(shown) + FitCheck::overlappingTexts(shown);
        }
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        shot(QStringLiteral("scan-refused-under-%1-%2").arg(QLatin1String(sheet), GetParam()));
        closeEverySheet();
    }
    {
        SCOPED_TRACE("the payment page");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
        auto* payment = Taps::shown<SalesPaymentViewController>();
        ASSERT_NE(payment, nullptr);
        Taps::scan(kCode);
        EXPECT_EQ(items(), 6) << "no line is added while paying";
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
        EXPECT_EQ(Taps::shown<SalesPaymentViewController>(), payment) << "the payment page stays";
    }
}

// Every sheet the sale screen opens (its menu, its shortcuts, its buttons and a line's), the completion page
// with its e-mail field and a gift-card document: a burst lands on the top screen.
TEST_P(ScanWalk, ABurstOnEverySheetLandsOnTheTopScreen)
{
    Taps::scan(kCode);
    ASSERT_EQ(items(), 1);
    const auto eachSheet = [&](const QString& what, const std::function<void()>& open) {
        open();
        Taps::settle();
        if (Taps::topSheet() && Taps::topSheet() != base.data())
            burstLands(what);
        closeEverySheet();
    };

    // The menu's entries that open a sheet (the document types are a level of their own, walked below).
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenu")));
    const QStringList entries = tilesIn(QStringLiteral("leftBottomMenuContainerView"));
    Taps::tapText(QStringLiteral("labelBottomMenu"));
    ASSERT_FALSE(entries.isEmpty());
    QString documentTypes;
    for (const QString& entry : entries) {
        Taps::tapText(QStringLiteral("labelBottomMenu"));
        Taps::tapText(entry, Taps::findByName(QStringLiteral("leftBottomMenuContainerView")));
        Taps::settle();
        if (Taps::topSheet() && Taps::topSheet() != base.data()) {
            burstLands(entry);
        } else if (Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))) {
            documentTypes = entry;
            Taps::tapText(QStringLiteral("labelBottomMenu"));
        }
        closeEverySheet();
    }
    for (const QString& shortcut : tilesIn(QStringLiteral("bottomMenuContainerControllerView"))) {
        eachSheet(shortcut, [&] {
            Taps::tapText(shortcut, Taps::findByName(QStringLiteral("bottomMenuContainerControllerView")));
        });
    }
    // A line to open (the menu's Park or Delete may have left the sale empty: no burst joins it under a sheet).
    for (const char* name : {"masterInfoButton", "selectCustomerButton", "selectSalesCashierButton",
                             "quantityChangeButton", "descrLabel"}) {
        if (items() == 0)
            Taps::scan(kCode);
        ASSERT_GT(items(), 0);
        eachSheet(QString::fromLatin1(name), [&] { Taps::tapName(QString::fromLatin1(name)); });
    }

    // The completion page: its e-mail field takes no code.
    {
        SCOPED_TRACE("the completion page");
        ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
        auto* payment = Taps::shown<SalesPaymentViewController>();
        ASSERT_NE(payment, nullptr);
        ASSERT_TRUE(payment->doneButton()->isEnabled());
        ASSERT_TRUE(Taps::tap(payment->doneButton()));
        SalesCompletionViewController* completion = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (completion = Taps::shown<SalesCompletionViewController>()) != nullptr; },
                                    QtWaitsForGtest::kDefaultWaitMs));
        const QPointer<TopContainerViewController> saleSheet = base;
        base = completion->topContainerViewController();
        // What the printing and the e-invoicing said first (no peer answers here) is answered.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            closeEverySheet();
            return completion->doneButton()->isEnabled() && Taps::topSheet() == base.data();
        }, QtWaitsForGtest::kDefaultWaitMs));
        const int sold = items();
        burstLands(QStringLiteral("the completion page"));
        // Its word says what to do next, not what is already done.
        Taps::scan(kCode);
        EXPECT_EQ(lastAlert().message, Language::translate(QStringLiteral("alertMessageScanSaleFinished")));
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
        ASSERT_TRUE(completion->emailTextField()->isVisible()) << "the completion page offers no e-mail";
        for (const QString& code : QStringList{kCode} + kLabelCodes) {
            ASSERT_TRUE(Taps::tap(completion->emailTextField()));
            burstLands(QStringLiteral("the completion page's e-mail field"), code);
        }
        EXPECT_EQ(items(), sold) << "a finished sale took a line";
        ASSERT_TRUE(Taps::tap(completion->doneButton()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Taps::shown<SalesCompletionViewController>(); }, QtWaitsForGtest::kDefaultWaitMs));
        base = saleSheet;
        closeEverySheet();
    }

    // A gift-card document, if the document types offer one: the card's number takes the code.
    if (documentTypes.isEmpty())
        return;
    // The level opens from the menu's first entry, which names the document now on screen.
    const auto openTypes = [] {
        Taps::tapText(QStringLiteral("labelBottomMenu"));
        QWidget* panel = Taps::findByName(QStringLiteral("leftBottomMenuContainerView"));
        for (auto* tile : panel ? panel->findChildren<DataPickerCollectionViewCell*>() : QList<DataPickerCollectionViewCell*>()) {
            if (tile->isVisible() && tile->indexPath().row == 0)
                return Taps::tap(tile);
        }
        return false;
    };
    ASSERT_TRUE(openTypes());
    const QStringList types = tilesIn(QStringLiteral("leftBottomMenuContainerView"));
    Taps::tapText(QStringLiteral("labelBottomMenu"));
    bool giftcard = false;
    for (const QString& type : types) {
        ASSERT_TRUE(openTypes());
        if (!Taps::tapText(type, Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))))
            Taps::tapText(QStringLiteral("labelBottomMenu"));
        closeEverySheet();
        auto* screen = Taps::shown<GiftcardSearchViewController>();
        if (!screen || !sale() || !sale()->tranObject() || !sale()->tranObject()->isGiftCardTransaction())
            continue;
        QLineEdit* card = screen->codeField();
        giftcard = true;
        SCOPED_TRACE(type.toStdString());
        card->clear();
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        Taps::scan(kCode);
        EXPECT_EQ(card->text(), kCode) << "the card's number vanished";
        card->clear();
        // An amount tapped on the pad first: the code is no amount.
        auto* pad = screen->findChild<NumPadViewController*>();
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(Taps::tapText(QStringLiteral("1"), pad));
        pad->setFocus(Qt::OtherFocusReason);
        const auto cards = sale()->tranObject()->giftCardTranArray().size();
        Taps::scan(kCode);
        // With its amount the card is issued at the code's Enter; else its number waits in the field.
        EXPECT_TRUE(card->text() == kCode || sale()->tranObject()->giftCardTranArray().size() == cards + 1)
            << "the card's number vanished from the pad: " << card->text().toStdString();
        break;
    }
    EXPECT_TRUE(giftcard) << "no gift-card document among: " << types.join(", ").toStdString();
}

// The parked sales' list and the history, each opened over the sale: a code finds what the list shows or
// is refused with a word, typed anywhere on it (its search too), and never joins the sale under the list;
// a document's details pushed over the list refuse it.
TEST_P(ScanWalk, AListOverTheSaleFindsOrRefusesAndTheSaleStaysAsItWas)
{
    // Two sales parked from the menu; the sale on screen is empty.
    ASSERT_NO_FATAL_FAILURE(parkSales(2));
    for (const char* entry : {"labelBottomMenuUnpark", "labelBottomMenuHistory"}) {
        SCOPED_TRACE(entry);
        ASSERT_NO_FATAL_FAILURE(openList(entry));
        auto* list = Taps::shown<SalesHistoryViewController>();
        ASSERT_NE(list, nullptr) << "no list opened";
        // Wherever the focus is left on the list.
        for (const QString& code : QStringList{kCode} + kLabelCodes) {
            SCOPED_TRACE(code.toStdString());
            if (QWidget* focus = QApplication::focusWidget())
                focus->clearFocus();
            EXPECT_EQ(landing(code), QStringLiteral("refused")) << "no document of the list carries it";
            EXPECT_TRUE(list->searchTextFieldView()->text().isEmpty());
        }
        // A code the list finds: a total it shows, typed as a scanner types it.
        QString shownTotal;
        for (const auto& day : list->transactionsHistoryDictionary()) {
            for (const RetailTransactionsObject& row : day) {
                const QString total = HistoryPredicate::fieldText(row, QStringLiteral("final_value"));
                if (shownTotal.isEmpty() && total.size() >= XLNScannerBurst::MinLength)
                    shownTotal = total;
            }
        }
        ASSERT_GE(shownTotal.size(), XLNScannerBurst::MinLength);
        EXPECT_EQ(landing(shownTotal), QStringLiteral("list"));
        list->searchTextFieldView()->clearText();
        Taps::settle();

        // Words typed into its search, then a burst: the words stay, the focus comes back after the word.
        QLineEdit* search = list->searchTextFieldView()->textField();
        ASSERT_TRUE(Taps::tap(search));
        Taps::typeByHand(QStringLiteral("Zz"), 60);
        QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
        EXPECT_EQ(landing(kLabelCodes.at(1)), QStringLiteral("refused"));
        EXPECT_EQ(search->text(), QStringLiteral("Zz"));
        EXPECT_EQ(QApplication::focusWidget(), search) << "the focus left the search after the word";
        Taps::typeByHand(QStringLiteral("y"), 60);
        EXPECT_EQ(search->text(), QStringLiteral("Zzy")) << "a key typed after the word was lost";
        list->searchTextFieldView()->clearText();
        Taps::settle();

        // A document's details over the list: nothing out of sight changes.
        ASSERT_TRUE(openFirstRow(list));
        Taps::settle();
        EXPECT_FALSE(list->isVisible()) << "no details opened over the list";
        EXPECT_EQ(landing(kCode), QStringLiteral("refused"));
        EXPECT_TRUE(list->searchTextFieldView()->text().isEmpty()) << "the list under the details took the code";
        closeEverySheet();
        EXPECT_EQ(items(), 0) << "the sale under the list took a line";
    }
}

// The parked sales' list and the history over the sale, with the focus where the list left it and nowhere:
// a burst refused there, then the cashier's Enter answers the word. The word closes and nothing else
// happens; the refused code is not used later by an Enter on the sale; the sale's saved lines stay as they
// were.
TEST_P(ScanWalk, AnEnterAfterABurstRefusedOnAListClosesTheWordAndNothingElse)
{
    // Two sales parked: Resume then opens their list.
    ASSERT_NO_FATAL_FAILURE(parkSales(2));
    const std::string lines = savedLines();
    for (const char* entry : {"labelBottomMenuUnpark", "labelBottomMenuHistory"}) {
        for (const bool focusCleared : {false, true}) {
            SCOPED_TRACE(std::string(entry) + (focusCleared ? ", the focus nowhere" : ", the focus as the list left it"));
            ASSERT_NO_FATAL_FAILURE(openList(entry));
            if (QWidget* focus = QApplication::focusWidget(); focus && focusCleared)
                focus->clearFocus();
            Taps::scan(kCode);
            ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
            EXPECT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleScanRefused"));
            Taps::pressKey(Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([] { return AlertControllerMethods::visibleAlerts().isEmpty(); }, 60000))
                << "the Enter left the word up: " << lastAlert().message.toStdString();
            EXPECT_EQ(items(), 0) << "the refused code joined the sale under the list";
            EXPECT_EQ(savedLines(), lines);
            EXPECT_NE(Taps::shown<SalesHistoryViewController>(), nullptr) << "the Enter closed the list";
            closeEverySheet();
            // Back on the sale: an Enter there finds no code left over from the refused burst.
            Taps::pressKey(Qt::Key_Return);
            Taps::settle();
            EXPECT_EQ(items(), 0) << "the refused code was used later";
            EXPECT_EQ(savedLines(), lines);
            closeEverySheet();
        }
    }
}

// The focus left in the sale's item search under a list opened over the sale (as a covered screen may leave
// it): a key that edits or walks (Backspace, Delete, an arrow, Tab) goes to the list on top, and so do the
// burst and the Enter that follow. The sale's field keeps its words and its cursor, the saved lines stay.
TEST_P(ScanWalk, KeysUnderAListReachTheListNotTheSale)
{
    // Two sales parked (Resume then opens their list); the sale on screen is empty, as Resume needs it.
    ASSERT_NO_FATAL_FAILURE(parkSales(2));
    const std::string lines = savedLines();
    auto* beneath = qobject_cast<QLineEdit*>(Taps::findByName(QStringLiteral("itemSearchField")));
    ASSERT_NE(beneath, nullptr);
    const struct {
        Qt::Key key;
        const char* name;
    } keys[] = {{Qt::Key_Backspace, "Backspace"}, {Qt::Key_Delete, "Delete"}, {Qt::Key_Left, "Left"},
                {Qt::Key_Right, "Right"},         {Qt::Key_Home, "Home"},     {Qt::Key_Tab, "Tab"}};
    for (const char* entry : {"labelBottomMenuUnpark", "labelBottomMenuHistory"}) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(entry) + ", " + k.name);
            ASSERT_NO_FATAL_FAILURE(openList(entry));
            TopContainerViewController* list = Taps::topSheet();
            ASSERT_NE(list, base.data());
            beneath->setText(QStringLiteral("kou"));
            beneath->setCursorPosition(1);
            beneath->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), beneath);
            Taps::pressKey(k.key);
            EXPECT_EQ(beneath->text(), QStringLiteral("kou")) << "the key edited the sale out of sight";
            EXPECT_EQ(beneath->cursorPosition(), 1) << "the key moved the sale's cursor out of sight";
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && list->isAncestorOf(focus)) << "the key did not reach the list on top";
            Taps::scan(kCode);
            ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "the list took a code it does not list";
            Taps::pressKey(Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([] { return AlertControllerMethods::visibleAlerts().isEmpty(); }, 60000));
            EXPECT_EQ(Taps::topSheet(), list) << "the list closed";
            EXPECT_EQ(items(), 0) << "the sale under the list changed";
            EXPECT_EQ(savedLines(), lines);
            EXPECT_EQ(beneath->text(), QStringLiteral("kou"));
            closeEverySheet();
            beneath->clear();
        }
    }
    // Escape keeps its meaning: it leaves the list, the sale's field untouched.
    ASSERT_NO_FATAL_FAILURE(openList("labelBottomMenuHistory"));
    beneath->setText(QStringLiteral("kou"));
    beneath->setFocus(Qt::OtherFocusReason);
    Taps::pressKey(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return Taps::shown<SalesHistoryViewController>() == nullptr; }, 60000))
        << "Escape left the list open";
    EXPECT_EQ(beneath->text(), QStringLiteral("kou"));
    EXPECT_EQ(items(), 0);
    EXPECT_EQ(savedLines(), lines);
}

// The parked sales' list and the history over the sale, with a burst's refusal up over them, stand whole at
// both sizes: the word, its OK and the list under it.
TEST_P(ScanWalk, AListsRefusalStandsWholeAtBothSizes)
{
    ASSERT_NO_FATAL_FAILURE(parkSales(2));
    for (const QSize& size : FitCheck::screenSizes()) {
        window()->resize(size);
        Taps::settle();
        for (const char* entry : {"labelBottomMenuUnpark", "labelBottomMenuHistory"}) {
            SCOPED_TRACE(std::string(entry) + " at " + std::to_string(size.width()));
            ASSERT_NO_FATAL_FAILURE(openList(entry));
            Taps::scan(kCode);
            ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
            ASSERT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleScanRefused"));
            // What lies on top (the list, the word); the sale beneath is checked by its own screen's test, and
            // the window's backdrop is drawn past its edges on purpose.
            QStringList problems;
            for (TopContainerViewController* sheet : TopContainerViewController::visibleContainers()) {
                if (sheet != base.data())
                    problems += FitCheck::unreadableOrCut(sheet) + FitCheck::overlappingTexts(sheet);
            }
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            shot(QStringLiteral("%1-refused-%2-%3x%4")
                     .arg(QLatin1String(entry) == QLatin1String("labelBottomMenuUnpark") ? QStringLiteral("parked-list")
                                                                                        : QStringLiteral("history"),
                          GetParam())
                     .arg(size.width())
                     .arg(size.height()));
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
            Taps::settle();
            closeEverySheet();
        }
    }
}

// The document discount pad's Done refused (a discount over the whole), the word answered: the next burst
// still reaches the pad whole, as on any pad: a code is no discount. The pad holds what the cashier typed, so
// it stays with it and refuses the code in words; nothing joins the sale.
TEST_P(ScanWalk, ABurstAfterARefusedDiscountArrivesWhole)
{
    Taps::scan(kCode);
    ASSERT_EQ(items(), 1);
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "the word answered by Enter" : "the word answered by OK");
        NumPadViewController* pad = nullptr;
        ASSERT_NO_FATAL_FAILURE(openTheDiscountPadWith150(&pad));
        ASSERT_TRUE(Taps::tapName(QStringLiteral("numPadDone")));
        Taps::settle();
        ASSERT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleInvalidDiscount"));
        if (byEnter)
            Taps::pressKey(Qt::Key_Return);
        else
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
        ASSERT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        ASSERT_TRUE(padOpen()) << "the refusal closed the pad";
        const int before = items();
        Taps::scan(kCode);
        ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "refused without a word";
        EXPECT_EQ(lastAlert().messageKey, QStringLiteral("alertMessageScanPadTyped"))
            << lastAlert().titleKey.toStdString() << " / " << lastAlert().message.toStdString();
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
        EXPECT_EQ(items(), before) << "a line joined the sale under the pad";
        ASSERT_TRUE(padOpen()) << "the pad closed with what was typed";
        EXPECT_EQ(pad->getNumberValue(), std::optional<double>(150)) << "the code arrived cut, or the typed discount went";
        EXPECT_DOUBLE_EQ(sale()->tranObject()->totalPayValue(), sale()->tranObject()->totalLineValue())
            << "a discount was applied";
        closeEverySheet();
    }
}

// An amount typed fast on the document discount pad and Enter ("1,25" and then a larger "2,50", its keys read
// by the till all at once, typed 40 and 20 ms apart: a hand's pace, and one as fast as a slow scanner's): the
// pad takes it as the discount, as typed; the sale's search is asked nothing and no word refuses it.
TEST_P(ScanWalk, AnAmountTypedFastOnTheDiscountPadIsTheDiscount)
{
    Taps::scan(kCode);
    Taps::scan(kCode);
    ASSERT_EQ(items(), 2);
    const struct {
        int msPerKey;
        const char* typed;
        double amount;
    } cases[] = {{40, "1,25", 1.25}, {20, "2,50", 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.msPerKey) + " ms a key");
        const double payBefore = sale()->tranObject()->totalPayValue();
        NumPadViewController* pad = nullptr;
        ASSERT_NO_FATAL_FAILURE(openTheDiscountPadWith150(&pad));
        Taps::pressKey(Qt::Key_Delete);
        ASSERT_TRUE(padOpen());
        Taps::typedWhileBusy(QString::fromLatin1(c.typed), c.msPerKey);
        ASSERT_TRUE(padOpen());
        EXPECT_EQ(pad->getNumberValue(), std::optional<double>(c.amount)) << "the pad does not show what was typed";
        Taps::pressKey(Qt::Key_Return);
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty())
            << lastAlert().titleKey.toStdString() << " / " << lastAlert().message.toStdString();
        EXPECT_FALSE(padOpen()) << "the pad's Enter did not take the amount";
        EXPECT_EQ(items(), 2);
        EXPECT_TRUE(searchText().isEmpty()) << "the amount was searched: " << searchText().toStdString();
        EXPECT_LT(sale()->tranObject()->totalPayValue(), payBefore - 0.001) << "the typed discount was not given";
        closeEverySheet();
    }
}

// The document discount pad under the word of its refused Done, the focus left on the pad: a key that edits
// or walks goes to the word, not to the pad's figure out of sight; the Enter then closes the word and the pad
// still holds what was typed.
TEST_P(ScanWalk, KeysUnderARefusalLeaveTheDiscountPadAsItWas)
{
    Taps::scan(kCode);
    ASSERT_EQ(items(), 1);
    const std::string lines = savedLines();
    NumPadViewController* pad = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheDiscountPadWith150(&pad));
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Tab}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_TRUE(Taps::tapName(QStringLiteral("numPadDone")));
        Taps::settle();
        ASSERT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleInvalidDiscount"));
        pad->setFocus(Qt::OtherFocusReason);
        Taps::pressKey(key);
        EXPECT_EQ(pad->getNumberValue(), std::optional<double>(150)) << "the key edited the pad under the word";
        Taps::pressKey(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([] { return AlertControllerMethods::visibleAlerts().isEmpty(); }, 60000));
        ASSERT_TRUE(padOpen());
        EXPECT_EQ(pad->getNumberValue(), std::optional<double>(150));
    }
    closeEverySheet();
    EXPECT_DOUBLE_EQ(sale()->tranObject()->totalPayValue(), sale()->tranObject()->totalLineValue())
        << "a discount was applied";
    EXPECT_EQ(items(), 1);
    EXPECT_EQ(savedLines(), lines);
}

// Every tile of the main screen a manager sees, the settings' pages among them: a burst is taken for what
// the screen shows or refused with a word, never lost.
TEST_P(ScanWalk, EveryTileOfTheMainScreenTakesOrRefusesABurst)
{
    // The next start, as the manager.
    base = nullptr;
    restart(QSize(1024, 768));
    Language::setCurrentLanguage(GetParam());
    login(QStringLiteral("manager"), QStringLiteral("admin"));
    closeEverySheet();
    const QStringList tiles = mainTiles();
    ASSERT_GE(tiles.size(), 4);
    bool settingsWalked = false;
    for (const QString& tile : tiles) {
        SCOPED_TRACE(tile.toStdString());
        ASSERT_TRUE(Taps::tapText(tile));
        Taps::settle();
        for (const QString& code : QStringList{kCode} + kLabelCodes) {
            SCOPED_TRACE(code.toStdString());
            EXPECT_TRUE(takenOrRefused(landing(code)));
        }
        if (auto* settings = Taps::shown<GeneralSettingsViewController>()) {
            settingsWalked = true;
            for (int page = 0; page < int(settings->pageButtons().size()); ++page) {
                SCOPED_TRACE(settings->pageButtons().at(page)->objectName().toStdString());
                ASSERT_TRUE(Taps::tap(settings->pageButtons().at(page)));
                Taps::settle();
                for (const QString& code : kLabelCodes)
                    EXPECT_TRUE(takenOrRefused(landing(code)));
                leaveTopSheet(Way::Cross);
                // The page may ask whether to keep what changed: nothing did.
                closeEverySheet();
                if (!Taps::shown<GeneralSettingsViewController>())
                    break;
            }
        }
        closeEverySheet();
        if (mainTiles() != tiles) {
            // A tile that opened a sale screen is left by its home button.
            Taps::tapName(QStringLiteral("salesCloseButton"));
            closeEverySheet();
        }
        ASSERT_EQ(mainTiles(), tiles) << "not back on the main screen";
    }
    EXPECT_TRUE(settingsWalked) << "no settings among: " << tiles.join(", ").toStdString();
}

TEST_P(ScanWalk, FadedPaymentTilesSayWhy)
{
    Taps::scan(kCode);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    auto* payment = Taps::shown<SalesPaymentViewController>();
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

// With a line on the sale the gift-card document types are faded, and so is the type on screen: a tap on
// either says why in the screen's language, and the sale keeps its type and its line.
TEST_P(ScanWalk, FadedDocumentTypesSayWhy)
{
    Taps::scan(kCode);
    ASSERT_EQ(items(), 1);
    const QString doccode = sale()->tranObject()->dt()->doccode();
    const struct {
        const char* tile;
        const char* message;
    } cases[] = {{"labelDocCodeIssueGiftCard", "messageGiftcardDocumentNeedsEmptySale"},
                 {"labelDocCodeReturnGiftCard", "messageGiftcardDocumentNeedsEmptySale"},
                 {"labelDocCodeSales", "messageDocumentTypeOnScreen"}};
    int tapped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        if (QWidget* panel = Taps::findByName(QStringLiteral("leftBottomMenuContainerView")); panel && panel->isVisible())
            Taps::tapText(QStringLiteral("labelBottomMenu"));
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenu")));
        // The menu's first entry names the document on screen and opens the types.
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelDocCodeSales"),
                                  Taps::findByName(QStringLiteral("leftBottomMenuContainerView"))));
        Taps::settle();
        QWidget* tile = Taps::findByText(QString::fromLatin1(c.tile), Taps::findByName(QStringLiteral("leftBottomMenuContainerView")));
        if (!tile)
            continue; // the store offers no such type
        ++tapped;
        ASSERT_TRUE(Taps::tap(tile));
        Taps::settle();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << "the faded type said nothing";
        shot(QStringLiteral("faded-document-type-%1-%2").arg(tapped).arg(GetParam()));
        EXPECT_EQ(alerts.first().messageKey, QString::fromLatin1(c.message));
        EXPECT_EQ(alerts.first().message, Language::translate(alerts.first().messageKey));
        EXPECT_NE(alerts.first().message, alerts.first().messageKey) << "the word is translated";
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
        EXPECT_EQ(sale()->tranObject()->dt()->doccode(), doccode);
        EXPECT_EQ(items(), 1);
    }
    EXPECT_GE(tapped, 2) << "no faded document type to tap";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScanWalk, ::testing::Values(QStringLiteral("el"), QStringLiteral("en")),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });
