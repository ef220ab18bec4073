/*
 * Checks the e-invoicing status screen reached from a document's details: what it shows for each
 * state of the stored trace, when it sends, and how a mark typed by hand is taken. Tests write a
 * trace by SQL, open the details with showDetails and the status with openStatus, act on it, then
 * compare the screen, the stored trace and the number of posts the local provider received. In the
 * traces -1 stands for a failed sending, 1 for an authenticated document and 2 for one the
 * platform already holds. The status screen lies over the details, so it is closed first.
 */
#include "DetailsFixture.h"

#include "core/DateTimeMethods.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "core/Language.h"
#include "core/LanguageOverride.h"
#include "records/Dt.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/history/ui/details/MyDataAuthenticationInfoViewController.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "support/CodeScanner.h"
#include "support/FitCheck.h"
#include "support/Taps.h"
#include "ui/AlertControllerMethods.h"
#include "ui/web/WkWebViewViewController.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens the status screen from the details' right menu.
MyDataAuthenticationInfoViewController* openStatus(TransactionHistoryDetailsViewController* details)
{
    // The events have to run before the controller is read, so that the screen is set up and
    // presented. The details keep the pointer; callers check it for null before they use it.
    details->loadMyDataAuthenticationVC();
    GuiTestApplication::processEvents();
    return details->myDataAuthenticationInfoVC();
}

} // namespace

// Follows one document from failure to success. The tap posts it once, and the answer has to reach
// four places: the status screen, the stored trace, the colour of the details' menu entry and the
// protection of their first action.
TEST_F(DetailsTest, AFailedDocumentIsSentAgainAndTheScreensTurnToItsMark)
{
    auto sale = cashSale(2001);
    // OR REPLACE lets the row take the place of a trace that already exists under the same key, so
    // the test starts from exactly this failure.
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled, upddate) "
            "VALUES (2001, 'PDA01', 'SRV', -1, 'The provider did not answer', 0, '2024-03-15 10:00:00.000')");
    auto* details = showDetails(rowFor(*sale));
    ASSERT_TRUE(details->actionMenuButton()->isBubbleShown());
    auto* status = openStatus(details);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->myDataStatusLabel()->text(), tr_(QStringLiteral("labelAuthenticationError")));
    EXPECT_EQ(status->errorTextView()->text(), QStringLiteral("The provider did not answer"));
    EXPECT_FALSE(status->lastUpdateDateLabel()->text().isEmpty());
    EXPECT_TRUE(status->sendButton()->isVisible());
    EXPECT_FALSE(status->qrImageView()->isVisible());
    // The tap below would prove nothing on an inactive button, so the test stops here if it is
    // one.
    ASSERT_TRUE(status->isSendButtonActive());

    status->didSendButtonTapped();
    // The answer arrives through the event loop, so the label is polled until it turns. The checks
    // that follow rely on this wait: before it, nothing is settled.
    QTRY_COMPARE(status->myDataStatusLabel()->text(), tr_(QStringLiteral("labelAuthenticationSuccess")));
    EXPECT_EQ(provider.postCount(), 1);
    const auto stored = storedTrace(*sale);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status(), 1);
    // The screen is compared with the row read back from the database, so a mark that was shown
    // but not stored would fail.
    EXPECT_EQ(status->markLabel()->text(), stored->mark());
    EXPECT_EQ(status->uidLabel()->text(), stored->uid());
    EXPECT_FALSE(stored->mark().isEmpty());
    EXPECT_TRUE(status->qrImageView()->isVisible());
    EXPECT_FALSE(status->sendButton()->isVisible());
    EXPECT_TRUE(status->qrUrlString().startsWith(provider.docUrl()));
    // The QR code reads back as the document's public page.
    const QList<ScannedCode> codes = CodeScanner::scanImage(status->qrImageView()->pixmap().toImage());
    // Exactly one code must be read before first() is used, which must not be called on an empty
    // list.
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.first().data, status->qrUrlString());
    // For a look at the authenticated state: TAMEIO_SHOT_DIR=/some/folder.
    if (const QString dir = qEnvironmentVariable("TAMEIO_SHOT_DIR"); !dir.isEmpty())
        window->grab().save(dir + QStringLiteral("/details_status_authenticated.png"));
    // The details follow without being opened again.
    for (const auto& entry : details->actionMenuButton()->actionPickerMutableArray())
        if (entry->hasCodeid() && entry->codeid() == TransactionHistoryDetailsViewController::MyDataAction) {
            EXPECT_EQ(entry->labelTextColorName(), QStringLiteral("myDataSuccessBackgroundColor"));
        }
    // value(0) gives 0 for an empty list, so a missing menu fails this line instead of reading
    // past the end. The protection of the first entry is read only afterwards.
    ASSERT_EQ(codeids(details->menuObjectsArray()).value(0), 3);
    EXPECT_TRUE(details->menuObjectsArray().first()->isProtectedEntry());
}

// An answer that settles nothing is sent again; the status screen and the history say what happened: an
// unreadable answer leaves the outcome unknown, a success without a mark or with a "success" that is not a
// plain yes is not sent, with its reason.
TEST_F(DetailsTest, AnAnswerThatSettlesNothingIsToldAsItIs)
{
    struct Case {
        const char* what;
        QByteArray body; // empty: the provider's unreadable answer
        const char* statusWord;
        const char* reason;
        const char* why; // our words after the reason's first ones
    };
    // Each went out and came back without plainly registering the document: sent, its outcome unknown.
    const Case cases[] = {
        {"unreadable", QByteArray(), "labelAuthenticationUnknown", "labelEInvoicingOutcomeUnknown",
         "alertMessageEInvoicingAnswerNotRead"},
        {"success without a mark", R"({"success":true,"signature":"S1","uid":"U1"})", "labelAuthenticationUnknown",
         "labelEInvoicingOutcomeUnknown", "messageEInvoicingMarkImpossible"},
        {"success as a text", R"({"success":"true","signature":"S2","uid":"U2","mark":400001234567890})",
         "labelAuthenticationUnknown", "labelEInvoicingOutcomeUnknown", "messageEInvoicingSuccessUnclear"},
    };
    // Raised before each sale, so the cases run on the documents 2101, 2102 and 2103.
    qint64 map = 2100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sale = cashSale(++map);
        db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled, upddate) "
                "VALUES (?, 'PDA01', 'SRV', -1, 'The provider did not answer', 0, '2024-03-15 10:00:00.000')",
                {map});
        // An empty body switches the provider to its unreadable mode; a filled one is queued and
        // given as its next answer.
        if (c.body.isEmpty())
            provider.setMode(FakeEInvoicingProvider::Mode::Unreadable);
        else
            provider.queueAnswerBodies({c.body});
        auto* details = showDetails(rowFor(*sale));
        auto* status = openStatus(details);
        ASSERT_TRUE(status);
        ASSERT_TRUE(status->isSendButtonActive());
        // The provider counts on through all the cases, so each one compares with the count before
        // its own tap.
        const int posts = provider.postCount();
        status->didSendButtonTapped();
        // The cashier is asked whether to send it again at once, with the reason, and says no; a document
        // that went out with its outcome unknown is never offered again as not sent: the cashier is told.
        QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitleEInvoicingError"));
        EXPECT_EQ(provider.postCount(), posts + 1);
        // The last of the visible alerts is the one on top, the same one whose title was awaited
        // above.
        const QString alert = AlertControllerMethods::visibleAlerts().last().message;
        EXPECT_TRUE(alert.startsWith(tr_(QString::fromLatin1(c.reason))));
        EXPECT_TRUE(alert.contains(tr_(QString::fromLatin1(c.why)))) << alert.toStdString();
        // The expected status word decides which alert is due: for an unknown outcome it must not
        // contain the text of an ordinary sending error, and it is answered with OK instead of No.
        // All the cases in the table are of the unknown kind.
        const bool unknown = QByteArray(c.statusWord) == "labelAuthenticationUnknown";
        EXPECT_EQ(alert.contains(tr_(QStringLiteral("alertMessageEInvoicingError"))), !unknown) << alert.toStdString();
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(unknown ? AlertControllerMethods::ActionOK
                                                                   : AlertControllerMethods::ActionNo));
        // The reason appears on the screen only after the alert has been answered, hence the
        // second wait.
        QTRY_VERIFY(status->errorTextView()->text().startsWith(tr_(QString::fromLatin1(c.reason))));
        EXPECT_EQ(status->myDataStatusLabel()->text(), tr_(QString::fromLatin1(c.statusWord)));
        EXPECT_TRUE(status->isSendButtonActive()) << "sent again";
        EXPECT_TRUE(status->markLabel()->text().isEmpty());
        const auto stored = storedTrace(*sale);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->message().startsWith(tr_(QString::fromLatin1(c.reason))));
        // Exactly one trace may wait for the resend: the one of this case. This holds in the later
        // rounds only because each round takes its own trace out at the end.
        EXPECT_EQ(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value().size(), 1)
            << "left for the resend";
        // Back to accepting answers, as the unreadable mode would otherwise last into the next
        // case, which relies on its queued body.
        provider.setMode(FakeEInvoicingProvider::Mode::Accept);
        // A cancelled trace is no longer fetched as unsent. If it were left, the second round
        // would count two instead of one.
        db.exec("UPDATE mydata_document_trace SET canceled = 1 WHERE map = ?", {map});
        status->closeVC();
        details->closeVC();
        GuiTestApplication::processEvents();
    }
}

// Two documents that must not be sent, for different reasons: the first has a refused trace but is
// cancelled, the second has nothing to send. The button is shown but disabled for the first and
// not shown at all for the second.
TEST_F(DetailsTest, TheStatusScreenOfACancelledOrUntracedDocumentSendsNothing)
{
    auto cancelled = cashSale(2002);
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled) "
            "VALUES (2002, 'PDA01', 'SRV', 0, 'refused', 0)");
    // Only the document is cancelled; its trace stays uncancelled with status 0. The screen
    // therefore has to look at the document as well as at the trace.
    db.exec("UPDATE dt SET canceled = 1 WHERE map = 2002");
    auto* details = showDetails(rowFor(*cancelled));
    auto* status = openStatus(details);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isSendButtonActive());
    EXPECT_FALSE(status->sendButton()->isEnabled());
    // The handler is called directly, past the disabled button, to show that it refuses by itself
    // and does not rely on the button's state.
    status->didSendButtonTapped();
    GuiTestApplication::processEvents();
    EXPECT_EQ(provider.postCount(), 0);
    status->closeVC();
    details->closeVC();
    GuiTestApplication::processEvents();

    // A document whose code is no longer e-invoiced has no trace: titles with empty values, nothing to send.
    auto plain = cashSale(2003);
    db.exec("UPDATE document_print_setup SET mydata_service = NULL");
    // The print setup was changed by SQL, and without this the records already in memory would
    // still name the service.
    DocumentPrintSetup::uncacheClassModelDictionary();
    auto* other = showDetails(rowFor(*plain));
    auto* empty = openStatus(other);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->markLabel()->text().isEmpty());
    EXPECT_TRUE(empty->myDataStatusLabel()->text().isEmpty());
    EXPECT_FALSE(empty->sendButton()->isVisible());
    empty->didSendButtonTapped();
    GuiTestApplication::processEvents();
    EXPECT_EQ(provider.postCount(), 0);
}

TEST(WebAddress, OnlyWebPagesAreOpened)
{
    struct Case {
        const char* address;
        bool opens;
    };
    for (const Case& c : {Case{"https://provider.example/doc/ABC", true}, Case{"http://127.0.0.1:8080/doc/1", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:x", false}, Case{"", false},
                          Case{"ftp://host/x", false}, Case{"https://", false}, Case{"data:text/html,hi", false}}) {
        EXPECT_EQ(WkWebViewViewController::isOpenableUrlString(QString::fromLatin1(c.address)), c.opens) << c.address;
    }
}

// Nobody taps the open button here: presenting the screen is enough to open a web address. For any
// other address the button is disabled, an alert is shown and the opener is not called.
TEST_F(DetailsTest, TheDocumentPageOpensInTheBrowserOnlyForAWebAddress)
{
    QList<QUrl> opened;
    // Takes the place of the real browser and notes each address it is given; returning true
    // reports it as opened. It holds a reference to the local list, so it must not outlive this
    // test.
    WkWebViewViewController::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    for (const QString& address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:x"),
                                   provider.docUrl() + QStringLiteral("SIG")}) {
        SCOPED_TRACE(address.toStdString());
        auto* web = newFromXib<WkWebViewViewController>();
        web->setUrlString(address);
        TopContainerViewController::presentFromBottomVCWithSizeFromVC(web, TopContainerViewController::BottomSheet,
                                                                      window.get());
        GuiTestApplication::processEvents();
        // All the addresses in the list that may be opened start with http, so the prefix is
        // enough to tell what to expect here.
        const bool safe = address.startsWith(QStringLiteral("http"));
        EXPECT_EQ(web->addressLabel()->text(), address);
        EXPECT_EQ(web->openButton()->isEnabled(), safe);
        EXPECT_EQ(topAlertTitle().isEmpty(), safe);
        // The alert exists only for the refused addresses and is answered so that it does not lie
        // over the next round's screen.
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        web->closeVC();
        GuiTestApplication::processEvents();
    }
    // Cleared before the assertion below, which leaves the test when it fails and would otherwise
    // leave an opener pointing to a list that is gone.
    WkWebViewViewController::setUrlOpener({});
    // Three addresses were presented and one was opened, so neither of the refused ones reached
    // the opener.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), provider.docUrl() + QStringLiteral("SIG"));
}

TEST_F(DetailsTest, TheDetailsAndStatusScreensFitInBothLanguagesAndSizes)
{
    // Greek names and messages are used throughout this test, with a customer on the sale, so that
    // the labels are measured with long texts.
    db.exec("INSERT INTO iuser (code, descr, salesman) VALUES ('S1', 'Ελένη Παπαδοπούλου', 1)");
    auto sale = cashSale(2101, 24.80, QStringLiteral("ALP"), QStringLiteral("C1"));
    // A discount given as an amount shows beside quantity × price, in money too.
    db.exec("UPDATE pt SET salesman = 'S1', disc_value = 1.50 WHERE map = 2101");
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled, upddate) "
            "VALUES (2101, 'PDA01', 'SRV', 0, 'Λάθος ΑΦΜ αντισυμβαλλομένου', 0, '2024-03-15 10:00:00.000')");
    // A QPointer turns null when its widget is destroyed, so the closing callback can tell whether
    // there is still a screen to close.
    QPointer<TransactionHistoryDetailsViewController> details;
    // The details also show every amount in money ("4 × 6,20 €", "24,80 €"), the line rows' included, each
    // text dark enough for what lies behind it.
    QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("details"),
        [&]() -> QWidget* {
            details = showDetails(rowFor(*sale));
            return details;
        },
        [&] {
            if (details)
                details->closeVC();
            GuiTestApplication::processEvents();
        },
        [](QWidget* shown) {
            // The three checks each return a list of problems, and the lists are joined, so one
            // run reports all of them.
            return FitCheck::unreadableTexts(shown) + FitCheck::lowContrastTexts(shown)
                   + FitCheck::amountsWithoutCurrency(shown);
        });
    QPointer<MyDataAuthenticationInfoViewController> status;
    // Findings are collected across the three passes and judged once at the end, so a problem in
    // the details does not keep the status screen from being checked.
    problems << FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("details_status"),
        [&]() -> QWidget* {
            details = showDetails(rowFor(*sale));
            status = openStatus(details);
            return status;
        },
        [&] {
            // Closed from the top down: the status screen was opened from the details, which are
            // still needed until it is gone.
            if (status)
                status->closeVC();
            if (details)
                details->closeVC();
            GuiTestApplication::processEvents();
        });
    // Sent with an answer that could not be read: the longer status word and its reason.
    db.exec("UPDATE mydata_document_trace SET status = 0, message = ? WHERE map = 2101",
            {EInvoicingMethods::outcomeUnknownText(tr_(QStringLiteral("alertMessageEInvoicingAnswerNotRead")))});
    // The trace was read in the passes above, and its record would still hold the Greek refusal.
    PersistentRecord::uncacheAllModels();
    problems << FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("details_status_unknown"),
        [&]() -> QWidget* {
            details = showDetails(rowFor(*sale));
            status = openStatus(details);
            return status;
        },
        [&] {
            if (status)
                status->closeVC();
            if (details)
                details->closeVC();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// A document the platform already holds is never posted again: the cashier types its mark, fetched from the
// provider, on the status screen. A text that is no mark is refused beside the field and nothing is stored;
// a mark authenticates the document, the details follow at once, and a restarted till shows it authenticated
// and leaves it out of the resend.
TEST_F(DetailsTest, TheMarkOfADocumentThePlatformHoldsIsEnteredAndAuthenticatesIt)
{
    auto sale = cashSale(2004);
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled, upddate) "
            "VALUES (2004, 'PDA01', 'SRV', -1, 'The provider did not answer', 0, '2024-03-15 10:00:00.000')");
    // The provider now answers that it already has the document, which is what moves the trace
    // from -1 to 2 when it is sent.
    provider.setMode(FakeEInvoicingProvider::Mode::Duplicate);
    auto* details = showDetails(rowFor(*sale));
    auto* status = openStatus(details);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->markTextField()->isVisible()) << "a failed document is sent again, not given a mark";

    ASSERT_TRUE(Taps::tap(status->sendButton()));
    // The provider's duplicate answer is told first; the screen turns once it is read.
    ASSERT_TRUE(QTest::qWaitFor([] { return topAlertTitle() == QStringLiteral("alertTitleEInvoicingError"); }, QtWaitsForGtest::kDefaultWaitMs));
    EXPECT_EQ(provider.postCount(), 1);
    // The status label is compared only after this answer, since the screen turns when the alert
    // has been read.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    GuiTestApplication::processEvents();
    ASSERT_EQ(status->myDataStatusLabel()->text(), tr_(QStringLiteral("labelAuthenticationHeldByPlatform")));
    // From here on another post cannot help, so sending is switched off and the mark field takes
    // its place.
    EXPECT_FALSE(status->isSendButtonActive());
    ASSERT_TRUE(status->markTextField()->isVisible());
    EXPECT_EQ(status->markMessageLabel()->text(), tr_(QStringLiteral("labelEnterMarkOfHeldDocument")));
    // The post that learnt it is the last attempt, shown with its time.
    const auto held = storedTrace(*sale);
    ASSERT_TRUE(held);
    // The trace was seeded with this very time, so a later one proves that the attempt itself was
    // recorded.
    EXPECT_GT(held->upddate(), QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    EXPECT_TRUE(status->lastUpdateDateLabel()->isVisible());
    EXPECT_EQ(status->lastUpdateDateLabel()->text(), DateTimeMethods::getDisplayDateTimeStringFromDate(held->upddate()));

    // Selecting and deleting comes first because typing an empty text would leave the old content
    // in place, and the empty mark is one of the cases. The return value says whether the save
    // button could be tapped.
    auto type = [&](const QString& text) {
        status->markTextField()->selectAll();
        QTest::keyClick(status->markTextField(), Qt::Key_Backspace);
        QTest::keyClicks(status->markTextField(), text);
        return Taps::tap(status->markSaveButton());
    };
    // Each text breaks the rule in another way: nothing at all, a letter, zero, a minus sign, a
    // decimal point, 19 digits, and a blank between digits. The mark accepted further down has 15
    // digits.
    for (const char* notAMark : {"", "12A45", "0", "-400001234567890", "4000012345.5", "1234567890123456789", "400 001"}) {
        SCOPED_TRACE(notAMark);
        ASSERT_TRUE(type(QString::fromLatin1(notAMark)));
        GuiTestApplication::processEvents();
        EXPECT_EQ(status->markMessageLabel()->text(), tr_(QStringLiteral("messageMarkInvalid")));
        EXPECT_EQ(status->markTextField()->text(), QString::fromLatin1(notAMark)) << "kept to be corrected";
        const auto stored = storedTrace(*sale);
        ASSERT_TRUE(stored);
        // Still held by the platform: a refused text changes neither the status nor the mark.
        EXPECT_EQ(stored->status(), 2);
        EXPECT_TRUE(stored->mark().isEmpty());
    }

    // A mark is read back before it is stored: No stores nothing and keeps the typed text.
    for (const int answer : {AlertControllerMethods::ActionNo, AlertControllerMethods::ActionYes}) {
        // The blanks around the number are dropped, as the read-back shows the bare digits; a
        // blank inside it was refused above.
        ASSERT_TRUE(type(QStringLiteral(" 400001234567890 ")));
        GuiTestApplication::processEvents();
        ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleConfirmMark"));
        const auto shown = AlertControllerMethods::visibleAlerts().last();
        EXPECT_EQ(shown.message, Language::translate(QStringLiteral("alertMessageConfirmMark")).arg("400001234567890"));
        // The refusal of the earlier typing is gone while this one is read back.
        EXPECT_EQ(status->markMessageLabel()->text(), tr_(QStringLiteral("labelEnterMarkOfHeldDocument")));
        // Read while the question is still open, so a mark saved as soon as the button is tapped
        // would be caught here.
        const auto before = storedTrace(*sale);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->status(), 2) << "stored before the Yes";
        EXPECT_TRUE(before->mark().isEmpty());
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(answer));
        GuiTestApplication::processEvents();
    }
    EXPECT_EQ(status->myDataStatusLabel()->text(), tr_(QStringLiteral("labelAuthenticationSuccess")));
    EXPECT_EQ(status->markLabel()->text(), QStringLiteral("400001234567890"));
    EXPECT_FALSE(status->markTextField()->isVisible());
    EXPECT_FALSE(status->sendButton()->isVisible());
    const auto stored = storedTrace(*sale);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status(), 1);
    EXPECT_EQ(stored->mark(), QStringLiteral("400001234567890"));
    // Still the single post that brought the duplicate answer.
    EXPECT_EQ(provider.postCount(), 1) << "the mark is taken without posting the document again";
    for (const auto& entry : details->actionMenuButton()->actionPickerMutableArray())
        if (entry->hasCodeid() && entry->codeid() == TransactionHistoryDetailsViewController::MyDataAction) {
            EXPECT_EQ(entry->labelTextColorName(), QStringLiteral("myDataSuccessBackgroundColor"));
        }
    ASSERT_EQ(codeids(details->menuObjectsArray()).value(0), 3);
    EXPECT_TRUE(details->menuObjectsArray().first()->isProtectedEntry()) << "authenticated, not cancellable";

    // A restarted till: the stored trace says authenticated; nothing is left to send.
    status->closeVC();
    details->closeVC();
    GuiTestApplication::processEvents();
    // Stands in for the restart: with no records left in memory, the screens below have to read
    // the database.
    PersistentRecord::uncacheAllModels();
    auto* again = openStatus(showDetails(rowFor(*sale)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->myDataStatusLabel()->text(), tr_(QStringLiteral("labelAuthenticationSuccess")));
    EXPECT_EQ(again->markLabel()->text(), QStringLiteral("400001234567890"));
    EXPECT_FALSE(again->markTextField()->isVisible());
    // The list may hold traces of other documents; only this one must be absent. A trace without a
    // map counts as 0 and so cannot match.
    for (const auto& unsent : MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value())
        EXPECT_NE(unsent->map().value_or(0), 2004);
    EXPECT_EQ(provider.postCount(), 1);
}

// The status screen of a document the platform holds, with its mark field, hint and a refusal, reads whole
// in both languages at both sizes.
TEST_F(DetailsTest, TheMarkEntryFitsInBothLanguagesAndSizes)
{
    auto sale = cashSale(2102);
    // Status 2 is written directly, so the mark field is there at once and the provider is not
    // needed.
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled, upddate) "
            "VALUES (2102, 'PDA01', 'SRV', 2, 'Το παραστατικό έχει ήδη καταχωριστεί [228 : Duplicate]', 0, "
            "'2024-03-15 10:00:00.000')");
    QPointer<TransactionHistoryDetailsViewController> details;
    QPointer<MyDataAuthenticationInfoViewController> status;
    QStringList problems;
    enum State { Entry, Refused, ReadBack };
    // The same screen is checked in three states: as it opens, after a refused text, and while a
    // mark is being read back. Each state has its own name, which keeps their results apart.
    for (const State state : {Entry, Refused, ReadBack}) {
        const bool refused = state == Refused;
        problems << FitCheck::unreadableTextsInEveryLanguageAndSize(
            window.get(),
            state == ReadBack ? QStringLiteral("details_status_mark_readback")
                              : refused ? QStringLiteral("details_status_mark_refused") : QStringLiteral("details_status_mark"),
            [&]() -> QWidget* {
                details = showDetails(rowFor(*sale));
                status = openStatus(details);
                // A fatal assertion cannot be used in a callback that returns a widget, so the
                // failure is added by hand and the callback returns early. This also keeps the
                // typing below away from a null screen.
                if (!status || !status->markTextField()->isVisible()) {
                    ADD_FAILURE() << "no mark field";
                    return status;
                }
                if (refused) {
                    QTest::keyClicks(status->markTextField(), QStringLiteral("12A"));
                    status->didMarkSaveButtonTapped();
                    GuiTestApplication::processEvents();
                }
                if (state == ReadBack) {
                    QTest::keyClicks(status->markTextField(), QStringLiteral("400001234567890"));
                    Taps::tap(status->markSaveButton());
                    GuiTestApplication::processEvents();
                    if (topAlertTitle() != QStringLiteral("alertTitleConfirmMark"))
                        ADD_FAILURE() << "no read-back";
                    // While the mark is read back the question lies on top, so that sheet is what
                    // has to be readable, not the status screen below it.
                    return Taps::topSheet();
                }
                return status;
            },
            [&] {
                // The question is dropped without a Yes, so no mark is stored and the next
                // language and size find the document at status 2 again, with its mark field.
                for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
                    alert->dismissWithoutAnswer();
                if (status)
                    status->closeVC();
                if (details)
                    details->closeVC();
                GuiTestApplication::processEvents();
            });
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The status screen's faded buttons say why when tapped, in both languages: a document authenticated by a
// mark typed by hand has no public page to open, and a cancelled one is not sent.
TEST_F(DetailsTest, TheStatusScreensFadedButtonsSayWhy)
{
    auto typed = cashSale(2011);
    // The trace has a mark but no address of a public page, as after typing the mark by hand.
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, mark, canceled, upddate) "
            "VALUES (2011, 'PDA01', 'SRV', 1, '400001234567890', 0, '2024-03-15 10:00:00.000')");
    auto cancelled = cashSale(2012);
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled) "
            "VALUES (2012, 'PDA01', 'SRV', 0, 'refused', 0)");
    db.exec("UPDATE dt SET canceled = 1 WHERE map = 2012");
    // The callback returns nothing, so assertions may leave it early; that ends the round for one
    // language and size only. The trace line above each failure tells which.
    FitCheck::inEveryLanguageAndSize(window.get(), [&](const QString& language, const QSize& size) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(size.width()));
        auto* details = showDetails(rowFor(*typed));
        auto* status = openStatus(details);
        ASSERT_TRUE(status);
        // The button stays in view and is only disabled. The tap on it must still be answered,
        // here with an alert instead of a page.
        ASSERT_TRUE(status->qrViewButton()->isVisible());
        ASSERT_FALSE(status->qrViewButton()->isEnabled());
        ASSERT_TRUE(Taps::tap(status->qrViewButton()));
        auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        // The key is compared and not the shown text, so the same line holds in both languages.
        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageNoPublicPageForMark"));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        status->closeVC();
        details->closeVC();
        GuiTestApplication::processEvents();

        details = showDetails(rowFor(*cancelled));
        status = openStatus(details);
        ASSERT_TRUE(status);
        ASSERT_FALSE(status->sendButton()->isEnabled());
        ASSERT_TRUE(Taps::tap(status->sendButton()));
        alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageCancelledDocumentNotSent"));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        // The count covers the whole test: no round in any language or size may have posted
        // something.
        EXPECT_EQ(provider.postCount(), 0);
        status->closeVC();
        details->closeVC();
        GuiTestApplication::processEvents();
    });
}

// A trace keeps the words it was written with; our own words in it are read back in the screen's language
// (a document refused while the screen was Greek reads in English on an English screen), the provider's stay.
TEST_F(DetailsTest, OurWordsInAStoredErrorFollowTheScreensLanguage)
{
    auto sale = cashSale(2201);
    // A reason of ours as written in a language: a configuration error, and a sent document whose outcome is
    // unknown (its first words, why with the seconds waited, what settles it).
    const auto configuration = [](const QString& language) {
        // Gives the stored text as it reads in one language. The name in brackets on the second
        // line is not translated and must come through unchanged.
        return LanguageOverride::translateIn(QStringLiteral("alertMessageMyDataAuthWrongConfiguration"), language)
            + QStringLiteral("\n(counterPartyVat)");
    };
    // Built of three sentences with a blank between them. The 10 is put into the second one, so
    // the screen has to find our words around a number and keep that number when it changes the
    // language.
    const auto unknown = [](const QString& language) {
        return LanguageOverride::translateIn(QStringLiteral("labelEInvoicingOutcomeUnknown"), language) + QLatin1Char(' ')
            + LanguageOverride::translateIn(QStringLiteral("alertMessageEInvoicingNoAnswerWithin"), language).arg(10)
            + QLatin1Char(' ') + LanguageOverride::translateIn(QStringLiteral("alertMessageEInvoicingOutcomeSettles"), language);
    };
    // The two lambdas have different types; std::function gives them a common one, so both can
    // stand in one list.
    for (const auto& reason : {std::function<QString(const QString&)>(configuration),
                               std::function<QString(const QString&)>(unknown)}) {
        for (const QString& written : {QStringLiteral("el"), QStringLiteral("en")}) {
            // Written anew for each language under the same document, so each pass over the
            // screens starts from a text in a known language.
            db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, message, canceled, "
                    "upddate) VALUES (2201, 'PDA01', 'SRV', -1, ?, 0, '2024-03-15 10:00:00.000')",
                    {reason(written)});
            for (const QString& screen : {QStringLiteral("el"), QStringLiteral("en")}) {
                SCOPED_TRACE((written + QStringLiteral(" on ") + screen).toStdString());
                // The language is set before the screens are built, since they take their texts
                // when they are loaded.
                Language::setCurrentLanguage(screen);
                PersistentRecord::uncacheAllModels();
                auto* details = showDetails(rowFor(*sale));
                auto* status = openStatus(details);
                ASSERT_TRUE(status);
                // With two reasons, two languages of writing and two of the screen this runs eight
                // times. Where both languages agree the text must stay as stored; where they
                // differ it must read as if it had been written in the screen's language.
                EXPECT_EQ(status->errorTextView()->text(), reason(screen));
                status->closeVC();
                details->closeVC();
                GuiTestApplication::processEvents();
            }
        }
    }
    // The provider's words are the provider's.
    db.exec("UPDATE mydata_document_trace SET message = 'Validation failed:\n [101 : Invalid VAT]' WHERE map = 2201");
    PersistentRecord::uncacheAllModels();
    auto* status = openStatus(showDetails(rowFor(*sale)));
    ASSERT_TRUE(status);
    // The screen is in English at this point, the last language of the loop, and the text appears
    // exactly as stored, line break included.
    EXPECT_EQ(status->errorTextView()->text(), QStringLiteral("Validation failed:\n [101 : Invalid VAT]"));
    // The current language outlives this test, so it is set to Greek again at the end.
    Language::setCurrentLanguage(QStringLiteral("el"));
}
