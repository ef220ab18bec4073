/*
 * Takes a stored cash sale from its details to the e-mail screen and checks the proposed address,
 * the check of typed addresses, an accepted and a refused send, and the fit of the texts. The
 * tests reach the screen through openMail, which goes by way of the menu entry. Sends go to an
 * SmtpCatcher inside the test: it is started first, then its url is given to the mail relay, then
 * the screen sends. Customer addresses are written by SQL, so the record cache is emptied before a
 * screen reads them.
 */
#include "DetailsFixture.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "peers/SmtpCatcher.h"
#include "support/MailRelay.h"
#include "records/Customer.h"
#include "retail/history/ui/details/SendEmailViewController.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "support/FitCheck.h"
#include "ui/AlertControllerMethods.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeMailSettings(const QString& url)
{
    MailRelay::useRelay(url, 1, QStringLiteral("shop@store.example"), 10);
}

} // namespace

// Adds the way from a sale to its e-mail screen. Going through the details' menu means a missing
// menu entry makes these tests fail too.
class SendEmailTest : public DetailsTest {
protected:
    // The e-mail screen of a stored sale, opened from its details' menu.
    SendEmailViewController* openMail(const std::shared_ptr<SalesTransactionObject>& sale)
    {
        auto* details = showDetails(rowFor(*sale));
        std::shared_ptr<ModelDataPickerObject> email;
        for (const auto& entry : details->menuObjectsArray())
            if (entry->codeid() == TransactionHistoryDetailsViewController::EmailAction)
                email = entry;
        // An ASSERT cannot be used here, because it returns without a value and this method
        // returns a pointer. The failure is noted and null is returned; the callers check for it.
        EXPECT_TRUE(email);
        if (!email)
            return nullptr;
        details->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, email);
        GuiTestApplication::processEvents();
        // The e-mail screen is expected in the container opened last. If something else is there,
        // the cast gives null.
        return qobject_cast<SendEmailViewController*>(
            TopContainerViewController::visibleContainers().last()->containerXLNViewController());
    }
};

TEST_F(SendEmailTest, TheAddressIsProposedOnlyFromANamedCustomer)
{
    // The default customer 00001 gets an address as well, so an empty field proves that it is left
    // out on purpose and not for want of an address.
    db.exec("UPDATE customer SET email = 'retail@store.example' WHERE code = '00001'");
    db.exec("UPDATE customer SET email = 'maria@example.gr' WHERE code = 'C1'");
    // The SQL above goes past the record cache; a customer loaded earlier would still be served
    // with the old address.
    PersistentRecord::uncacheAllModels();
    auto* anonymous = openMail(cashSale(6001));
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(anonymous->emailTextField()->text().isEmpty());
    EXPECT_FALSE(anonymous->sendButton()->isEnabled());
    auto* named = openMail(cashSale(6002, 12.40, QStringLiteral("ALP"), QStringLiteral("C1")));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->emailTextField()->text(), QStringLiteral("maria@example.gr"));
    EXPECT_TRUE(named->sendButton()->isEnabled());
}

TEST_F(SendEmailTest, OnlyAnAddressTheCheckAcceptsCanBeSent)
{
    auto* mail = openMail(cashSale(6003));
    ASSERT_TRUE(mail);
    struct Case {
        const char* text;
        bool warning;
        bool send;
    };
    // An empty field is no mistake but cannot be sent: no warning and a disabled button. The last
    // text holds a line break followed by a mail command and must be refused as one invalid
    // address.
    for (const Case& c : {Case{"a@", true, false}, Case{"a b@c.gr", true, false}, Case{"maria@example.gr", false, true},
                          Case{"", false, false}, Case{"x@y.gr\r\nRCPT TO:<z@w.gr>", true, false}}) {
        SCOPED_TRACE(c.text);
        mail->emailTextField()->setText(QString::fromLatin1(c.text));
        // The test reports the change itself, as typing would, so that the warning and the button
        // are worked out again for the new text.
        mail->editTextViewDidTextChangedTo(mail->emailTextField()->text());
        // Asks whether the warning would show within the screen, whatever the state of the windows
        // around it.
        EXPECT_EQ(mail->warningView()->isVisibleTo(mail), c.warning);
        EXPECT_EQ(mail->sendButton()->isEnabled(), c.send);
    }
    // The clear button: no warning, nothing to send.
    mail->emailTextField()->setText(QStringLiteral("a@"));
    // Raises the warning first, so that the clear button has something to take away.
    mail->editTextViewDidTextChangedTo(QStringLiteral("a@"));
    mail->editTextViewDidClearButtonTapped();
    EXPECT_FALSE(mail->warningView()->isVisibleTo(mail));
    EXPECT_FALSE(mail->sendButton()->isEnabled());
}

TEST_F(SendEmailTest, TheReceiptReachesTheCatcherAndTheScreenClosesAfterwards)
{
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start());
    writeMailSettings(catcher.url());
    db.exec("UPDATE customer SET email = 'maria@example.gr' WHERE code = 'C1'");
    PersistentRecord::uncacheAllModels();
    // The screen closes by itself after a successful send, so the pointer must turn null if it is
    // deleted.
    QPointer<SendEmailViewController> mail = openMail(cashSale(6004, 12.40, QStringLiteral("ALP"), QStringLiteral("C1")));
    ASSERT_TRUE(mail);
    // A typed address serves this send only.
    mail->emailTextField()->setText(QStringLiteral("other@example.gr"));
    mail->editTextViewDidTextChangedTo(QStringLiteral("other@example.gr"));
    mail->didSendButtonTapped();
    mail->didSendButtonTapped(); // a second tap while sending sends nothing more
    // The send finishes in the event loop; this waits until the button reports success before the
    // catcher is read.
    QTRY_COMPARE(mail->sendButton()->translationKey(), QStringLiteral("labelSuccess"));
    EXPECT_FALSE(mail->sendButton()->isEnabled());
    ASSERT_EQ(catcher.messages().size(), 1);
    const QByteArray message = catcher.messages().first();
    EXPECT_TRUE(message.contains("Subject: Your Receipt"));
    EXPECT_TRUE(message.contains("other@example.gr"));
    EXPECT_TRUE(message.contains("receipt.pdf"));
    // Both the stored customer and the cached one are checked, since the typed address could have
    // slipped into either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customer WHERE code = 'C1' AND email = 'maria@example.gr'"), 1);
    EXPECT_EQ(Customer::cachedCustomerForCode(QStringLiteral("C1"))->email(), QStringLiteral("maria@example.gr"));
    // Success stays readable for a while before the screen closes. A deleted screen and a hidden
    // one both count, within 60000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!mail || !mail->isVisible(), 60000);
}

TEST_F(SendEmailTest, ARefusedSendIsShownAndTheScreenStaysForAnotherTry)
{
    SmtpCatcher catcher(SmtpCatcher::Login); // asks for a login this till does not give
    catcher.setLogin(QStringLiteral("till"), QStringLiteral("/nonexistent"));
    ASSERT_TRUE(catcher.start());
    writeMailSettings(catcher.url());
    auto* mail = openMail(cashSale(6005));
    ASSERT_TRUE(mail);
    mail->emailTextField()->setText(QStringLiteral("maria@example.gr"));
    mail->editTextViewDidTextChangedTo(QStringLiteral("maria@example.gr"));
    mail->didSendButtonTapped();
    QTRY_COMPARE(topAlertTitle(), QStringLiteral("alertTitleSendEmail"));
    EXPECT_TRUE(catcher.messages().isEmpty());
    // The sending state has to end on a failure too, or the next try would be blocked.
    EXPECT_FALSE(mail->isSending());
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    EXPECT_TRUE(mail->isVisible());
    // The typed address is kept, so another try needs no new typing.
    EXPECT_EQ(mail->emailTextField()->text(), QStringLiteral("maria@example.gr"));
    EXPECT_TRUE(mail->sendButton()->isEnabled());
}

TEST_F(SendEmailTest, TheEmailScreenFitsInBothLanguagesAndSizes)
{
    QPointer<TransactionHistoryDetailsViewController> details;
    // Stored once outside the functions; each round opens the same sale again.
    auto sale = cashSale(6006);
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("details_email"),
        [&]() -> QWidget* {
            auto* mail = openMail(sale);
            if (mail) {
                // An incomplete address brings up the warning, so its text is measured along with
                // the rest.
                mail->emailTextField()->setText(QStringLiteral("a@"));
                mail->editTextViewDidTextChangedTo(QStringLiteral("a@"));
            }
            return mail;
        },
        [&] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
