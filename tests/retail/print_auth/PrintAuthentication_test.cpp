#include "../einvoicing/EInvoicingFixture.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/ui/PrintFormViewController.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNViewController.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using Mode = FakeEInvoicingProvider::Mode;

namespace {

class AuthenticationListener : public PrintTranFormObjectDelegate {
public:
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject*, bool, const Error&) override {}
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject*, bool success,
                                                             const Error& error) override
    {
        ends << End{success, error};
    }
    struct End {
        bool success;
        Error error;
    };
    QList<End> ends;
};

// Receipts ALP print as PDF pages (form RCP79) and are e-invoiced by service SRV on the loopback provider.
class PrintAuthenticationTest : public EInvoicingTest {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        EInvoicingTest::SetUp();
        db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper) VALUES ('RCP79', 'Receipt', 'PrintReceipt', 1)");
        db.exec("UPDATE document_print_setup SET print_form = 'RCP79', print_way = 2");
        DocumentPrintSetup::uncacheClassModelDictionary();
    }
    void TearDown() override
    {
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK)
               || AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo)) {
        }
        EInvoicingTest::TearDown();
    }
    static QString topAlertTitle()
    {
        const auto alerts = AlertControllerMethods::visibleAlerts();
        return alerts.isEmpty() ? QString() : alerts.last().titleKey;
    }
    static int topAlertKind()
    {
        const auto alerts = AlertControllerMethods::visibleAlerts();
        return alerts.isEmpty() ? 0 : alerts.last().kind;
    }
    // The receipt job of a document the provider refuses, waiting on the question whether to send it again.
    std::unique_ptr<PrintTranFormObject> askingAfterARefusal(AuthenticationListener& listener)
    {
        provider.setMode(Mode::Refuse);
        auto job = std::make_unique<PrintTranFormObject>(caseASale(), 0, true);
        job->addDelegate(&listener);
        job->myDataReceiptAuthenticationFromVC(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([] { return topAlertTitle() == QStringLiteral("alertTitleEInvoicingError"); }, ::QtWaitsForGtest::kDefaultWaitMs));
        return job;
    }
};

} // namespace

TEST_F(PrintAuthenticationTest, AnAcceptedDocumentIsStoredAndTwoTapsSendOnce)
{
    auto sale = caseASale();
    PrintTranFormObject job(sale, 0);
    ASSERT_TRUE(job.shouldAuthenticateMyDataService());
    AuthenticationListener listener;
    job.addDelegate(&listener);

    job.myDataReceiptAuthenticationFromVC(nullptr);
    job.myDataReceiptAuthenticationFromVC(nullptr);
    EXPECT_EQ(provider.postCount(), 0); // starts on the next turn of the event loop
    QTRY_COMPARE(listener.ends.size(), 1);
    EXPECT_TRUE(listener.ends.first().success);
    EXPECT_TRUE(listener.ends.first().error.isNull());
    EXPECT_EQ(provider.postCount(), 1);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(storedTrace(*sale)->status(), 1);
    EXPECT_FALSE(job.shouldAuthenticateMyDataService());
    EXPECT_FALSE(job.isAuthenticating());
}

TEST_F(PrintAuthenticationTest, ARefusalIsStoredBeforeTheQuestionAndNoLetsThePrintGoOn)
{
    AuthenticationListener listener;
    const auto job = askingAfterARefusal(listener);
    EXPECT_EQ(topAlertKind(), AlertControllerMethods::KindQuestion);
    EXPECT_TRUE(listener.ends.isEmpty()); // nothing is reported while the alert waits
    EXPECT_EQ(storedTrace(*job->tranObject())->status(), 0);
    // For a look at the question: TAMEIO_SHOT_DIR=/some/folder saves it as a picture.
    if (const QString dir = qEnvironmentVariable("TAMEIO_SHOT_DIR"); !dir.isEmpty()) {
        if (QWidget* widget = AlertControllerMethods::visibleAlertObjects().last()->getUIAlertControler())
            widget->window()->grab().save(dir + QStringLiteral("/einvoicing_question.png"));
    }
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    ASSERT_EQ(listener.ends.size(), 1);
    EXPECT_TRUE(listener.ends.first().success);
    EXPECT_TRUE(listener.ends.first().error.isNull());
    EXPECT_EQ(provider.postCount(), 1);
}

// The question closed without an answer (its screen went away) ends the send as a refusal: reported once,
// nothing more posted, and the job free to be asked again.
TEST_F(PrintAuthenticationTest, AQuestionClosedUnansweredEndsTheSendAndPrintsNothing)
{
    AuthenticationListener listener;
    const auto job = askingAfterARefusal(listener);
    ASSERT_EQ(AlertControllerMethods::visibleAlertObjects().size(), 1);
    AlertControllerMethods::visibleAlertObjects().last()->dismissWithoutAnswer();
    QTRY_COMPARE(listener.ends.size(), 1);
    EXPECT_FALSE(listener.ends.first().success);
    EXPECT_TRUE(PrintTranFormObject::isUnansweredAuthentication(listener.ends.first().error));
    EXPECT_FALSE(job->isAuthenticating());
    EXPECT_EQ(provider.postCount(), 1);
    EXPECT_EQ(job->printingStatus(), qint64(PrintTranFormObject::Idle)) << "nothing printed";
    EXPECT_FALSE(QTest::qWaitFor([&] { return listener.ends.size() > 1; }, 200)) << "reported once";

    // Asked again, it sends again.
    job->myDataReceiptAuthenticationFromVC(nullptr);
    QTRY_COMPARE(provider.postCount(), 2);
    QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitleEInvoicingError"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    ASSERT_EQ(listener.ends.size(), 2);
    EXPECT_TRUE(listener.ends.last().error.isNull());
}

// On the print screen, Print sends first; the question closed unanswered prints nothing and offers Print again.
TEST_F(PrintAuthenticationTest, OnThePrintScreenAnUnansweredQuestionOffersPrintAgain)
{
    provider.setMode(Mode::Refuse);
    auto sale = caseASale();
    PrintTranFormObject job(sale, 0);
    QWidget window;
    window.resize(1024, 768);
    window.show();
    TopContainerViewController::setMainWindow(&window);
    auto* vc = new PrintFormViewController;
    vc->loadWithPrintFormObject(&job);
    TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Large, &window);
    vc->loadMainView();
    GuiTestApplication::processEvents();

    ASSERT_TRUE(Taps::tap(vc->rightBarButton()));
    QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitleEInvoicingError"));
    EXPECT_FALSE(vc->xlnNavigationItem()->isRightBarButtonEnabled());
    AlertControllerMethods::visibleAlertObjects().last()->dismissWithoutAnswer();
    QTRY_VERIFY(vc->xlnNavigationItem()->isRightBarButtonEnabled());
    EXPECT_FALSE(job.isAuthenticating());
    EXPECT_EQ(job.printingStatus(), qint64(PrintTranFormObject::Idle)) << "nothing printed";
    EXPECT_EQ(provider.postCount(), 1);

    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
    TopContainerViewController::setMainWindow(nullptr);
    GuiTestApplication::processEvents();
}

TEST_F(PrintAuthenticationTest, ACheckFailureIsShownWithOKAndReportedAfterIt)
{
    auto sale = finishedSale(QStringLiteral("NOMY"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}});
    PrintTranFormObject job(sale, 0);
    ASSERT_TRUE(job.shouldAuthenticateMyDataService());
    AuthenticationListener listener;
    job.addDelegate(&listener);
    job.myDataReceiptAuthenticationFromVC(nullptr);
    QTRY_COMPARE(topAlertKind(), int(AlertControllerMethods::KindOK));
    EXPECT_EQ(topAlertTitle(), QStringLiteral("alertTitleEInvoicingError"));
    EXPECT_TRUE(listener.ends.isEmpty());
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    ASSERT_EQ(listener.ends.size(), 1);
    EXPECT_TRUE(listener.ends.first().error.isNull());
    EXPECT_EQ(provider.postCount(), 0);
    EXPECT_EQ(listener.ends.first().success, storedTrace(*sale) != nullptr);
}

// The failed trace is kept before the cashier reads anything. A provider that did not take the document
// (an HTTP error) brings the question to send it again; a post that went out and brought no answer saying
// yes or no (a time-out, a connection closed without a word, an answer cut off) is told as sent with its
// outcome unknown, with what settles it, and never offered again as not sent.
TEST_F(PrintAuthenticationTest, AnUnreachableProviderAsksAndTheFailedTraceIsKeptFirst)
{
    SettingsBundle::writeToSettingsValueForKey(1.0, EInvoicingMethods::TimeoutKey);
    // Another document's mark, which no answer gives this one.
    db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, mark, canceled) "
            "VALUES (90, 'PDA01', 'SRV', 1, '400000000000885', 0)");
    struct Case {
        Mode mode;
        QByteArray body; // the answer in place of the mode's own
    };
    // Only a document plainly not registered is offered again: one that went out and came back without an
    // answer that registers it plainly (accepted without a usable mark, a "success" that is no yes or no) is
    // told as sent with its outcome unknown.
    const QList<Case> cases = {
        {Mode::HttpServerError, {}},
        {Mode::HttpBadGateway, {}},
        {Mode::Silent, {}},
        {Mode::Close, {}},
        {Mode::Cut, {}},
        {Mode::Unreadable, {}},
        {Mode::Accept, R"({"success":true,"signature":"SX","mark":"abc"})"},
        {Mode::Accept, R"({"success":true,"signature":"SY","mark":400000000000885})"},
        {Mode::Accept, R"({"success":"yes","signature":"SZ","mark":400000000000886})"},
    };
    int document = 100;
    for (const Case& c : cases) {
        const Mode mode = c.mode;
        SCOPED_TRACE((FakeEInvoicingProvider::nameOfMode(mode) + QLatin1Char(' ') + QString::fromUtf8(c.body)).toStdString());
        const bool asks = mode == Mode::HttpServerError || mode == Mode::HttpBadGateway;
        provider.setMode(mode);
        if (!c.body.isEmpty())
            provider.queueAnswerBodies({c.body});
        auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}},
                                 QString(), ++document);
        PrintTranFormObject job(sale, 0);
        AuthenticationListener listener;
        job.addDelegate(&listener);
        const int posts = provider.postCount();
        job.myDataReceiptAuthenticationFromVC(nullptr);
        QTRY_COMPARE(topAlertKind(), int(asks ? AlertControllerMethods::KindQuestion : AlertControllerMethods::KindOK));
        EXPECT_EQ(topAlertTitle(), QStringLiteral("alertTitleEInvoicingError"));
        const QString message = AlertControllerMethods::visibleAlerts().last().message;
        EXPECT_LE(message.size(), 600);
        const auto kept = storedTrace(*sale);
        ASSERT_TRUE(kept);
        EXPECT_NE(kept->status(), 1);
        EXPECT_FALSE(kept->message().isEmpty()) << "the attempt's reason is stored with it";
        EXPECT_EQ(kept->isOutcomeUnknown(), !asks) << kept->message().toStdString();
        EXPECT_EQ(message.contains(tr_(QStringLiteral("alertMessageEInvoicingError"))), asks) << message.toStdString();
        if (!asks) {
            EXPECT_TRUE(message.startsWith(tr_(QStringLiteral("labelEInvoicingOutcomeUnknown")))) << message.toStdString();
            EXPECT_TRUE(message.contains(tr_(QStringLiteral("alertMessageEInvoicingOutcomeSettles"))));
        }
        job.myDataReceiptAuthenticationFromVC(nullptr); // a tap while the alert waits sends nothing
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(asks ? AlertControllerMethods::ActionNo
                                                                : AlertControllerMethods::ActionOK));
        ASSERT_EQ(listener.ends.size(), 1);
        EXPECT_TRUE(listener.ends.first().success);
        EXPECT_TRUE(listener.ends.first().error.isNull());
        // A closed connection may be tried once more by the network stack itself.
        EXPECT_GE(provider.postCount(), posts + 1);
        EXPECT_LE(provider.postCount(), posts + (mode == Mode::Close ? 2 : 1));
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    }
}

TEST_F(PrintAuthenticationTest, YesSendsAgainAndAlertsOffReportTheWarningAtOnce)
{
    provider.queueModes({Mode::HttpServerError, Mode::Accept});
    auto sale = caseASale();
    PrintTranFormObject job(sale, 0);
    AuthenticationListener listener;
    job.addDelegate(&listener);
    job.myDataReceiptAuthenticationFromVC(nullptr);
    QTRY_COMPARE(topAlertKind(), int(AlertControllerMethods::KindQuestion));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    QTRY_COMPARE(listener.ends.size(), 1);
    EXPECT_TRUE(listener.ends.first().success);
    EXPECT_EQ(provider.postCount(), 2);
    EXPECT_EQ(storedTrace(*sale)->status(), 1);

    // Batch use: no alert; the failed trace is stored and the warning reported.
    provider.setMode(Mode::HttpServerError);
    auto second = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}},
                               QString(), 77);
    PrintTranFormObject batch(second, 0);
    AuthenticationListener batchListener;
    batch.addDelegate(&batchListener);
    batch.myDataReceiptAuthenticationFromVC(nullptr, false);
    QTRY_COMPARE(batchListener.ends.size(), 1);
    EXPECT_TRUE(batchListener.ends.first().error.isWarning());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    ASSERT_TRUE(storedTrace(*second));
    EXPECT_NE(storedTrace(*second)->status(), 1);
}

TEST_F(PrintAuthenticationTest, ADocumentWithoutServiceNeedsNothingAndHearsNo)
{
    db.exec("UPDATE document_print_setup SET mydata_service = '' WHERE doccode = 'ALP'");
    DocumentPrintSetup::uncacheClassModelDictionary();
    auto sale = caseASale();
    PrintTranFormObject job(sale, 0);
    EXPECT_FALSE(job.shouldAuthenticateMyDataService());
    AuthenticationListener listener;
    job.addDelegate(&listener);
    job.myDataReceiptAuthenticationFromVC(nullptr);
    QTRY_COMPARE(listener.ends.size(), 1);
    EXPECT_FALSE(listener.ends.first().success);
    EXPECT_TRUE(listener.ends.first().error.isNull());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(provider.postCount(), 0);

    // A job with nothing to print asks for nothing, whatever the document.
    db.exec("UPDATE document_print_setup SET mydata_service = 'SRV', print_form = NULL");
    DocumentPrintSetup::uncacheClassModelDictionary();
    auto other = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}},
                              QString(), 55);
    PrintTranFormObject empty(other, 0);
    ASSERT_TRUE(other->shouldAuthenticateMyDataDocumentTrace());
    EXPECT_FALSE(empty.shouldAuthenticateMyDataService());
}
