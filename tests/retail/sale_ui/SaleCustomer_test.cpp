/*
 * Drives the customer side of the sale screen: the customer bar, the discount limit control and
 * the sheets they open for search, anonymous details, profile, editing and loyalty. A test opens
 * the screen from the menu, calls the handlers a tap or long press would reach, lets the screen
 * settle, and then looks up the sheet on top to work with it. Results are compared in several
 * places, because a choice has to reach the sale's header, its stored dt_temp row and the label on
 * the bar. Sheets, alerts and queued customer refreshes outlive the call that started them, so
 * tests close sheets between steps and the teardown waits for the rest before the base fixture
 * goes.
 */
#include "support/SearchCatalogueWait.h"
#include "SaleScreenFixture.h"

#include "support/FitCheck.h"

#include "concurrent/BackgroundWork.h"
#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Customer.h"
#include "records/CustomerModelMethods.h"
#include "records/DiscLimit.h"
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/sale/ui/customer/LoyaltyRedeemViewController.h"
#include "retail/sale/ui/customer/SalesCustomerDiscountView.h"
#include "retail/sale/ui/customer/SalesCustomerSearchView.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/customer/CustomerContainerViewController.h"
#include "ui/customer/CustomerEditViewController.h"
#include "ui/customer/CustomerListViewController.h"
#include "ui/transaction/DiscLimitViewController.h"
#include "ui/transaction/TransactionErrorBubbleImageView.h"
#include "ui/transaction/TransactionExchangeViewController.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

namespace {

// The sale screen with registered customers C0002 and C0003, clubs CL1 and CL2, limits L10 (10 %) and
// L20 (20 %) over item type T1 (items 1001 and 1002), and no back office (the refresh finds none).
class SaleCustomerTest : public SaleScreenTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it provides the database and the items these
        // statements build on. The rows are written with plain SQL, so no model object hears of
        // them.
        SaleScreenTest::SetUp();
        db->exec("INSERT INTO customer (code, fname, lname, mobile, afm) VALUES "
                 "('C0002', 'Maria', 'Konstantinou', '6944000001', '123456789'), "
                 "('C0003', 'Giannis', 'Alexiou', '6977000002', '087654321')");
        // CL1 has a shortcut and CL2 an empty one. The shortcut GOLD, not the description, is what
        // the anonymous test looks for on the bar.
        db->exec("INSERT INTO club (code, descr, shortcut) VALUES ('CL1', 'Club Gold', 'GOLD'), ('CL2', 'Club Silver', '')");
        db->exec("INSERT INTO country (code, descr, alpha2, nationality) VALUES ('GR', 'Ελλάδα', 'GR', 'Ελληνική'), "
                 "('DE', 'Γερμανία', 'DE', 'Γερμανική')");
        db->exec("UPDATE item SET itemtype = 'T1', price = 20.00 WHERE code = '1001'");
        db->exec("INSERT INTO disc_limit (code, descr, pcnt) VALUES ('L10', 'Up to 10%', 10), ('L20', 'Up to 20%', 20)");
        // Both limits cover the same item type, so a line of a T1 item falls under two policy
        // rows, ids 1 and 2. The limit test reads those ids back from the line.
        db->exec("INSERT INTO disc_limit_policy_data (id, disc_limit, itemtype) VALUES (1, 'L10', 'T1'), (2, 'L20', 'T1')");
        // Drops the cached limits, so that the next lookup reads the two rows just inserted by SQL
        // instead of a dictionary filled earlier.
        DiscLimit::uncacheClassModelDictionary();
    }
    void TearDown() override
    {
        // Sheets close while the screen and its transaction still exist. The base teardown comes
        // last, after the queued work and the events it leaves behind have had their turn.
        closeSheets();
        // Customer refreshes still queued finish on this test's database.
        BackgroundWork::waitForAll(10000);
        settle();
        SaleScreenTest::TearDown();
    }
    void closeSheets()
    {
        // Alerts can be stacked, so OK is answered until no alert is left to take it, with a
        // settle after each so that its consequences, perhaps another alert, are seen by the next
        // pass.
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            settle();
        // deleteLater only marks a container for deletion, and the event loop does the deleting.
        // Without the settle that follows, a closed sheet could still be found by the next
        // topSheet.
        for (auto* c : TopContainerViewController::visibleContainers())
            c->deleteLater();
        settle();
    }
    // Asks the transaction for its header on each call instead of keeping a pointer, so a check
    // after a change reads the header the sale holds at that moment.
    std::shared_ptr<Dt> header() { return screen->tranObject()->dt(); }
    SalesCustomerSearchView* bar() { return screen->customerSearchView(); }
    template <class T>
    T* topSheet()
    {
        // Walks the visible containers from the last to the first and searches each one's children
        // at any depth, so with two sheets of the same type the later one wins. A null result
        // means no such sheet is open, which several tests rely on as their check.
        const auto containers = TopContainerViewController::visibleContainers();
        for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
            if (T* vc = (*it)->findChild<T*>())
                return vc;
        }
        return nullptr;
    }
    QStringList alertTitles()
    {
        // Collects translation keys instead of translated titles, so the comparison does not
        // depend on the language in use. The list keeps every visible alert, so an unexpected
        // second one fails the comparison too.
        QStringList out;
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            out << a.titleKey;
        return out;
    }
};

} // namespace

// Search, choose, the profile, and back to the default customer.
TEST_F(SaleCustomerTest, ChoosingARegisteredCustomerAndGoingBack)
{
    openFromMenu();
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->customerNameLabel()->translationKey(), QStringLiteral("labelSelectCustomer"));
    EXPECT_FALSE(bar()->cancelButton()->isVisible());

    bar()->didSelectCustomerButtonTapped();
    settle();
    auto* list = topSheet<CustomerListViewController>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isCustomerSearchEnabled());
    // The search reads catalogues that may still be loading after the sheet opens. Searching
    // before they are ready could give no hits for a customer who exists.
    ASSERT_TRUE(awaitSearchCatalogues());
    list->searchText(QStringLiteral("konst"));
    // Lower-case "konst" finds Konstantinou and not Alexiou, so the match ignores case and one of
    // the two registered customers remains.
    ASSERT_EQ(list->visibleHits().size(), 1);
    // Typed wildcards and quotes are literal, and a long text is no error.
    list->searchText(QStringLiteral("%"));
    EXPECT_TRUE(list->visibleHits().isEmpty());
    list->searchText(QString(300, QLatin1Char('\'')));
    EXPECT_TRUE(list->visibleHits().isEmpty());
    // The two searches before left the list empty, so the first text is entered again to bring
    // C0002 back before it is chosen.
    list->searchText(QStringLiteral("konst"));
    // Taken just before the choice, so that the later comparison proves one choice queues exactly
    // one refresh, neither none nor two.
    const int before = bar()->queuedRefreshCount();
    ASSERT_TRUE(list->didSelectCustomerCode(QStringLiteral("C0002")));
    settle();
    EXPECT_EQ(header()->customer(), QStringLiteral("C0002"));
    EXPECT_EQ(bar()->queuedRefreshCount(), before + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE customer = 'C0002'"), 1);
    // The name may reach the label later than the header changes, so this check retries for a
    // while instead of reading the label once.
    QTRY_VERIFY(bar()->customerNameLabel()->text().contains(QStringLiteral("Konstantinou")));
    EXPECT_TRUE(bar()->cancelButton()->isVisible());
    // The customer chosen comes first next time.
    EXPECT_EQ(CustomerModelMethods::previousSelectedCustomerCodes().value(0), QStringLiteral("C0002"));

    // A tap on a chosen registered customer opens the profile.
    bar()->didSelectCustomerButtonTapped();
    settle();
    auto* profile = topSheet<CustomerContainerViewController>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->displayedValueForColumn(QStringLiteral("mobile")), QStringLiteral("6944000001"));
    closeSheets();

    // Cancel: the default customer with default details, one refresh.
    const int beforeCancel = bar()->queuedRefreshCount();
    bar()->didCancelSelectionButtonTapped();
    settle();
    EXPECT_EQ(header()->customer(), QStringLiteral("00001"));
    EXPECT_EQ(bar()->queuedRefreshCount(), beforeCancel + 1);
    EXPECT_FALSE(bar()->hasSelectCustomer());
    QTRY_COMPARE(bar()->customerNameLabel()->translationKey(), QStringLiteral("labelSelectCustomer"));
}

// The anonymous details: each rule keeps the list open with its alert; a valid entry reaches the header.
TEST_F(SaleCustomerTest, AnonymousDetailsAreCheckedBeforeTheyApply)
{
    openFromMenu();
    struct Case {
        QVariantMap values;
        const char* alert; // nullptr: closes
    };
    // The order matters. The refused entries come first because their branch expects a header with
    // no mobile and no chosen customer, which would fail after a valid entry. The last entry is
    // the valid one, and its mobile and club are what the checks after the loop read. An empty map
    // closes without complaint: leaving all details blank is allowed.
    const QList<Case> cases = {
        {{{"club", "CL1"}}, "alertTitleTransactionsMobileOrCardNumberRequired"},
        {{{"mobile", "6944000001"}}, "alertTitleTransactionsAnonymousClubRequired"},
        {{{"cardnumber", "77001"}}, "alertTitleTransactionsAnonymousClubRequired"},
        {{{"mobile", "69x"}, {"club", "CL1"}}, "alertTitleTransactionsAnonymousMobileValidation"},
        {{{"mobile", "abcdefgh"}, {"club", "CL1"}}, "alertTitleTransactionsAnonymousMobileValidation"},
        {{{"is_tourist", 1}}, "alertTitleNationalityAnonymousRequired"},
        {{}, nullptr},
        {{{"mobile", "6944000001"}, {"club", "CL1"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument::fromVariant(c.values).toJson(QJsonDocument::Compact).toStdString());
        bar()->didSelectCustomerButtonLongPress();
        settle();
        auto* list = topSheet<CustomerListViewController>();
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->isCustomerSearchEnabled());
        // A QVariantMap iterates in key order, so "club" is entered before "mobile" however the
        // case is written. The rules are therefore tested on the finished set of values, at the
        // dismissal below.
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            list->applyValueForColumn(it.key(), it.value());
        // The dismissal is where the entry is checked. It returns false when a rule refuses, and
        // the list then stays open under its alert.
        const bool closed = list->tryDismiss();
        settle();
        if (c.alert) {
            EXPECT_FALSE(closed);
            EXPECT_EQ(alertTitles(), QStringList{QString::fromLatin1(c.alert)});
            // Nothing reached the header.
            EXPECT_FALSE(bar()->hasSelectCustomer());
            EXPECT_TRUE(header()->mobile().isEmpty());
        } else {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(alertTitles().isEmpty()) << alertTitles().join(QStringLiteral(", ")).toStdString();
        }
        closeSheets();
    }
    EXPECT_EQ(header()->customer(), QStringLiteral("00001"));
    EXPECT_EQ(header()->mobile(), QStringLiteral("6944000001"));
    EXPECT_EQ(header()->club(), QStringLiteral("CL1"));
    EXPECT_EQ(header()->exist_anonymous(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE club = 'CL1' AND mobile = '6944000001'"), 1);
    EXPECT_TRUE(bar()->hasSelectCustomer());
    QTRY_VERIFY(bar()->customerNameLabel()->text().contains(QStringLiteral("GOLD")));

    // A long press on a chosen customer does nothing; a tap opens the details again.
    bar()->didSelectCustomerButtonLongPress();
    settle();
    EXPECT_FALSE(topSheet<CustomerListViewController>());
}

// Posts the selection and edit notifications directly, with no sheet open, and follows how one bar
// reacts as the sale moves from the default customer to a registered one and finally loses its
// screen.
TEST_F(SaleCustomerTest, CustomerNotifications)
{
    openFromMenu();
    // The records are posted as shared_ptr<PersistentRecord>. To a QVariant that is a different
    // type from shared_ptr<Customer>, so the explicit conversion in each post decides whether a
    // receiver can unpack the value as the base type.
    auto c2 = Customer::cachedCustomerForCode(QStringLiteral("C0002"));
    auto c3 = Customer::cachedCustomerForCode(QStringLiteral("C0003"));
    // On the default customer a selection takes the customer.
    postNotificationNamed(CUSTOMER_SELECTION_NOTIF, QVariant::fromValue(std::shared_ptr<PersistentRecord>(c2)));
    settle();
    EXPECT_EQ(header()->customer(), QStringLiteral("C0002"));

    // With a registered customer: unchanged, but refreshed and redrawn.
    const int before = bar()->queuedRefreshCount();
    postNotificationNamed(CUSTOMER_SELECTION_NOTIF, QVariant::fromValue(std::shared_ptr<PersistentRecord>(c3)));
    settle();
    // The notification carried C0003, yet the sale keeps C0002: a registered customer is not
    // replaced by a selection made elsewhere. The refresh count still goes up by one.
    EXPECT_EQ(header()->customer(), QStringLiteral("C0002"));
    EXPECT_EQ(bar()->queuedRefreshCount(), before + 1);

    // An edit of another customer changes nothing.
    postNotificationNamed(CUSTOMER_EDIT_NOTIF, QVariant::fromValue(std::shared_ptr<PersistentRecord>(c3)));
    settle();
    EXPECT_EQ(header()->customer(), QStringLiteral("C0002"));
    EXPECT_EQ(bar()->queuedRefreshCount(), before + 1);

    // A destroyed bar hears nothing more.
    screen.reset();
    settle();
    // No expectation follows. The post itself is the check, since a subscription that outlived the
    // bar would call into a destroyed object here.
    postNotificationNamed(CUSTOMER_SELECTION_NOTIF, QVariant::fromValue(std::shared_ptr<PersistentRecord>(c3)));
    settle();
}

// The discount control: shown with policies, the applied limit as a percentage, the picker's answer.
TEST_F(SaleCustomerTest, DiscountLimitControl)
{
    openFromMenu();
    auto* control = screen->customerDiscountView();
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->isShown());
    EXPECT_TRUE(control->discountDataLabel()->text().isEmpty());
    EXPECT_EQ(control->bubbleState(), int(SalesCustomerDiscountView::NoLimit));

    control->didDiscountButtonTapped();
    settle();
    auto* picker = topSheet<DiscLimitViewController>();
    ASSERT_TRUE(picker);
    // The picker lists the two limits and then a row with an empty code, the same empty value the
    // header holds when no limit applies.
    EXPECT_EQ(picker->rowCodes(), (QStringList{"L10", "L20", ""}));
    const int refreshes = control->refreshCount();
    picker->didSelectDiscLimitCode(QStringLiteral("L10"));
    settle();
    EXPECT_EQ(header()->disc_limit(), QStringLiteral("L10"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE disc_limit = 'L10'"), 1);
    // The limit is stored as 10 while the formatter takes a fraction, so 10 has to arrive as 0.10.
    // Passing the stored number unchanged would show a hundred times too much.
    EXPECT_EQ(control->discountDataLabel()->text(), GlobalFormatters::percentFormatter().stringFromNumber(0.10));
    EXPECT_EQ(control->bubbleState(), int(SalesCustomerDiscountView::LimitApplied));
    EXPECT_GE(control->refreshCount(), refreshes + 1);

    // A 20.00 line at 15 % is above the limit: the control's bubble shows it and payment is refused.
    scan(QStringLiteral("5200000000011"));
    const auto line = screen->tranObject()->ptModelsArray().value(0);
    ASSERT_TRUE(line);
    // This column takes percent points, 15.0 and not 0.15. On 20.00 that is 3.00 off, where L10
    // allows 2.00, so the whole transaction becomes invalid, not just the line.
    ASSERT_TRUE(screen->tranObject()->refreshTransactionModelWithValueForColumn(line, 15.0, QStringLiteral("disc_perc")));
    settle();
    EXPECT_EQ(control->errorBubbleImageView()->isVisible(), true);
    EXPECT_FALSE(screen->tranObject()->isValidTransaction());
    EXPECT_TRUE(screen->tranObject()->discLimitMethods().isPtOverDiscLimit(line));
    // Exactly 10 % is accepted: the limit is the highest discount allowed, not the first one
    // refused.
    ASSERT_TRUE(screen->tranObject()->refreshTransactionModelWithValueForColumn(line, 10.0, QStringLiteral("disc_perc")));
    settle();
    EXPECT_TRUE(screen->tranObject()->isValidTransaction());
    // The line's row marks the limit it is under, the one the header chose.
    EXPECT_EQ(SalesLineDiscLimit::activeFor(line), QStringLiteral("1,2"));
    // The answer is the id of a policy row, not a limit code. Rows 1 and 2 both cover the item,
    // and the header's L10 belongs to row 1, so that one is selected.
    EXPECT_EQ(SalesLineDiscLimit::selectedFor(line), std::optional<qint64>(1));
    EXPECT_EQ(SalesLineDiscLimit::markStateForPt(line), SalesLineDiscLimit::Selected);

    // An answer that is not a text means no limit.
    control->transactionViewControllerDidButtonTappedWithUserInfo(nullptr, nullptr, {{QStringLiteral("disc_limit"), 7}});
    // The answer sent was the integer 7, which a QVariant would readily turn into the text "7". An
    // empty limit here shows that the value's type is examined before it is used as a code.
    EXPECT_TRUE(header()->disc_limit().isEmpty());
    EXPECT_EQ(control->bubbleState(), int(SalesCustomerDiscountView::NoLimit));

    // Without policies the control hides.
    db->exec("DELETE FROM disc_limit_policy_data");
    // The rows were deleted by SQL, which tells no control, so the refresh is called by hand to
    // make it count the policies again.
    control->refreshView();
    EXPECT_FALSE(control->isShown());
}

// Covers the sheet's three redeem methods, the points object on its own, the arithmetic that
// centres the content, and which rows respond to a tap.
TEST_F(SaleCustomerTest, LoyaltySheet)
{
    openFromMenu();
    auto* sheet = newFromXib<LoyaltyRedeemViewController>();
    sheet->loadWithTransactionObject(screen->tranObject());
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(sheet, TopContainerViewController::BottomSheet,
                                                                   screen.get());
    settle();
    const auto methods = sheet->loyaltyRedeemMethodsArray();
    ASSERT_EQ(methods.size(), 3);
    const QStringList adds{"labelLoyaltyRedeemAddProduct", "labelLoyaltyRedeemAddDiscount", "labelLoyaltyRedeemAddVoucher"};
    for (int i = 0; i < 3; ++i) {
        // A method's number equals its row, so the order of the array is part of the contract: the
        // row index used in the taps below picks the method.
        EXPECT_EQ(methods[i].redeemMethod(), unsigned(i));
        EXPECT_EQ(methods[i].addTranslationKey(), adds[i]);
        EXPECT_FALSE(methods[i].showsEditView());
    }
    EXPECT_EQ(sheet->loyalDataLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(sheet->redeemDataLabel()->text(), QStringLiteral("0"));

    LoyaltyRedeemObject points;
    // The object is tested apart from the sheet. Points decide whether the edit view shows (1
    // shows it, -3 hides it), while the title prints the value, hence ": 2" and not ": 1".
    points.setRedeemMethod(LoyaltyRedeemObject::Products);
    points.setEditRedeemPoints(1);
    points.setEditRedeemValue(2);
    EXPECT_TRUE(points.showsEditView());
    EXPECT_EQ(points.editTitleText(), Language::translate(QStringLiteral("labelLoyaltyRedeemProducts")) + QStringLiteral(": 2"));
    points.setEditRedeemPoints(-3);
    EXPECT_FALSE(points.showsEditView());

    // The inset is half the free width, rounded down: 500 - 301 = 199, giving 99. Content wider
    // than its space gives 0 instead of a negative inset, and so does a content width of 0.
    EXPECT_EQ(LoyaltyRedeemViewController::centredInset(500, 301), 99);
    EXPECT_EQ(LoyaltyRedeemViewController::centredInset(300, 301), 0);
    EXPECT_EQ(LoyaltyRedeemViewController::centredInset(500, 0), 0);

    // The refused rows 1 and 2 are tapped before row 0. Row 0 opens the exchange sheet, and after
    // that the check that no such sheet exists could not hold.
    EXPECT_FALSE(sheet->tableViewDidSelectRowAtIndexPath(1));
    EXPECT_FALSE(sheet->tableViewDidSelectRowAtIndexPath(2));
    EXPECT_FALSE(topSheet<TransactionExchangeViewController>());
    EXPECT_TRUE(sheet->tableViewDidSelectRowAtIndexPath(0));
    settle();
    EXPECT_TRUE(topSheet<TransactionExchangeViewController>());
}

// Every new sheet readable whole in both languages at both sizes, and the bar with an anonymous customer
// and the discount control on the screen.
TEST_F(SaleCustomerTest, EveryTextFits)
{
    openFromMenu();
    header()->setMobile(QStringLiteral("6944000001"));
    header()->setClub(QStringLiteral("CL1"));
    header()->setCardnumber(QStringLiteral("77001234"));
    // The setters above write to the header directly and bypass the bar, so it is told to redraw
    // before its texts are measured.
    bar()->updateUI();
    // Hands the control the picker's answer without opening the picker, so no sheet covers the
    // screen while it is measured.
    screen->customerDiscountView()->transactionViewControllerDidButtonTappedWithUserInfo(
        nullptr, nullptr, {{QStringLiteral("disc_limit"), QStringLiteral("L10")}});
    settle();
    // The customer's part of the screen is also read at caption size at least.
    QStringList screenProblems = FitCheck::clippedTextsInEveryLanguageAndSize(
        screen.get(), QStringLiteral("sale-customer"), [&]() -> QWidget* { return screen.get(); },
        [&] { screenProblems << FitCheck::smallTexts(bar()) << FitCheck::smallTexts(screen->customerDiscountView()); });
    EXPECT_TRUE(screenProblems.isEmpty()) << screenProblems.join(QStringLiteral("\n")).toStdString();

    struct Sheet {
        const char* name;
        std::function<XLNViewController*()> make;
    };
    // Each entry opens its sheet from scratch and returns it, because the check asks for the sheet
    // again for every language and size and closes it in between.
    const QList<Sheet> sheets = {
        {"customer-search",
         [this] {
             bar()->showCustomerListVCForSearch(true);
             auto* list = topSheet<CustomerListViewController>();
             awaitSearchCatalogues();
             // "c000" is the common start of both registered codes, C0002 and C0003.
             list->searchText(QStringLiteral("c000"));
             return list;
         }},
        {"customer-anonymous",
         [this] {
             bar()->showCustomerListVCForSearch(false);
             return topSheet<CustomerListViewController>();
         }},
        {"customer-profile",
         [this] {
             auto* profile = newFromXib<CustomerContainerViewController>();
             profile->setCustomer(Customer::cachedCustomerForCode(QStringLiteral("C0002")));
             TopContainerViewController::presentVCWithSizeFromVC(profile, TopContainerViewController::Medium, screen.get());
             return profile;
         }},
        {"customer-edit",
         [this] {
             auto* editor = newFromXib<CustomerEditViewController>();
             editor->setCustomerToEdit(Customer::cachedCustomerForCode(QStringLiteral("C0002")));
             TopContainerViewController::presentVCWithSizeFromVC(editor, TopContainerViewController::Medium, screen.get());
             return editor;
         }},
        {"disc-limit",
         [this] {
             screen->customerDiscountView()->didDiscountButtonTapped();
             return topSheet<DiscLimitViewController>();
         }},
        {"loyalty",
         [this] {
             auto* sheet = newFromXib<LoyaltyRedeemViewController>();
             sheet->loadWithTransactionObject(screen->tranObject());
             TopContainerViewController::presentFromBottomVCWithSizeFromVC(sheet, TopContainerViewController::BottomSheet,
                                                                            screen.get());
             return sheet;
         }},
        {"exchange",
         [this] {
             auto* exchange = newFromXib<TransactionExchangeViewController>();
             TopContainerViewController::presentVCWithSizeFromVC(exchange, TopContainerViewController::Small, screen.get());
             return exchange;
         }},
    };
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.name);
        const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
            screen.get(), QString::fromLatin1(s.name),
            [&] {
                XLNViewController* vc = s.make();
                settle();
                // A sheet that did not open gives null instead of being dereferenced. The casts
                // give every return the type QWidget*, which a lambda without a declared return
                // type needs: a bare nullptr would deduce a different type.
                if (!vc)
                    return static_cast<QWidget*>(nullptr);
                // When the sheet sits in a container, the container is measured, so texts around
                // the sheet's own content are covered as well.
                if (auto* container = vc->topContainerViewController())
                    return static_cast<QWidget*>(container);
                return static_cast<QWidget*>(vc);
            },
            [this] { closeSheets(); });
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    }
}

// A document linked to another keeps its customer: the profile still opens, no cancel; without a
// customer a tap does nothing and a long press still opens the anonymous details.
TEST_F(SaleCustomerTest, ALinkedDocumentKeepsItsCustomer)
{
    db->exec("INSERT INTO dt (map, pda, store, doccode, customer, insdate, curdate, status) VALUES "
             "(555, 'PDA1', 'S1', 'ALP', 'C0002', '2026-12-14 09:00:00.000', '2026-12-14 09:00:00.000', 1)");
    openFromMenu();
    auto tran = screen->tranObject();
    // The sale is given C0002 first, the customer of document 555, so the two agree when the link
    // is made.
    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("C0002"), QStringLiteral("customer")));
    const auto linked = Dt::loadWithMapAndPda(555, QStringLiteral("PDA1"));
    ASSERT_TRUE(linked);
    Error error;
    ASSERT_TRUE(tran->applyLinkedTransaction(linked, QString(), &error)) << error.detail().toStdString();
    // The link was applied on the transaction and not through the bar, so the bar is redrawn
    // before its lock is checked.
    bar()->updateUI();
    EXPECT_FALSE(bar()->shouldEnableChanges());
    EXPECT_FALSE(bar()->cancelButton()->isVisible());
    bar()->didSelectCustomerButtonTapped();
    settle();
    EXPECT_TRUE(topSheet<CustomerContainerViewController>());
    closeSheets();

    // Changes the customer on the transaction itself, which the lock on the bar does not prevent.
    // The link stays, so this is a locked sale with the default customer, and its label names that
    // customer instead of inviting a choice.
    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("00001"), QStringLiteral("customer")));
    bar()->updateUI();
    EXPECT_EQ(bar()->customerNameLabel()->translationKey(), QStringLiteral("labelRetailDefCustomer"));
    bar()->didSelectCustomerButtonTapped();
    settle();
    EXPECT_FALSE(topSheet<CustomerListViewController>());
    bar()->didSelectCustomerButtonLongPress();
    settle();
    EXPECT_TRUE(topSheet<CustomerListViewController>());
}

// A customer added at the counter is chosen for the sale and found first next time; a profile edit
// reaches the sale's header. Refused and failed saves keep the form and change nothing.
TEST_F(SaleCustomerTest, AddingAndEditingACustomer)
{
    openFromMenu();
    bar()->didSelectCustomerButtonTapped();
    settle();
    auto* list = topSheet<CustomerListViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->xlnNavigationItem()->rightTranslationKey(), QStringLiteral("buttonCustomerAdd"));
    auto* editor = list->showAddCustomer();
    settle();
    ASSERT_TRUE(editor && editor->isNewCustomer());
    const QString code = editor->customer()->code();
    EXPECT_TRUE(code.endsWith(QStringLiteral("-0001"))) << code.toStdString();
    // Counted after the form opened, so a refused save can be shown to add no row.
    const int customers = count("SELECT COUNT(*) FROM customer");

    struct Refusal {
        const char* lname;
        const char* mobile;
        const char* afm;
        const char* messageKey;
    };
    // Each row satisfies the rules that earlier rows broke, so its own rule is the one reported:
    // no name, then a name with a bad mobile, then both good with a tax number of five digits. The
    // third row's name and mobile stay in the form, and the successful save below uses them.
    const Refusal refusals[] = {
        {"", "", "", "alertMessageCustomerNameRequired"},
        {"Νέα Πελάτισσα", "69x", "", "alertMessageCustomerMobileInvalid"},
        {"Νέα Πελάτισσα", "6912345678", "12345", "alertMessageCustomerAfmInvalid"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.messageKey);
        editor->customer()->setLname(QString::fromUtf8(r.lname));
        editor->customer()->setMobile(QString::fromUtf8(r.mobile));
        editor->customer()->setAfm(QString::fromUtf8(r.afm));
        EXPECT_FALSE(editor->saveCustomer());
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_FALSE(alerts.isEmpty());
        EXPECT_EQ(alerts.last().message, Language::translate(QString::fromLatin1(r.messageKey)));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        settle();
        EXPECT_EQ(count("SELECT COUNT(*) FROM customer"), customers);
    }
    // The refused form is still alive and holds its values, so correcting this one field is enough
    // for the save to pass.
    editor->customer()->setAfm(QStringLiteral("098765432"));
    ASSERT_TRUE(editor->saveCustomer());
    settle();
    EXPECT_EQ(header()->customer(), code);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer WHERE dbupddate IS NULL AND mobile = '6912345678'"), 1);
    EXPECT_EQ(CustomerModelMethods::fetchNewRegisteredCustomersAndPreviousSelected().value(0)->code(), code);
    EXPECT_TRUE(topSheet<CustomerListViewController>() == nullptr);
    // The proposal follows what is stored: with -0001 saved, the next new customer would get
    // -0002.
    EXPECT_TRUE(CustomerEditViewController::proposedCustomerCode().endsWith(QStringLiteral("-0002")));
    closeSheets();

    // The profile's Edit: a failed write keeps everything as it was, a good one reaches the header.
    bar()->didSelectCustomerButtonTapped();
    settle();
    auto* profile = topSheet<CustomerContainerViewController>();
    ASSERT_TRUE(profile);
    auto* edit = profile->showEditCustomer();
    settle();
    ASSERT_TRUE(edit && !edit->isNewCustomer());
    // The trigger aborts each UPDATE on the customer table, so saving an existing customer fails
    // inside the database, after the form's own checks have passed.
    db->exec("CREATE TRIGGER refuse_customer BEFORE UPDATE ON customer BEGIN SELECT RAISE(ABORT, 'refused'); END");
    edit->customer()->setMobile(QStringLiteral("6900000001"));
    EXPECT_FALSE(edit->saveCustomer());
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    settle();
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer WHERE mobile = '6912345678'"), 1);
    // After the failed write the row, the cached record and the header's customer all still hold
    // the old mobile. The new number must live in the form alone until the write succeeds; editing
    // the shared record in place would show up here.
    EXPECT_EQ(Customer::cachedCustomerForCode(code)->mobile(), QStringLiteral("6912345678"));
    EXPECT_EQ(header()->customerModel()->mobile(), QStringLiteral("6912345678"));
    db->exec("DROP TRIGGER refuse_customer");
    // Nothing is typed again: the form kept 6900000001 through the failure, and with the trigger
    // gone the same save goes through.
    ASSERT_TRUE(edit->saveCustomer());
    settle();
    EXPECT_EQ(header()->customerModel()->mobile(), QStringLiteral("6900000001"));
    // The profile underneath was open before the edit, so it has to redraw itself with the new
    // number instead of waiting to be reopened.
    EXPECT_EQ(profile->displayedValueForColumn(QStringLiteral("mobile")), QStringLiteral("6900000001"));
    EXPECT_EQ(Customer::cachedCustomerForCode(code)->mobile(), QStringLiteral("6900000001"));
}
