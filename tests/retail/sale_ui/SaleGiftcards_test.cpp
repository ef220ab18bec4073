/*
 * Drives the sale screen through issuing, returning and redeeming gift cards and redeeming
 * vouchers, and checks the amounts, refusals, menu protection, titles, text fit and resume count
 * that follow. SetUp writes the store's rows straight into the database; a test then opens the
 * screen with openFromMenu, changes the document by applyDocCode or by menu taps, and finds the
 * controller on display with shownScreen. GiftcardSearchViewController plays two parts: the card
 * list in the main area of a gift-card document, and the payment sheet over a sale, told apart by
 * isRedeemMode. After an action settle() runs before the screen is searched or its labels are
 * compared. Tests that loop keep one database throughout, so what an earlier pass stored is still
 * there in the next.
 */
#include "SaleScreenFixture.h"

#include "support/FitCheck.h"
#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/GiftcardTran.h"
#include "records/Dt.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/TransactionMenuListMethods.h"
#include "ui/transaction/GiftcardSearchViewController.h"
#include "ui/transaction/VoucherRedeemSearchViewController.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <functional>

namespace {

// The sale screen of a store that sells gift cards (GCI) and takes them as payment (way "20"), with the
// back office's voucher V-1001 (10.00) and V-1002 (expired).
class SaleGiftcardTest : public SaleScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first, so the rows below are added on top of what it prepares.
        SaleScreenTest::SetUp();
        db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                 "handwritten, mydata_cancel_doc_success) VALUES ('GCI', 'Gift card issue', 5, 0, 0, 1, 0, 'PS', 0, 0)");
        // Names GCI as the document that issues cards. There is no WHERE, so the change reaches
        // whatever rows document_setup holds; the store update below works the same way.
        db->exec("UPDATE document_setup SET doccode_issue_giftcard = 'GCI'");
        db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'GCI', 0)");
        db->exec("INSERT INTO payway (code, descr, type, active) VALUES ('20', 'Gift card', 3, 1)");
        db->exec("INSERT INTO giftcard_scenario (code, descr, allows_redeem, payway_redeem) VALUES ('GC1', 'Cards', 1, '20')");
        db->exec("INSERT INTO voucher_scenario (code, descr) VALUES ('VS1', 'Vouchers')");
        db->exec("UPDATE store SET giftcard_scenario = 'GC1', voucher_scenario = 'VS1'");
        // The redeem dates set the two vouchers apart: V-1001 runs to the end of 2099, while
        // V-1002 ended with 2024 and is refused on a later day.
        db->exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, value, fdate_redeem, tdate_redeem, sign) "
                 "VALUES (1, 'BO', 1, 'V-1001', 1, 10.00, '2024-01-01', '2099-12-31', 1), "
                 "(1, 'BO', 2, 'V-1002', 1, 5.00, '2024-01-01', '2024-12-31', 1)");
        // Card 9000000000018 already exists with 50.00 on it and is not canceled. Issuing that
        // number again must therefore fail, while paying with it on a sale can succeed. Tests that
        // need a card to issue use 9000000000025, which has no row here.
        db->exec("INSERT INTO giftcard_tran (map, pda, line, code1, type, value, canceled) "
                 "VALUES (5, 'BO', 1, '9000000000018', 1, 50.00, 0)");
        // The rows above were written by plain SQL, which the record and menu caches do not see.
        // Both are emptied so that the screen reads the new setup and not values cached earlier.
        PersistentRecord::uncacheAllModels();
        SalesMenuListMethods::forgetCaches();
    }

    // Searches the whole application, since a sheet need not be a child of the sale screen. The
    // order of allWidgets is not defined, so the result is only certain while a single T is
    // visible; close one sheet before looking for another of its type. The pointer is borrowed,
    // and null means that none is on display.
    template <class T>
    static T* shownScreen()
    {
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                return t;
        }
        return nullptr;
    }
    // Amounts as the sheets show them, with the currency.
    static QString amount(double value) { return GlobalFormatters::currencyFormatter().stringFromNumber(value); }

    // Opens the bottom menu and its document entry, leaving the tiles of the codes shown.
    void openDocumentCodes()
    {
        tap(screen->leftBottomMenuButton());
        // The id alone is not enough: the entry must also hold nested entries, because those
        // become the code tiles that codeTile looks for.
        tap(menuTile([](const ModelDataPickerObject& e) {
            return e.codeid() == TransactionMenuListMethods::Documents && !e.modelDataPickerObjectsArray().isEmpty();
        }));
    }
    // Matches on the document code and not on the caption, so it works in either language. The
    // menu must already show the codes, which is what openDocumentCodes is for.
    DataPickerCollectionViewCell* codeTile(const QString& code)
    {
        return menuTile([&code](const ModelDataPickerObject& e) { return e.code() == code; });
    }
    // Issues a card on the gift-card document shown, through its card list.
    void issueCard(const QString& number, double value)
    {
        auto* cards = shownScreen<GiftcardSearchViewController>();
        // An ASSERT leaves only the function it stands in. After a failure here the calling test
        // goes on, with the failure recorded.
        ASSERT_TRUE(cards);
        cards->codeField()->setText(number);
        cards->numPadViewController()->applySelectedNumber(value);
        ASSERT_TRUE(cards->didAddButtonTapped()) << cards->messageLabel()->text().toStdString();
        settle();
    }
    // The payment button shows its amount with the currency.
    static QString due(double value) { return GlobalFormatters::currencyFormatter().stringFromNumber(value); }
};

} // namespace

TEST_F(SaleGiftcardTest, AGiftCardDocumentListsItsCardsAndTheirTotal)
{
    auto* sale = openFromMenu();
    // Changing the document type replaces the sale lines in the main area with the card list, so
    // the list is looked up only after this.
    sale->applyDocCode(QStringLiteral("GCI"));
    settle();
    auto* cards = shownScreen<GiftcardSearchViewController>();
    ASSERT_TRUE(cards);
    // On a document of its own the controller issues cards; the same class opened over a sale
    // reports redeem mode.
    EXPECT_FALSE(cards->isRedeemMode());
    cards->codeField()->setText(QStringLiteral("9000000000025"));
    cards->numPadViewController()->applySelectedNumber(50.0);
    ASSERT_TRUE(cards->didAddButtonTapped()) << cards->messageLabel()->text().toStdString();
    settle();
    EXPECT_EQ(cards->totalValueLabel()->text(), amount(50.0));
    EXPECT_EQ(sale->paymentButtonValueLabel()->text(), due(50.0));
    EXPECT_EQ(cards->removeButtons().size(), 1);
    // An accepted card empties the field for the next one. A refused one, below, leaves the number
    // in place.
    EXPECT_TRUE(cards->codeField()->text().isEmpty());

    // A card issued before is refused with its reason; what was typed stays.
    cards->codeField()->setText(QStringLiteral("9000000000018"));
    // This number has a row in giftcard_tran from SetUp, so the refusal is about the card and not
    // about the amount of 10.00.
    cards->numPadViewController()->applySelectedNumber(10.0);
    EXPECT_FALSE(cards->didAddButtonTapped());
    EXPECT_FALSE(cards->messageLabel()->text().isEmpty());
    EXPECT_EQ(cards->codeField()->text(), QStringLiteral("9000000000018"));
    EXPECT_EQ(cards->removeButtons().size(), 1);

    // Takes off the only card, so the amount to pay goes from 50.00 back to zero.
    cards->removeButtons().first()->click();
    settle();
    EXPECT_EQ(cards->removeButtons().size(), 0);
    EXPECT_EQ(sale->paymentButtonValueLabel()->text(), due(0.0));

    // Back on a sale the lines take the main area again.
    sale->applyDocCode(QStringLiteral("ALP"));
    settle();
    EXPECT_FALSE(shownScreen<GiftcardSearchViewController>());
    // The lines controller exists only while the lines are shown, so a non-null pointer is the
    // sign that the main area has changed back.
    EXPECT_TRUE(sale->salesViewControler());
}

TEST_F(SaleGiftcardTest, ASaleTakesACardAndAVoucherAndThePaymentButtonShowsWhatRemains)
{
    auto* sale = openFromMenu();
    // The comments at the side give the running total: ten scans make 25.00, and K1 adds 6.00 for
    // 31.00 due. The later figures all start from that sum.
    for (int i = 0; i < 10; ++i)
        scan(QStringLiteral("5200000000011")); // 25.00
    scan(QStringLiteral("K1"));                  // 31.00
    sale->loadGiftcardSearchVC();
    settle();
    auto* sheet = shownScreen<GiftcardSearchViewController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isRedeemMode());
    sheet->codeField()->setText(QStringLiteral("9000000000018"));
    // 40.00 is within the 50.00 on the card but above the 31.00 due, so it is the sale that limits
    // the amount here.
    sheet->numPadViewController()->applySelectedNumber(40.0);
    EXPECT_FALSE(sheet->didAddButtonTapped()); // more than is due
    EXPECT_FALSE(sheet->messageLabel()->text().isEmpty());
    // Only the amount is entered again; the card number is still in the field from the refused
    // attempt.
    sheet->numPadViewController()->applySelectedNumber(20.0);
    ASSERT_TRUE(sheet->didAddButtonTapped()) << sheet->messageLabel()->text().toStdString();
    settle();
    // In redeem mode the total is what remains to be paid, not what the cards cover: 31.00 - 20.00
    // = 11.00. The 20.00 itself is checked on the transaction below.
    EXPECT_EQ(sheet->totalValueLabel()->text(), amount(11.0));
    EXPECT_EQ(sale->paymentButtonValueLabel()->text(), due(11.0));
    EXPECT_DOUBLE_EQ(sale->salesTranObject()->giftCardPaywayTotalValue(), 20.0);
    // The card sheet is closed before the voucher sheet opens, so the two do not lie over each
    // other.
    sheet->closeVC();
    settle();

    sale->loadVoucherRedeemSearchViewController();
    settle();
    auto* vouchers = shownScreen<VoucherRedeemSearchViewController>();
    ASSERT_TRUE(vouchers);
    // Three ways to be refused: an expired voucher, a text with a quote in it that must be matched
    // as plain text and so finds nothing, and a code that has no row. Each must leave a message.
    for (const char* bad : {"V-1002", "' OR 1=1", "V-9999"}) {
        vouchers->codeField()->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(vouchers->didRedeemButtonTapped()) << bad;
        EXPECT_FALSE(vouchers->messageLabel()->text().isEmpty()) << bad;
    }
    vouchers->codeField()->setText(QStringLiteral("V-1001"));
    ASSERT_TRUE(vouchers->didRedeemButtonTapped()) << vouchers->messageLabel()->text().toStdString();
    settle();
    // The voucher takes its 10.00 off the 11.00 the card left, so 1.00 remains on the sheet and on
    // the payment button alike.
    EXPECT_EQ(vouchers->discountValueLabel()->text(), amount(10.0));
    EXPECT_EQ(vouchers->payValueLabel()->text(), amount(1.0));
    EXPECT_EQ(sale->paymentButtonValueLabel()->text(), due(1.0));
}

TEST_F(SaleGiftcardTest, TheCardListAndTheSheetsFitInBothLanguagesAtBothSizes)
{
    auto* sale = openFromMenu();
    sale->applyDocCode(QStringLiteral("GCI"));
    settle();
    auto* cards = shownScreen<GiftcardSearchViewController>();
    ASSERT_TRUE(cards);
    // One accepted and one refused card put a card row, a total and a message on display together,
    // so the fit check measures the list at its fullest.
    cards->codeField()->setText(QStringLiteral("9000000000025"));
    cards->numPadViewController()->applySelectedNumber(50.0);
    ASSERT_TRUE(cards->didAddButtonTapped());
    cards->codeField()->setText(QStringLiteral("9000000000018"));
    cards->numPadViewController()->applySelectedNumber(10.0);
    cards->didAddButtonTapped(); // refused: its message is on screen too
    // The list is part of the sale screen and already open, so the callback has nothing to prepare
    // and just returns the widget to measure.
    QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(sale, QStringLiteral("giftcard_document"),
                                                                        [sale]() -> QWidget* { return sale; });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();

}

TEST_F(SaleGiftcardTest, TheRedemptionSheetsFitInBothLanguagesAtBothSizes)
{
    auto* sale = openFromMenu();
    QStringList problems;
    // Two of K1 at 6.00 make 12.00 due, which leaves room for the 5.00 entered on the card sheet.
    scan(QStringLiteral("K1"));
    scan(QStringLiteral("K1"));
    // The lambdas capture sale by reference, which holds because the table is used only within
    // this function.
    const struct {
        const char* name;
        std::function<void()> open;
    } sheets[] = {{"giftcard_redeem", [&] { sale->loadGiftcardSearchVC(); }},
                  {"voucher_redeem", [&] { sale->loadVoucherRedeemSearchViewController(); }}};
    for (const auto& s : sheets) {
        problems = FitCheck::clippedTextsInEveryLanguageAndSize(
            sale, QString::fromLatin1(s.name),
            [&]() -> QWidget* {
                s.open();
                settle();
                // Whichever sheet opened is filled in. The results of the two buttons are not
                // checked, as only the texts on display matter here; the redemption rules have
                // their own test.
                if (auto* g = shownScreen<GiftcardSearchViewController>(); g && g->isRedeemMode()) {
                    g->codeField()->setText(QStringLiteral("9000000000018"));
                    g->numPadViewController()->applySelectedNumber(5.0);
                    g->didAddButtonTapped();
                    return sale;
                }
                if (auto* v = shownScreen<VoucherRedeemSearchViewController>()) {
                    // The expired voucher brings up the refusal message, so that text is measured
                    // as well.
                    v->codeField()->setText(QStringLiteral("V-1002"));
                    v->didRedeemButtonTapped();
                    return sale;
                }
                return nullptr; // the sheet did not open
            },
            [&] {
                // Closes the sheet just measured. If a card sheet stayed open, the search above
                // would find it first during the voucher round, and the voucher sheet would never
                // be measured.
                for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                    c->dismissWithReturnedObject();
                settle();
            });
        EXPECT_TRUE(problems.isEmpty()) << s.name << ": " << problems.join(QStringLiteral("; ")).toStdString();
    }
}

// The document-type menu keeps gift cards and vouchers with the document they were taken on: on a
// document that is neither a sale nor an invoice, once it carries any, every other code is protected (its
// tile does nothing); a sale with a voucher still changes into the other customer documents.
TEST_F(SaleGiftcardTest, DocumentCodesAreProtectedWhileModuleItemsAreOnANonSaleDocument)
{
    // One row per situation: doccode is the document to open, put adds the items to it, and the
    // two lists say which code tiles must then be free or protected.
    struct Case {
        const char* what;
        QString doccode;
        std::function<void()> put;
        QStringList enabled;
        QStringList protectedCodes;
    };
    // The document's own code is protected in all three cases. A card on GCI protects the other
    // four as well, while a voucher on a sale adds only GCI. The card and the voucher are each
    // used in a single case, because the database is not reset between them.
    const Case cases[] = {
        {"an empty gift-card document", "GCI", [] {}, {"ALP", "TPY", "PEP", "PAR"}, {"GCI"}},
        {"a gift-card document with a card", "GCI", [this] { issueCard(QStringLiteral("9000000000025"), 50.0); }, {},
         {"ALP", "TPY", "PEP", "PAR", "GCI"}},
        {"a sale with a voucher", "ALP",
         [this] {
             scan(QStringLiteral("5200000000035"));
             scan(QStringLiteral("5200000000035"));
             Error error;
             // This ASSERT ends the lambda and not the test, so a refused voucher would also show
             // up in the tile checks that follow.
             ASSERT_TRUE(screen->salesTranObject()->addRedeemVoucherWithCode(QStringLiteral("V-1001"), &error))
                 << error.errorMessage().toStdString();
             settle();
         },
         {"TPY", "PEP", "PAR"}, {"ALP", "GCI"}},
    };
    for (const Case& c : cases) {
        auto* sale = openFromMenu();
        // The screen opens on ALP, so that case needs no change of document; the others get there
        // through the menu, as a cashier would.
        if (c.doccode != QStringLiteral("ALP")) {
            openDocumentCodes();
            tap(codeTile(c.doccode));
        }
        ASSERT_EQ(sale->tranObject()->dt()->doccode().toStdString(), c.doccode.toStdString()) << c.what;
        c.put();
        // Opened again once the items are on the document, so that the tiles examined are those
        // offered for its present contents.
        openDocumentCodes();
        for (const QString& code : c.enabled) {
            auto* tile = codeTile(code);
            ASSERT_TRUE(tile) << c.what << " " << code.toStdString();
            EXPECT_FALSE(tile->dataPickerObject()->isProtectedEntry()) << c.what << " " << code.toStdString();
        }
        for (const QString& code : c.protectedCodes) {
            auto* tile = codeTile(code);
            ASSERT_TRUE(tile) << c.what << " " << code.toStdString();
            EXPECT_TRUE(tile->dataPickerObject()->isProtectedEntry()) << c.what << " " << code.toStdString();
        }
        // A tap on a protected sale tile leaves the document, and what it carries, as it was.
        const auto before = sale->tranObject();
        // True only for the gift-card document with a card: the empty one leaves ALP free, and the
        // third case is on ALP already. That is why exactly one card is expected below.
        if (c.protectedCodes.contains(QStringLiteral("ALP")) && c.doccode != QStringLiteral("ALP")) {
            tap(codeTile(QStringLiteral("ALP")));
            // Compares the transaction objects themselves, so even a new document with the same
            // code would be noticed.
            EXPECT_TRUE(sale->tranObject() == before) << c.what;
            EXPECT_EQ(sale->tranObject()->dt()->doccode().toStdString(), c.doccode.toStdString()) << c.what;
            EXPECT_EQ(sale->tranObject()->giftCardTranArray().size(), 1) << c.what;
        }
        // Drops the screen so that the next case starts from a fresh one. The sale pointer must
        // not be used after this.
        screen.reset();
        settle();
    }
}

// The summary belongs to the lines list: a gift-card document reached from a sale through the document
// menu hides its button, and the way back to the sale shows it again.
TEST_F(SaleGiftcardTest, TheSummaryButtonIsHiddenOnAGiftCardDocumentReachedFromASale)
{
    // Kept in a local so that what it returns lives until the test ends; it is taken before the
    // screen opens.
    const auto totalsPanel = withTotalsPanel();
    auto* sale = openFromMenu();
    // The starting point matters: without it, the check for a hidden button would also pass on a
    // screen that never showed one.
    EXPECT_TRUE(sale->summaryButton()->isVisible());

    openDocumentCodes();
    tap(codeTile(QStringLiteral("GCI")));
    ASSERT_EQ(sale->tranObject()->dt()->doccode(), QStringLiteral("GCI"));
    ASSERT_TRUE(shownScreen<GiftcardSearchViewController>());
    EXPECT_FALSE(sale->summaryButton()->isVisible());
    EXPECT_FALSE(sale->salesViewControler());

    openDocumentCodes();
    tap(codeTile(QStringLiteral("ALP")));
    ASSERT_EQ(sale->tranObject()->dt()->doccode(), QStringLiteral("ALP"));
    EXPECT_TRUE(sale->summaryButton()->isVisible());
    EXPECT_TRUE(sale->salesViewControler());
}

// Each road to the card list, opened by taps from the sale screen's menu, is titled with what it does, and
// its hint names the button as it reads: paying with a card on a sale ("Χρήση κάρτας"), issuing and taking
// back cards on their documents ("Προσθήκη"), in Greek and English.
TEST_F(SaleGiftcardTest, EachGiftCardRoadSaysWhatItDoes)
{
    // The return document mirrors GCI: is_return is set, and the exp_val and imp_val flags are
    // swapped.
    db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
             "handwritten, mydata_cancel_doc_success) VALUES ('GCR', 'Gift card return', 5, 1, 0, 0, 1, 'PR', 0, 0)");
    db->exec("UPDATE document_setup SET doccode_return_giftcard = 'GCR'");
    // SetUp has already emptied the caches, but these rows came later, so it is done again before
    // a screen opens.
    PersistentRecord::uncacheAllModels();
    SalesMenuListMethods::forgetCaches();
    // The language is shared by the whole program, so it is remembered here and put back at the
    // end for the tests that run next.
    const QString previous = Language::currentLanguage();
    // All three titles are searched for on each road: one must be found and the other two must
    // not.
    const QStringList titles{QStringLiteral("labelGiftcardRedeemTitle"), QStringLiteral("labelGiftcardIssueTitle"),
                             QStringLiteral("labelGiftcardReturnTitle")};
    // Issuing and returning share the add button's text and differ only in their title, while
    // paying has a button text of its own.
    const struct {
        const char* road;
        const char* doccode; // the document the road is taken on
        const char* title;
        const char* button;
    } roads[] = {
        {"use", "ALP", "labelGiftcardRedeemTitle", "buttonGiftcardRedeem"},
        {"issue", "GCI", "labelGiftcardIssueTitle", "buttonGiftcardAdd"},
        {"return", "GCR", "labelGiftcardReturnTitle", "buttonGiftcardAdd"},
    };
    for (const QString& language : FitCheck::languages()) {
        Language::setCurrentLanguage(language);
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(road.road) + " " + language.toStdString());
            auto* sale = openFromMenu();
            // Paying starts from a sale with something due, hence the scan, and opens by the
            // gift-card tile. The other two roads need no scan, since choosing their document
            // brings up the list.
            if (QLatin1String(road.doccode) == QLatin1String("ALP")) {
                scan(QStringLiteral("K1"));
                tap(sale->leftBottomMenuButton());
                tap(menuTile([](const ModelDataPickerObject& e) { return e.codeid() == TransactionMenuListMethods::Giftcards; }));
            } else {
                openDocumentCodes();
                tap(codeTile(QString::fromLatin1(road.doccode)));
                ASSERT_EQ(sale->tranObject()->dt()->doccode(), QString::fromLatin1(road.doccode));
            }
            auto* cards = shownScreen<GiftcardSearchViewController>();
            ASSERT_TRUE(cards);
            // The title on screen (in a sheet's bar, or over the list) is this road's and no other's.
            for (const QString& title : titles) {
                const bool shown = !Taps::findAllByText(Language::translate(title)).isEmpty();
                // The comparison is between text keys, so the expected answer does not depend on
                // the language; only the search on screen uses the translation.
                EXPECT_EQ(shown, title == QLatin1String(road.title)) << title.toStdString();
            }
            const QString button = Language::translate(QString::fromLatin1(road.button));
            EXPECT_EQ(cards->addButton()->text(), button);
            // QLatin1String makes this a comparison of characters; two plain char pointers would
            // be compared by address. Paying has its own empty-list hint, and issuing and
            // returning share the other.
            const QWidget* hint = Taps::findByText(road.button == QLatin1String("buttonGiftcardRedeem")
                                                       ? QStringLiteral("labelGiftcardRedeemEmpty")
                                                       : QStringLiteral("labelGiftcardEmpty"));
            ASSERT_TRUE(hint);
            // Ties two translations together: whoever renames the button in a language must also
            // change the hint that quotes it.
            EXPECT_TRUE(qobject_cast<const QLabel*>(hint)->text().contains(button))
                << "the hint names the button: " << qobject_cast<const QLabel*>(hint)->text().toStdString();
            // Only the paying road opens a sheet over the screen; it is closed before the screen
            // goes, so that the next road does not find the old one.
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            screen.reset();
            settle();
        }
    }
    Language::setCurrentLanguage(previous);
}

// The Resume tile counts the other parked sales after every road that puts a new document on screen: a switch
// to a gift-card issue and back, a transformation of an order into an invoice, a park of the sale on screen.
// The empty document the screen moved on from is no parked sale.
TEST_F(SaleGiftcardTest, TheResumeTileCountsTheOtherParkedSalesAfterEveryRoad)
{
    // Relates orders to invoices, the pair that the transformation further down uses.
    db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
             "VALUES ('', 0, 'PAR', 'TPY')");
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    // This parked receipt is the one other sale that the first three roads expect to see counted.
    sale->parkCurrentTransaction();
    settle();
    // Reads the menu and the shortcuts afresh at each call, as the tile may be in either, and
    // takes the first match. Without a tile it gives -1, which cannot equal an expected count.
    const auto resumeCount = [sale] {
        const auto menu = sale->leftBottomMenuListArray() + sale->bottomShotcutsListArray();
        for (const auto& entry : menu) {
            if (entry && entry->codeid() == TransactionMenuListMethods::Unpark)
                return entry->getBubbleNumber();
        }
        return -1;
    };
    // The order of the rows matters, as each road starts from the document the one before left on
    // screen. The count stays at 1 through both switches and the transformation, then becomes 2
    // when the invoice joins the receipt parked at the start.
    const struct {
        const char* road;
        std::function<void()> take;
        int others;
    } roads[] = {
        {"a switch to a gift-card issue", [&] { sale->applyDocCode(QStringLiteral("GCI")); }, 1},
        {"a switch back to a receipt", [&] { sale->applyDocCode(QStringLiteral("ALP")); }, 1},
        {"a transformation of an order into an invoice",
         [&] {
             sale->applyDocCode(QStringLiteral("PAR"));
             settle();
             scan(QStringLiteral("5200000000028"));
             // Holds on to the order before it is finalized, because the transformation needs that
             // same object afterwards, whatever the screen shows by then.
             const auto order = sale->tranObject();
             Error error;
             ASSERT_TRUE(order->finalizeTransactionWithError(&error)) << error.errorMessage().toStdString();
             settle();
             sale->transformTransactionObjectToDoccode(order, QStringLiteral("TPY"));
         },
         1},
        {"a park of the invoice on screen", [&] { sale->parkCurrentTransaction(); }, 2},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        // Taken before the road so that the check below can prove the document really changed;
        // otherwise an unchanged count could pass although nothing had happened.
        const auto before = sale->tranObject();
        r.take();
        settle();
        ASSERT_NE(sale->tranObject(), before) << "no new document on screen";
        EXPECT_EQ(resumeCount(), r.others) << "the tile counts a document that is no other parked sale";
        // Checks the tile against the stored rows, leaving out the document on screen. A document
        // is identified by map and pda together, so the pair is negated as a whole; testing each
        // column for inequality would also drop parked sales that share just one of them.
        const qint64 parked = count("SELECT count(*) FROM dt_temp WHERE NOT (map = ? AND pda = ?)",
                                    {*sale->tranObject()->dt()->map(), sale->tranObject()->dt()->pda()});
        EXPECT_EQ(parked, r.others) << "the parked sales on the device";
    }
}
