/*
 * Sends receipts through SendEmailToCustomer to an SmtpCatcher, a relay the test runs itself, and
 * compares what the sender answers with what the relay received. A sending test starts the relay,
 * writes its url() into the [Email] settings and waits in the event loop for the answer, which an
 * AnswerSink keeps. The settings file and the password file are shared by all these tests, so each
 * test must leave them removed. The last tests check the settings' defaults and the composed
 * message without sending.
 */
#include "concurrent/BackgroundWork.h"
#include "core/SettingsBundle.h"
#include "core/TextMethods.h"
#include "mail/EmailSettings.h"
#include "mail/MailMessage.h"
#include "mail/SendEmailToCustomer.h"
#include "peers/SmtpCatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tests search errors, log lines and the settings file for this exact text, so it must not be a
// word that could stand there for another reason.
const char* const kSecret = "s3cret-relay-pass";

// The [Email] group of settings.ini, written afresh for each test.
void writeEmailSettings(const QString& url, const QString& user = {}, double timeoutSeconds = 0, int status = 1)
{
    QSettings ini(SettingsBundle::settingsFile(), QSettings::IniFormat);
    // Clears the whole group first: a user or timeoutSeconds from an earlier call would otherwise
    // stay, since those two are written only when given.
    ini.remove(QStringLiteral("Email"));
    ini.beginGroup(QStringLiteral("Email"));
    ini.setValue(QStringLiteral("email"), QStringLiteral("shop@store.example"));
    ini.setValue(QStringLiteral("status"), status);
    ini.setValue(QStringLiteral("url"), url);
    if (!user.isEmpty())
        ini.setValue(QStringLiteral("user"), user);
    if (timeoutSeconds > 0)
        ini.setValue(QStringLiteral("timeoutSeconds"), timeoutSeconds);
    ini.endGroup();
    ini.sync();
}

void writePasswordFile(const QByteArray& password, QFileDevice::Permissions mode)
{
    QFile f(EmailSettings::passwordFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(password + "\n");
    f.close();
    // Set explicitly, because the mode of a newly created file depends on the process's umask, and
    // the tests need an exact one.
    f.setPermissions(mode);
}

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The message with LF line ends (the Maildir file keeps them so; the wire has CRLF).
QByteArray lf(const QByteArray& message)
{
    // replace() changes the array in place, so it works on a copy of the caller's message.
    QByteArray m = message;
    return m.replace("\r\n", "\n");
}

// The decoded body of the first MIME part whose headers contain `marker`.
QByteArray mimePart(const QByteArray& wire, const QByteArray& marker)
{
    const QByteArray message = lf(wire);
    const qsizetype at = message.indexOf(marker);
    if (at < 0)
        return {};
    // The blank line after the marker ends the part's headers, and the next line starting with two
    // dashes is the boundary. Base64 has no dash, so the body cannot be cut short by its own text.
    // `start` stands on the first of two line feeds, hence the 2 skipped here and taken off the
    // length.
    const qsizetype start = message.indexOf("\n\n", at);
    const qsizetype end = message.indexOf("\n--", start);
    if (start < 0 || end < 0)
        return {};
    QByteArray b64 = message.mid(start + 2, end - start - 2);
    b64.replace("\n", "");
    return QByteArray::fromBase64(b64);
}

// Looks only above the first blank line, so neither the body nor a part's headers can answer for
// the message. The name must match in case, and only the first line of a folded header is
// returned. "Subject: Your Receipt" is cut at 7 + 2 = 9, leaving "Your Receipt"; a missing header
// gives an empty array.
QByteArray header(const QByteArray& wire, const QByteArray& name)
{
    const QByteArray message = lf(wire);
    for (const QByteArray& line : message.left(message.indexOf("\n\n")).split('\n'))
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).trimmed();
    return {};
}

// A screen stand-in: keeps the answers it hears.
class AnswerSink : public QObject, public SendEmailToCustomerDelegate {
public:
    void sendEmailToCustomerDidSendMessageWithOperationAndError(SendEmailToCustomer*, const SendEmailOperation& op,
                                                                const Error& error) override
    {
        // Both lists grow together, so the same index in each belongs to one answer.
        operations << op;
        errors << error;
    }
    QList<SendEmailOperation> operations;
    QList<Error> errors;
};

// Sends through a new self-owned sender and waits (bounded) for its answer.
Error sendAndWait(const QString& to, const QByteArray& pdf, AnswerSink* sink, int waitMs = QtWaitsForGtest::kDefaultWaitMs)
{
    // Not deleted here: the sender ends itself after its answer.
    auto* sender = new SendEmailToCustomer;
    sender->setDelegate(sink);
    QSignalSpy done(sender, &SendEmailToCustomer::finished);
    sender->sendEmailInBackgroundToAddressWithSubjectBodyData(to, QStringLiteral("Your Receipt"),
                                                              QStringLiteral("This is the receipt of your recent transaction."),
                                                              pdf);
    // wait() counts only signals that come after it starts. This works because the answer is
    // queued to this thread, even when the address is refused at once.
    if (!done.wait(waitMs)) {
        ADD_FAILURE() << "no answer within " << waitMs << " ms";
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // an error goes back to the caller.
        return Error::errorWithText(QStringLiteral("no answer"));
    }
    // A null error means success, so a delegate that heard nothing must give a real error here.
    return sink->errors.isEmpty() ? Error::errorWithText(QStringLiteral("delegate not told")) : sink->errors.constLast();
}

// Qt takes a plain function as message handler, which cannot capture a local list; this pointer
// leads it to the running test's list, and null makes it drop the text.
QStringList* capturedLog = nullptr;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (capturedLog)
        capturedLog->append(text);
}

class SendEmailTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a broken test leaves no settings to the next.
    void TearDown() override
    {
        QFile::remove(SettingsBundle::settingsFile());
        QFile::remove(EmailSettings::passwordFile());
    }
    // Holds control bytes and the bytes FF FE, which are not valid UTF-8, so it arrives unchanged
    // only if it is handled as binary. Its 9 + 5000 + 9 = 5018 bytes make 6692 in base64, at least
    // 89 lines with MIME's limit of 76 characters a line.
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(5000, '\x01') + QByteArray("\xff\xfe\n%%EOF\n");
};

TEST_F(SendEmailTest, MessageReachesTheRelayWithHeadersBodyAndTheExactPdf)
{
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start()) << catcher.output().toStdString();
    writeEmailSettings(catcher.url());
    AnswerSink sink;
    const Error error = sendAndWait(QStringLiteral("maria@customer.example"), pdf, &sink);
    EXPECT_TRUE(error.isNull()) << error.errorMessage().toStdString();

    const QList<QByteArray> mails = catcher.messages();
    ASSERT_EQ(mails.size(), 1);
    const QByteArray& m = mails.first();
    EXPECT_EQ(header(m, "From"), "<shop@store.example>");
    EXPECT_EQ(header(m, "To"), "<maria@customer.example>");
    EXPECT_EQ(header(m, "Subject"), "Your Receipt");
    EXPECT_FALSE(header(m, "Date").isEmpty());
    // The part after the @ is the domain of the sender address in the settings.
    EXPECT_TRUE(header(m, "Message-ID").endsWith("@store.example>"));
    EXPECT_TRUE(header(m, "Content-Type").startsWith("multipart/mixed"));
    EXPECT_EQ(mimePart(m, "text/plain; charset=UTF-8"), "This is the receipt of your recent transaction.");
    EXPECT_TRUE(m.contains("filename=\"receipt.pdf\""));
    EXPECT_EQ(mimePart(m, "application/pdf"), pdf);
    ASSERT_EQ(sink.operations.size(), 1);
    EXPECT_EQ(sink.operations.first().address, QStringLiteral("maria@customer.example"));
    // The first character of the reported id is replaced by "<", so the comparison covers the
    // rest: the screen is told the id that the message really carries.
    EXPECT_EQ(QByteArray("<") + sink.operations.first().messageId.toLatin1().mid(1), header(m, "Message-ID"));
}

TEST_F(SendEmailTest, LoginWithThePasswordFileSends)
{
    writePasswordFile(kSecret, kOwnerOnly);
    SmtpCatcher catcher(SmtpCatcher::Login);
    // Relay and sender read the same file, so their passwords agree.
    catcher.setLogin(QStringLiteral("till"), EmailSettings::passwordFile());
    ASSERT_TRUE(catcher.start()) << catcher.output().toStdString();
    writeEmailSettings(catcher.url(), QStringLiteral("till"));
    AnswerSink sink;
    const Error error = sendAndWait(QStringLiteral("a@b.gr"), pdf, &sink);
    EXPECT_TRUE(error.isNull()) << error.errorMessage().toStdString();
    EXPECT_EQ(catcher.messages().size(), 1);
}

// Every way the relay can fail gives an error (never success), carrying the reason and never the password,
// which appears in no log line and in no settings file either.
TEST_F(SendEmailTest, RelayFailuresAreErrorsWithoutThePassword)
{
    struct Case {
        const char* name;
        SmtpCatcher::Mode mode;
        bool stopFirst;
        const char* key;
        const char* expectedInDetail;
    };
    // 535 is the SMTP reply for refused credentials. A stopped relay gives no reply, so the detail
    // must name the address that could not be reached.
    const Case cases[] = {
        {"wrong password", SmtpCatcher::Login, false, "alertMessageEmailNotSent", "535"},
        {"relay stopped", SmtpCatcher::Open, true, "alertMessageEmailNotSent", "127.0.0.1"},
        {"relay never answers", SmtpCatcher::Silent, false, "alertMessageEmailTimedOut", "timed out"},
    };
    QStringList log;
    capturedLog = &log;
    // Installed around the loop, so the lines of all three cases are collected and searched
    // together at the end.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(EmailSettings::passwordFile());
        writePasswordFile(kSecret, kOwnerOnly);
        QTemporaryDir dir;
        const QString otherPassword = dir.filePath(QStringLiteral("pw"));
        {
            // The inner scope closes the file, so its content is on disk before the relay is
            // pointed to it.
            QFile f(otherPassword);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the-right-one\n");
        }
        SmtpCatcher catcher(c.mode);
        catcher.setLogin(QStringLiteral("till"), otherPassword);
        ASSERT_TRUE(catcher.start()) << catcher.output().toStdString();
        // Only the silent relay is waited out; the others answer however long a loaded machine takes.
        writeEmailSettings(catcher.url(), QStringLiteral("till"), c.mode == SmtpCatcher::Silent ? 2.0 : 60.0);
        // Stopped only after its url is in the settings: the sender tries a port that was in use
        // and is now closed.
        if (c.stopFirst)
            catcher.stop();
        AnswerSink sink;
        const Error error = sendAndWait(QStringLiteral("a@b.gr"), pdf, &sink);
        ASSERT_FALSE(error.isNull());
        EXPECT_EQ(error.messageTranslationKey(), QLatin1String(c.key));
        // The reason the user reads is the server's reply or the connection's failure.
        EXPECT_TRUE(error.detail().contains(QLatin1String(c.expectedInDetail))) << error.detail().toStdString();
        // After a timeout there is no reply to quote, so the message must name the relay instead;
        // in the other cases it must include the detail.
        EXPECT_TRUE(error.errorMessage().contains(c.mode == SmtpCatcher::Silent ? catcher.url() : error.detail()))
            << error.errorMessage().toStdString();
        EXPECT_FALSE(error.errorMessage().contains(QLatin1String(kSecret)));
        EXPECT_FALSE(error.detail().contains(QLatin1String(kSecret)));
        EXPECT_TRUE(catcher.messages().isEmpty());
    }
    // The handler goes back before the pointer is cleared, and both happen while the local list
    // still exists.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(QLatin1String(kSecret))) << line.toStdString();
    QFile settings(SettingsBundle::settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(kSecret));
}

TEST_F(SendEmailTest, PasswordFileReadableByOthersIsRefusedAndNothingIsSent)
{
    // Owner read and write plus read for group and others is mode 0644. The password itself is the
    // one the relay expects, so the file's mode is the only reason left to refuse.
    writePasswordFile(kSecret, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    SmtpCatcher catcher(SmtpCatcher::Login);
    catcher.setLogin(QStringLiteral("till"), EmailSettings::passwordFile());
    ASSERT_TRUE(catcher.start());
    writeEmailSettings(catcher.url(), QStringLiteral("till"));
    AnswerSink sink;
    const Error error = sendAndWait(QStringLiteral("a@b.gr"), pdf, &sink);
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageEmailPasswordFileOpen"));
    // The user has to know which file to correct, so its path must be in the message.
    EXPECT_TRUE(error.errorMessage().contains(EmailSettings::passwordFile()));
    EXPECT_TRUE(catcher.messages().isEmpty());
}

// An address that could add a recipient, a header or a command is refused before anything is sent.
TEST_F(SendEmailTest, RefusedAddressesSendNothing)
{
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start());
    writeEmailSettings(catcher.url());
    // In turn: a line break that would start a new SMTP command, a space, a second recipient,
    // angle brackets, a double @, and a domain without a dot. One relay serves all six, so the
    // check after the loop covers each of them.
    for (const char* address : {"a@b.gr\r\nRCPT TO:<x@y.gr>", "a b@c.gr", "a@b.gr,c@d.gr", "<a@b.gr>", "a@@b.gr", "a@b"}) {
        SCOPED_TRACE(address);
        AnswerSink sink;
        const Error error = sendAndWait(QString::fromLatin1(address), pdf, &sink);
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("messageCustomerValidationEmail"));
    }
    EXPECT_TRUE(catcher.messages().isEmpty());
}

// The screen that asked may be gone when the answer comes: the sender answers nobody and ends itself.
TEST_F(SendEmailTest, AnswerForAGoneDelegateIsDropped)
{
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start());
    writeEmailSettings(catcher.url());
    auto sink = std::make_unique<AnswerSink>();
    // A QPointer turns null when its object is deleted, which is how the test sees the sender end
    // itself.
    QPointer<SendEmailToCustomer> sender = new SendEmailToCustomer;
    sender->setDelegate(sink.get());
    QSignalSpy done(sender.data(), &SendEmailToCustomer::finished);
    sender->sendEmailInBackgroundToAddressWithSubjectBodyData(QStringLiteral("a@b.gr"), QStringLiteral("s"),
                                                              QStringLiteral("b"), pdf);
    // Destroyed before the event loop runs again, so the queued answer cannot have reached it yet.
    sink.reset();
    ASSERT_TRUE(done.wait(15000));
    // The sender may be deleted later than it emits finished(), so this is polled and not checked
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(sender.isNull(), 60000);
    EXPECT_EQ(catcher.messages().size(), 1);
}

// A relay that takes the message and never answers its end, with the mail limit at a minute: the quit
// (which cancels background work) ends the send within a moment, the screen hears that it was not sent,
// and the application's wait for its work is over long before the limit.
TEST_F(SendEmailTest, AQuitDuringAStalledSendEndsItWithinAMoment)
{
    SmtpCatcher catcher(SmtpCatcher::Stall);
    ASSERT_TRUE(catcher.start());
    // No user, hence no login, and a limit of 60 seconds, far above the time the cancelled send
    // may take.
    writeEmailSettings(catcher.url(), {}, 60);
    bool taken = false;
    catcher.setLineLogger([&taken](const QString&) { taken = true; });
    AnswerSink sink;
    auto* sender = new SendEmailToCustomer;
    sender->setDelegate(&sink);
    QSignalSpy done(sender, &SendEmailToCustomer::finished);
    sender->sendEmailInBackgroundToAddressWithSubjectBodyData(QStringLiteral("a@b.gr"), QStringLiteral("s"),
                                                              QStringLiteral("b"), pdf);
    // Waits for the relay's first logged line while events are handled; cancelling earlier could
    // stop the send before the message was handed over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken; }, QtWaitsForGtest::kDefaultWaitMs)) << catcher.output().toStdString();
    ASSERT_EQ(catcher.messages().size(), 1);
    ASSERT_TRUE(sink.errors.isEmpty()) << "answered before the relay stalled";

    BackgroundWork::cancelAll();
    // Well before the minute's limit: the cancel ended it (its error says so below).
    EXPECT_TRUE(BackgroundWork::waitForAll(30000)) << "the send still waits for the relay";
    // The work is over by now, but its answer is still queued to this thread and is delivered only
    // while this wait runs the event loop.
    ASSERT_TRUE(done.wait(60000));
    ASSERT_EQ(sink.errors.size(), 1);
    EXPECT_EQ(sink.errors.first().messageTranslationKey(), QStringLiteral("alertMessageEmailCancelled"));
    // A key without a translation would show up as the key itself, so this proves that the user
    // gets a readable text.
    EXPECT_FALSE(sink.errors.first().errorMessage().startsWith(QStringLiteral("alertMessage")));
    EXPECT_TRUE(sink.operations.first().messageId.isEmpty()) << "not taken as sent";
}

TEST(EmailSettingsTest, DemoRelayWithoutAnEmailGroupAndOffByStatusOrSender)
{
    // With no file there is no [Email] group, and the built-in demo values must apply.
    QFile::remove(SettingsBundle::settingsFile());
    const QVariantMap demo = EmailSettings::getEmailSettingsMutableDictionary();
    EXPECT_EQ(demo.value(QStringLiteral("url")).toString(), QStringLiteral("smtp://127.0.0.1:18025"));
    EXPECT_TRUE(isValidEmail(demo.value(QStringLiteral("email")).toString()));
    EXPECT_TRUE(EmailSettings::isEnabled());
    EXPECT_EQ(EmailSettings::current().connectTimeoutMs, 10000);
    EXPECT_EQ(EmailSettings::current().totalTimeoutMs, 60000);

    writeEmailSettings(QStringLiteral("smtp://relay.example:25"), {}, 0, 0);
    EXPECT_FALSE(EmailSettings::isEnabled());
    // A stored 0 must come through as 0 and not be taken for a missing value.
    EXPECT_EQ(EmailSettings::getEmailSettingsMutableDictionary().value(QStringLiteral("status")).toInt(), 0);
    {
        // Status goes back to 1, so only the empty sender address can switch mail off. The scope
        // ends the QSettings object, which writes the file before isEnabled() is asked.
        QSettings ini(SettingsBundle::settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Email/status"), 1);
        ini.setValue(QStringLiteral("Email/email"), QString());
    }
    EXPECT_FALSE(EmailSettings::isEnabled());
    // This test does not use the fixture, so no TearDown removes the file for it.
    QFile::remove(SettingsBundle::settingsFile());
}

TEST(MailMessageTest, NonAsciiSubjectIsEncodedAndLineBreaksNeverReachAHeader)
{
    MailMessage m;
    m.from = QStringLiteral("shop@store.example");
    m.to = QStringLiteral("a@b.gr");
    // If the line break were kept, the rest of this subject would become a Bcc header of its own.
    m.subject = QStringLiteral("Απόδειξη\r\nBcc: x@y.gr");
    m.body = QStringLiteral("Ευχαριστούμε");
    const QByteArray wire = m.compose();
    const QByteArray subject = header(wire, "Subject");
    // The prefix of an RFC 2047 encoded word: UTF-8 text in base64.
    EXPECT_TRUE(subject.startsWith("=?UTF-8?B?"));
    // Searching from the line feed finds the header after LF as well as CRLF.
    EXPECT_FALSE(wire.contains("\nBcc:"));
    EXPECT_EQ(mimePart(wire, "text/plain"), QStringLiteral("Ευχαριστούμε").toUtf8());
}

} // namespace
