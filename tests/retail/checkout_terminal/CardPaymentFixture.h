#pragma once

// The card payment tests' till: a sale of 35.00 on the payment screen, the loopback terminal, and what the
// tests read of the screen, the stored charges and the start's list.

#include "TerminalFixture.h"

#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/Language.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/ui/SalesCardRequestCell.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/checkout/ui/UnbookedCardApprovals.h"
#include "retail/shared/Ct.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <functional>

class CardSaleScreenDouble : public TransactionsActionProtocol {
public:
    int calls = 0;
    QObject* sender = reinterpret_cast<QObject*>(1);
    void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* vc, QObject* button,
                                                              const QVariantMap& info) override
    {
        Q_UNUSED(vc); Q_UNUSED(info);
        ++calls;
        sender = button;
    }
};

// A sale whose finishing write runs `atFinishStart` first, inside its transaction.
class SaleFinishingSlowly : public SalesTransactionObject {
public:
    std::function<void()> atFinishStart;
    RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& otherModels) override
    {
        if (atFinishStart)
            atFinishStart();
        return SalesTransactionObject::prepareFinalizationWithErrorAndOtherModels(error, otherModels);
    }
};

class CardPaymentTest : public TerminalTest {
protected:
    void TearDown() override
    {
        closeAlerts();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        delete screen.data();
        Language::setCurrentLanguage(QStringLiteral("el"));
        TerminalTest::TearDown();
    }

    // A sale of 35.00 on the payment screen with no row yet (`made`: a new sale of that object).
    void showSaleOf35(const std::shared_ptr<SalesTransactionObject>& made = nullptr)
    {
        sale = made;
        if (sale) {
            Error error;
            ASSERT_TRUE(sale->createTransactionWithDocCode("RCP", &error)) << error.detail().toStdString();
        } else {
            sale = newSale();
        }
        add(*sale, "A", 3);
        add(*sale, "B", 2);
        showPaymentScreen();
        auto* cell = qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell);
        screen->salesPaymentTableViewCellDidClearButtonTapped(cell);
        GuiTestApplication::processEvents();
        ASSERT_DOUBLE_EQ(screen->remainingValue(), 35.0);
    }

    // The payment screen of `sale`, on the test's window.
    void showPaymentScreen()
    {
        screen = newViewController<SalesPaymentViewController>(SalesCheckoutScreens::StoryboardName,
                                                               SalesCheckoutScreens::PaymentIdentifier);
        screen->setTransactionDelegate(&saleScreen);
        screen->setTranObject(sale);
        screen->setParent(window.get());
        screen->resize(window->size());
        screen->show();
        GuiTestApplication::processEvents();
    }

    void charge(double amount)
    {
        screen->salesCardPaywayViewControllerDidDoneButtonTappedWithCardPayValueAndPayway(
            nullptr, nullptr, amount, Payway::cachedPaywayForCode("02"));
    }

    // A sale of 35.00 charged 10.00 on a terminal that stays silent, and the cashier's "Approved on the
    // terminal" tapped on it: its row stands, the terminal has not answered.
    void approveTenByHandOnASilentTerminal()
    {
        useSimulator("1");
        terminal.setMode(EcrTerminalSimulator::Mode::Silence);
        showSaleOf35();
        charge(10);
        ASSERT_TRUE(waitIdle());
        closeAlerts();
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
        GuiTestApplication::processEvents();
    }

    // The sale's card request as stored (the sale has one).
    std::shared_ptr<CardRequest> storedRequest()
    {
        return CardRequest::fetchWithKey(
            {count("SELECT map FROM card_request WHERE dt_map = ?", {*sale->dt()->map()}), QStringLiteral("PDA1")}).value();
    }

    // Generous: a busy machine may take long to notice the terminal's silence; an idle screen ends it at once.
    bool waitIdle(int ms = 60000)
    {
        return QTest::qWaitFor([&] { return !screen->isWaitingForTerminal(); }, ms);
    }

    static QStringList alertTexts()
    {
        QStringList texts;
        for (const auto& alert : AlertControllerMethods::visibleAlerts())
            texts << alert.messageKey;
        return texts;
    }

    // The start's list of charges without a sale as a start shows it: its charges' texts, empty when it
    // lists nothing.
    static QString startListText()
    {
        if (!UnbookedCardApprovals::showIfAny(nullptr))
            return {};
        GuiTestApplication::processEvents();
        auto* list = Taps::shown<UnbookedCardApprovals>();
        QStringList texts;
        for (int i = 0; list && i < list->chargeCount(); ++i)
            texts << list->chargeLabel(i)->text();
        return texts.join(QLatin1Char('\n'));
    }

    // Taps an answer for every charge the list on screen shows.
    static void answerStartList(bool refunded)
    {
        for (auto* list = Taps::shown<UnbookedCardApprovals>(); list && list->chargeCount() > 0;
             list = Taps::shown<UnbookedCardApprovals>()) {
            ASSERT_TRUE(Taps::tap(refunded ? list->refundedButton(0) : list->enteredByHandButton(0)));
            GuiTestApplication::processEvents();
        }
    }

    static void closeAlerts()
    {
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK)) {
            GuiTestApplication::processEvents();
        }
    }

    // The payment screen of `sale` shown afresh (as after Back and Payment again, or after a restart).
    void showPaymentScreenAgain()
    {
        delete screen.data();
        showPaymentScreen();
    }

    // A restart: the parked sale is read back from the device, its kept rows gone (as in a kill before they
    // were kept), and its payment screen shown afresh.
    void restartWithParkedSale()
    {
        delete screen.data();
        const auto header = sale->dt();
        db->exec("DELETE FROM ct_temp");
        sale = std::make_shared<SalesTransactionObject>();
        Error error;
        ASSERT_TRUE(sale->loadTransaction(DtTemp::loadWithMapAndPda(*header->map(), header->pda()), &error))
            << error.detail().toStdString();
        showPaymentScreenAgain();
        GuiTestApplication::processEvents();
    }

    // The row of the payment list that shows the `i`th card request, below the payment rows.
    SalesCardRequestCell* requestCell(int i = 0)
    {
        GuiTestApplication::processEvents();
        const int row = int(screen->selectedPaywayMethodsArray().size()) + i;
        return qobject_cast<SalesCardRequestCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, row}));
    }

    qint64 requestState() { return count("SELECT state FROM card_request WHERE dt_map = ?", {*sale->dt()->map()}); }

    static bool padIsOpen()
    {
        for (QWidget* w : QApplication::allWidgets()) {
            if (qobject_cast<NumPadViewController*>(w) && w->isVisible())
                return true;
        }
        return false;
    }

    QList<double> rowValues()
    {
        QList<double> values;
        for (const auto& row : screen->selectedPaywayMethodsArray())
            values << *row->value();
        return values;
    }

    std::shared_ptr<SalesTransactionObject> sale;
    QPointer<SalesPaymentViewController> screen;
    CardSaleScreenDouble saleScreen;
};
