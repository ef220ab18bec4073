// A gift card issued at a till whose gift-card document prints through the stores' web print server, by
// taps as a cashier does it: the document type from the sale menu, the card's number typed, its amount on the
// pad, Add, payment, Done. The print server must receive the card's paper, with the card on it.

#include "WalkFixture.h"
#include "peers/FakePrintServer.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/SetupPrinters.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/GiftcardSearchViewController.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

class GiftcardPrintWalk : public WalkTest {};

} // namespace

TEST_F(GiftcardPrintWalk, AnIssuedGiftCardReachesThePrintServer)
{
    start(QSize(1024, 768));
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonAttendanceStartShift")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelOpenCashRegister")));
    closeEverySheet();

    // The shop's setup: the gift-card document prints by itself on the print-server form, and the device's
    // only printer is the print server.
    FakePrintServer server;
    ASSERT_TRUE(server.start());
    DatabaseConnection::forCurrentThread().execute(
        QStringLiteral("UPDATE document_print_setup SET print_form = 'SRV', print_way = 2 WHERE doccode = 'GCI'"));
    DocumentPrintSetup::uncacheClassModelDictionary();
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
        {QVariantMap{{"URLString", server.url()}, {"printerName", "Counter"}, {"displayName", "(WEB) Counter"},
                     {"origin", 1}, {"active", true}, {"printForms", QVariantList{"SRV"}}}}));

    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    base = Taps::topSheet();
    ASSERT_TRUE(Taps::tapName(QStringLiteral("leftBottomMenuButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelDocCodeSales")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelDocCodeIssueGiftCard")));
    Taps::settle();
    auto* cards = Taps::shown<GiftcardSearchViewController>();
    ASSERT_NE(cards, nullptr) << "no card list on the gift-card document";

    const QString card = QStringLiteral("9000000000049");
    ASSERT_TRUE(Taps::tap(cards->codeField()));
    Taps::typeByHand(card, 0);
    for (const char* digit : {"2", "5"})
        ASSERT_TRUE(Taps::tapText(QString::fromLatin1(digit), cards->numPadViewController()));
    ASSERT_TRUE(Taps::tap(cards->addButton()));
    ASSERT_EQ(cards->removeButtons().size(), 1) << cards->messageLabel()->text().toStdString();

    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    auto* payment = Taps::shown<SalesPaymentViewController>();
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(payment->doneButton()->isEnabled()) << "the document's own way should take the whole amount";
    ASSERT_TRUE(Taps::tap(payment->doneButton()));
    SalesCompletionViewController* completion = nullptr;
    QTRY_VERIFY((completion = Taps::shown<SalesCompletionViewController>()) != nullptr);

    QTRY_COMPARE(server.bodies().size(), 1);
    const QByteArray sent = server.bodies().first();
    const QJsonArray rows = QJsonDocument::fromJson(sent).object().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 1) << sent.constData();
    const QJsonArray printed = rows[0].toObject().value("footer").toObject().value("giftcards").toArray();
    ASSERT_EQ(printed.size(), 1) << sent.constData();
    EXPECT_EQ(printed[0].toObject().value("giftcardtran.code1").toString(), card);
    // Printed once, said so on the screen, and nothing to answer.
    QTRY_VERIFY_WITH_TIMEOUT(completion->doneButton()->isEnabled(), 60000);
    EXPECT_EQ(completion->printReceiptButton()->translationKey(), QStringLiteral("labelPrinted"));
    // Titled by what was done: a gift card issued (not the plural heading of a list).
    EXPECT_EQ(completion->saleCompletedLabel()->translationKey(), QStringLiteral("labelGiftCardIssued"));
    EXPECT_EQ(Taps::topSheet(), completion->topContainerViewController()) << "something came up over the completion";
    EXPECT_EQ(server.bodies().size(), 1);

    // The faded "Printed" says why it prints no more and where a copy comes from, in either language.
    ASSERT_FALSE(completion->printReceiptButton()->isEnabled());
    for (const char* language : {"el", "en"}) {
        SCOPED_TRACE(language);
        Language::setCurrentLanguage(QString::fromLatin1(language));
        ASSERT_TRUE(Taps::tap(completion->printReceiptButton()));
        Taps::settle();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << "the faded Printed said nothing";
        EXPECT_TRUE(alerts.first().messageKey == QLatin1String("alertMessageReceiptPrintedCopyInHistory")
                    || alerts.first().messageKey == QLatin1String("messageReprintNotAllowed"))
            << alerts.first().messageKey.toStdString();
        EXPECT_TRUE(Language::hasKey(alerts.first().messageKey, QString::fromLatin1(language)));
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
    }
    EXPECT_EQ(server.bodies().size(), 1) << "the tap on Printed printed again";
    Language::setCurrentLanguage(QStringLiteral("el"));
}
