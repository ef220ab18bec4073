/*
 * Drives the e-mail part of the completion screen from the typed text to the mail that arrives.
 * Each test points the mail settings at a relay before it shows the screen, then types or taps and
 * reads the outcome from the button, the warning and the alerts, and from the local SmtpCatcher
 * where one is started. Sends run in the background, so a result is waited for before anything
 * that depends on it is checked. Receipt mode 0 keeps automatic printing and its alerts out of
 * these tests.
 */
#include "CompletionFixture.h"
#include "support/BackgroundIdle.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "peers/SmtpCatcher.h"
#include "support/MailRelay.h"
#include "support/Taps.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNProgressHUD.h"

#include <QFile>
#include <QSettings>
#include <QTest>

namespace {

class CompletionEmailTest : public CompletionTest {
protected:
    void SetUp() override
    {
        CompletionTest::SetUp();
        // Mode 0 keeps the print form on the invoice, so there is still a receipt to mail; without
        // a form the e-mail part would be gone.
        setReceiptMode("INV", 0);
    }
    void TearDown() override
    {
        // Settings on disk outlive the fixture; removing the file keeps one test's settings from
        // reaching the next.
        QFile::remove(SettingsBundle::settingsFile());
        CompletionTest::TearDown();
    }
    // The defaults describe mail that is on and has a sender, so a test overrides just the part it
    // is about: status 0 or an empty email takes the e-mail part away, and a small timeoutSeconds
    // makes a relay that never answers fail soon.
    static void useRelay(const QString& url, int status = 1, const QString& email = "shop@store.example",
                         int timeoutSeconds = 60)
    {
        MailRelay::useRelay(url, status, email, timeoutSeconds);
    }
    // Typed at the end of what the field holds.
    void type(const QString& text)
    {
        screen->emailTextField()->setFocus();
        // end(false) moves the cursor without selecting; selected text would be replaced by the
        // first key instead of being added to.
        screen->emailTextField()->end(false);
        QTest::keyClicks(screen->emailTextField(), text);
    }
    // isVisibleTo() leaves the state of the screen's own parents out of the answer, so this tells
    // whether the warning itself is hidden.
    bool warningShown() const { return screen->warningView()->isVisibleTo(screen); }
    QByteArray attachment(const QByteArray& message) const { return MailRelay::pdfAttachment(message); }
};

} // namespace

// How the field starts and how typing, clearing and the settings change the e-mail part.
TEST_F(CompletionEmailTest, FieldStartsFromANamedCustomerAndFollowsTheTyping)
{
    // Nothing is sent in this test; the relay is set so that the e-mail part is offered at all.
    useRelay("smtp://127.0.0.1:9");
    show(finishedSale("INV", "C2"));
    EXPECT_EQ(screen->emailTextField()->text(), QStringLiteral("maria@example.gr"));
    EXPECT_TRUE(screen->sendEmailButton()->isEnabled());
    EXPECT_EQ(screen->sendEmailButton()->translationKey(), QStringLiteral("buttonSend"));
    EXPECT_FALSE(warningShown());

    // show() puts a new screen into the pointer without deleting the one before, which would stay
    // in the window as its child.
    delete screen;
    screen = nullptr;
    show(finishedSale());
    EXPECT_TRUE(screen->emailTextField()->text().isEmpty());
    EXPECT_FALSE(screen->sendEmailButton()->isEnabled());

    // The steps add up because type() appends: a bare name, then a host without a dot, then a
    // whole address, then the same address spoiled by a space and a letter. Send is on and the
    // warning off after the third step alone.
    const struct {
        const char* typed;
        bool sendOn;
        bool warning;
    } steps[] = {
        {"nikos", false, true},
        {"@shop", false, true},
        {".gr", true, false},
        {" x", false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        type(QString::fromLatin1(step.typed));
        EXPECT_EQ(screen->sendEmailButton()->isEnabled(), step.sendOn);
        EXPECT_EQ(warningShown(), step.warning);
    }
    screen->emailTextField()->clear();
    // The clear handler is called by hand after the text is emptied. An empty field is not a wrong
    // address: Send goes off, but no warning shows.
    screen->editTextViewDidClearButtonTapped(screen->emailTextField());
    EXPECT_FALSE(screen->sendEmailButton()->isEnabled());
    EXPECT_FALSE(warningShown());
}

TEST_F(CompletionEmailTest, EmailPartIsGoneWhenMailIsOffOrHasNoSender)
{
    // Either condition is enough by itself: status 0 with a sender, or status 1 without one. C2
    // has an address in both rounds, so a missing customer address cannot be what hides the part.
    const struct {
        int status;
        const char* email;
    } cases[] = {{0, "shop@store.example"}, {1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        useRelay("smtp://127.0.0.1:9", c.status, c.email);
        delete screen;
        screen = nullptr;
        show(finishedSale("INV", "C2"));
        EXPECT_FALSE(screen->sendEmailView()->isVisible());
        EXPECT_TRUE(screen->printReceiptView()->isVisible());
    }
}

// A send to the catcher: one message with the receipt's own PDF; Send ends disabled as "labelSuccess" and a
// new valid address enables it again under the same title. The address stays on the customer in memory.
TEST_F(CompletionEmailTest, SendMailsTheReceiptPdf)
{
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start()) << catcher.output().toStdString();
    useRelay(catcher.url());
    // The fixture inserts C3 with an empty email, so what is typed next is the whole address.
    show(finishedSale("INV", "C3"));
    type("nikos@shop.gr");
    ASSERT_TRUE(screen->sendEmailButton()->isEnabled());
    QTest::mouseClick(screen->sendEmailButton(), Qt::LeftButton);
    // The HUD has to be up when the click returns; QTRY_COMPARE below then runs the event loop
    // until the send's answer changes the title.
    EXPECT_NE(XLNProgressHUD::HUDForView(screen->view()), nullptr);
    QTRY_COMPARE(screen->sendEmailButton()->translationKey(), QStringLiteral("labelSuccess"));
    EXPECT_FALSE(screen->sendEmailButton()->isEnabled());
    EXPECT_EQ(XLNProgressHUD::HUDForView(screen->view()), nullptr);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());

    const QList<QByteArray> mails = catcher.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails.first().contains("To: <nikos@shop.gr>"));
    EXPECT_TRUE(mails.first().contains("Subject: Your Receipt"));
    Error error;
    // The expected bytes come from the screen's own receipt job. An empty PDF is ruled out first,
    // since two empty byte arrays would compare equal.
    const QByteArray pdf = screen->printTranForm()->receiptPrintFormObject()->getPDFDataWithError(&error);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(attachment(mails.first()), pdf);
    EXPECT_EQ(screen->printTranForm()->tranObject()->dt()->customerModel()->email(), QStringLiteral("nikos@shop.gr"));
    // A count of 0 shows that the send changed the customer model and left the stored row as it
    // was.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer WHERE code = 'C3' AND email = 'nikos@shop.gr'"), 0);

    screen->emailTextField()->setText(QStringLiteral("other@shop.gr"));
    EXPECT_TRUE(screen->sendEmailButton()->isEnabled());
    EXPECT_EQ(screen->sendEmailButton()->translationKey(), QStringLiteral("labelSuccess"));
}

// The shared default customer never takes a typed address.
TEST_F(CompletionEmailTest, DefaultCustomerKeepsItsAddress)
{
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start());
    useRelay(catcher.url());
    show(finishedSale());
    type("walkin@shop.gr");
    QTest::mouseClick(screen->sendEmailButton(), Qt::LeftButton);
    QTRY_COMPARE(screen->sendEmailButton()->translationKey(), QStringLiteral("labelSuccess"));
    const auto customer = screen->printTranForm()->tranObject()->dt()->customerModel();
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->email().isEmpty());
    // The typed address still served for this one mail; it is just not put on the customer.
    EXPECT_EQ(catcher.messages().size(), 1);
}

// A relay that refuses or does not answer: the error alert, the address kept, Send on for another try.
TEST_F(CompletionEmailTest, FailedSendKeepsTheAddressAndSendOn)
{
    // The two modes fail in different ways: Silent keeps the send waiting until the time limit,
    // while Open is stopped before the send, so nobody is there to take it.
    for (const SmtpCatcher::Mode mode : {SmtpCatcher::Silent, SmtpCatcher::Open}) {
        SCOPED_TRACE(int(mode));
        SmtpCatcher catcher(mode);
        ASSERT_TRUE(catcher.start());
        // The silent relay is given up at the mail limit, here short.
        useRelay(catcher.url(), 1, "shop@store.example", mode == SmtpCatcher::Silent ? 2 : 60);
        // Stopped after useRelay() has taken the URL, so the settings name a relay that no longer
        // listens.
        if (mode == SmtpCatcher::Open)
            catcher.stop();
        delete screen;
        screen = nullptr;
        show(finishedSale());
        type("nikos@shop.gr");
        QTest::mouseClick(screen->sendEmailButton(), Qt::LeftButton);
        // Send goes off with the tap itself, so a second tap cannot start another mail while this
        // one is out.
        EXPECT_FALSE(screen->sendEmailButton()->isEnabled());
        // QTRY_COMPARE gives up after 5 seconds by default, so the silent relay's limit of 2 has
        // to stay below that.
        QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitleSendEmail"));
        EXPECT_EQ(screen->emailTextField()->text(), QStringLiteral("nikos@shop.gr"));
        EXPECT_TRUE(screen->sendEmailButton()->isEnabled());
        EXPECT_EQ(screen->sendEmailButton()->translationKey(), QStringLiteral("buttonSend"));
        EXPECT_EQ(XLNProgressHUD::HUDForView(screen->view()), nullptr);
        // An alert left open would satisfy the next round's wait before that round's own send had
        // failed.
        answerTopAlert(AlertControllerMethods::ActionOK);
    }
}

// The screen closed while its mail is out: the answer finds no screen and nothing breaks.
TEST_F(CompletionEmailTest, AnswerAfterTheScreenClosedIsDropped)
{
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start());
    useRelay(catcher.url());
    show(finishedSale());
    type("nikos@shop.gr");
    QTest::mouseClick(screen->sendEmailButton(), Qt::LeftButton);
    // Deleted right after the click, before the test waits for anything, so the answer comes back
    // when the screen is gone.
    delete screen;
    screen = nullptr;
    // The arrived mail shows that closing did not cancel the send. The idle wait then covers the
    // answer that follows it; without that wait the alert check could run too early.
    QTRY_COMPARE(catcher.messages().size(), 1);
    ASSERT_TRUE(awaitBackgroundIdle()) << "the send never ended";
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

// A tap on the faded Send says what it waits for, in the screen's language: an address, then a valid one.
TEST_F(CompletionEmailTest, TheFadedSendSaysWhatItWaitsFor)
{
    useRelay("smtp://127.0.0.1:9");
    for (const char* language : {"el", "en"}) {
        SCOPED_TRACE(language);
        Language::setCurrentLanguage(QString::fromLatin1(language));
        delete screen;
        screen = nullptr;
        show(finishedSale());
        // The default customer leaves the field empty, and typing "" adds no key, so the first tap
        // meets an empty field and the second a half-typed address.
        const struct {
            const char* typed;
            const char* message;
        } steps[] = {{"", "alertMessageEmailTypeAddress"}, {"nikos@", "messageCustomerValidationEmail"}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.typed);
            type(QString::fromLatin1(step.typed));
            ASSERT_FALSE(screen->sendEmailButton()->isEnabled());
            // The button is disabled, yet the tap has to be noticed and raise exactly one alert.
            ASSERT_TRUE(Taps::tap(screen->sendEmailButton()));
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().messageKey, QString::fromLatin1(step.message));
            EXPECT_EQ(alerts.first().message, Language::translate(QString::fromLatin1(step.message)));
            answerTopAlert(AlertControllerMethods::ActionOK);
        }
    }
    // The language is shared by the whole process; left at "en" it would carry over into later
    // tests.
    Language::setCurrentLanguage(QStringLiteral("el"));
}
