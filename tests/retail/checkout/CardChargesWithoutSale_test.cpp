// The start's list of card charges that no sale holds: each answered by its own button, the answer stored
// with it; closing the list in any way answers nothing, and what is not answered comes back at the next start.

#include "CheckoutFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/RefusedReads.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/CardRequestStates.h"
#include "retail/checkout/ui/UnbookedCardApprovals.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QPointer>

namespace {

enum class WalkOut { Escape, Outside, Cross };

class CardChargesWithoutSaleTest : public CheckoutTest {
protected:
    void TearDown() override
    {
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            GuiTestApplication::processEvents();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
        Language::setCurrentLanguage(QStringLiteral("el"));
        CheckoutTest::TearDown();
    }

    // What a kill leaves of a sale that is gone: an approval (waiting, or kept for a refund) or a request sent
    // without an answer, for sale 9000 that no longer exists.
    enum Kind { Approved, NotTaken, Unanswered };
    void leaveCharge(qint64 map, Kind kind, double amount)
    {
        if (kind == Unanswered) {
            db->exec(QStringLiteral("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, session_number, "
                                    "state, curdate) VALUES (%1, 'PDA1', 9000, 'PDA1', '02', %2, 41, 0, '2026-12-16 10:41:00')")
                         .arg(map)
                         .arg(amount));
            return;
        }
        db->exec(QStringLiteral("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, cardpan_masked, auth_code, "
                                "rrn, state, refusal, curdate) VALUES (%1, 'PDA1', 9000, 'PDA1', '02', %2, '1234', '777', '600123', %3, %4, "
                                "'2026-12-16 10:41:00')")
                     .arg(map)
                     .arg(amount)
                     .arg(kind == Approved ? int(CardRequestStates::Waiting) : int(CardRequestStates::Refund))
                     .arg(kind == Approved ? QStringLiteral("NULL") : QStringLiteral("'alertMessageCardApprovalAboveRequest'")));
    }

    // What a terminal's answer after a finished sale leaves: the request Contested, the cashier's approval booked
    // with the sale, and the terminal's own approval Disputed (none after a decline).
    void leaveDisagreement(qint64 map, double booked, std::optional<double> terminal)
    {
        db->exec(QStringLiteral("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, session_number, state, "
                                "approval_map, approval_pda, curdate) VALUES (%1, 'PDA1', 9100 + %1, 'PDA1', '02', %2, 40 + %1, %3, %4, "
                                "'PDA1', '2026-12-16 11:00:00')")
                     .arg(map)
                     .arg(booked)
                     .arg(int(CardRequestStates::Contested))
                     .arg(map + 100));
        db->exec(QStringLiteral("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state, reference, curdate) "
                                "VALUES (%1, 'PDA1', 9100 + %4, 'PDA1', '02', %2, %3, 40 + %4, '2026-12-16 11:00:00')")
                     .arg(map + 100)
                     .arg(booked)
                     .arg(int(CardRequestStates::Booked))
                     .arg(map));
        if (terminal)
            db->exec(QStringLiteral("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, cardpan_masked, "
                                    "auth_code, rrn, state, reference, curdate) VALUES (%1, 'PDA1', 9100 + %4, 'PDA1', '02', %2, "
                                    "'1234', '777', '600124', %3, 40 + %4, '2026-12-16 11:01:00')")
                         .arg(map + 200)
                         .arg(*terminal)
                         .arg(int(CardRequestStates::Disputed))
                         .arg(map));
    }

    // The list as a start shows it: a new one each time, over the window.
    static UnbookedCardApprovals* listAtStart()
    {
        if (!UnbookedCardApprovals::showIfAny(nullptr))
            return nullptr;
        GuiTestApplication::processEvents();
        return Taps::shown<UnbookedCardApprovals>();
    }

    // state and settled_as of each record, in key order.
    QStringList stored(const QString& table)
    {
        QStringList out;
        EXPECT_TRUE(DatabaseConnection::forCurrentThread().forEachRow(
            QStringLiteral("SELECT state, IFNULL(settled_as, '') FROM %1 ORDER BY map").arg(table), {},
            [&](const QVariantList& row) { out << row.value(0).toString() + QLatin1Char(':') + row.value(1).toString(); }));
        return out;
    }
};

} // namespace

// Escape, a tap beside the list and its ✕ each close it with every charge as it was; the next start lists
// them all again.
TEST_F(CardChargesWithoutSaleTest, ClosingTheListAnswersNothingAndItComesBackAtTheNextStart)
{
    leaveCharge(1, Approved, 10.99);
    leaveCharge(2, Unanswered, 20.99);
    for (const WalkOut way : {WalkOut::Escape, WalkOut::Outside, WalkOut::Cross}) {
        SCOPED_TRACE(int(way));
        QPointer<UnbookedCardApprovals> list = listAtStart();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->chargeCount(), 2);
        if (way == WalkOut::Escape) {
            Taps::pressKey(Qt::Key_Escape, window.get());
        } else if (way == WalkOut::Outside) {
            Taps::tapOutside(list->topContainerViewController());
            // A stray tap beside it leaves it up; the ✕ still answers nothing.
            ASSERT_TRUE(list && list->isVisible());
            ASSERT_TRUE(Taps::tap(list->leftBarButton()));
        } else {
            ASSERT_TRUE(Taps::tap(list->leftBarButton()));
        }
        GuiTestApplication::processEvents();
        GuiTestApplication::processEvents();
        EXPECT_TRUE(!list || !list->isVisible()) << "closed";
        EXPECT_EQ(stored("card_approval"), QStringList{"0:"});
        EXPECT_EQ(stored("card_request"), QStringList{"0:"});
    }
    UnbookedCardApprovals* again = listAtStart();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->chargeCount(), 2);
}

// Each charge's own answer is stored with it, and only with it; the list closes once every charge is answered.
TEST_F(CardChargesWithoutSaleTest, EachChargeKeepsTheAnswerTappedForIt)
{
    const struct {
        Kind kind;
        double amount;
        bool refunded;
        QString table;
        QString expected; // state:settled_as
    } cases[] = {
        {Approved, 10.99, true, "card_approval", "2:refunded"},
        {Approved, 11.50, false, "card_approval", "2:by_hand"},
        {NotTaken, 350.00, true, "card_approval", "2:refunded"},
        {Unanswered, 20.99, true, "card_request", "5:refunded"},
        {Unanswered, 7.05, false, "card_request", "5:by_hand"},
    };
    qint64 key = 1;
    for (const auto& c : cases)
        leaveCharge(key++, c.kind, c.amount);
    QPointer<UnbookedCardApprovals> list = listAtStart();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->chargeCount(), 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // The row that names this amount, wherever the list put it.
        const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(c.amount);
        int row = -1;
        for (int i = 0; i < list->chargeCount(); ++i) {
            if (list->chargeLabel(i)->text().contains(amount))
                row = i;
        }
        ASSERT_GE(row, 0);
        if (c.kind == Unanswered)
            EXPECT_TRUE(list->chargeLabel(row)->text().contains("41")) << "the request's reference";
        else
            EXPECT_TRUE(list->chargeLabel(row)->text().contains("600123")) << "the approval's reference";
        const int before = list->chargeCount();
        ASSERT_TRUE(Taps::tap(c.refunded ? list->refundedButton(row) : list->enteredByHandButton(row)));
        GuiTestApplication::processEvents();
        if (list) {
            EXPECT_EQ(list->chargeCount(), before - 1);
        }
    }
    GuiTestApplication::processEvents();
    EXPECT_TRUE(!list || !list->isVisible()) << "closed once all were answered";
    EXPECT_EQ(stored("card_approval"), (QStringList{"2:refunded", "2:by_hand", "2:refunded"}));
    EXPECT_EQ(stored("card_request"), (QStringList{"5:refunded", "5:by_hand"}));
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr)) << "nothing left to list";
}

// An answer that cannot be stored says so and leaves the charge listed, here and at the next start.
TEST_F(CardChargesWithoutSaleTest, AnAnswerThatCannotBeStoredLeavesTheChargeListed)
{
    leaveCharge(1, Unanswered, 20.99);
    db->exec("CREATE TRIGGER refuse_settlement BEFORE UPDATE ON card_request BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QPointer<UnbookedCardApprovals> list = listAtStart();
    ASSERT_TRUE(list);
    ASSERT_TRUE(Taps::tap(list->refundedButton(0)));
    GuiTestApplication::processEvents();
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_EQ(list->chargeCount(), 1);
    EXPECT_EQ(stored("card_request"), QStringList{"0:"});
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    list->topContainerViewController()->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
    db->exec("DROP TRIGGER refuse_settlement");
    ASSERT_TRUE(listAtStart());
}

// Settling a disagreement whose read of the terminal's own approval is refused by the database settles neither
// half: the request would go and its approval stay listed alone. Once the read works, both are settled at once.
TEST_F(CardChargesWithoutSaleTest, ADisagreementWhoseApprovalCannotBeReadIsNotSettledByHalf)
{
    leaveDisagreement(1, 10, 7);
    const auto request = CardRequest::fetchWithKey({1, QStringLiteral("PDA1")}).value();
    ASSERT_TRUE(request);
    RefusedReads::refuse(QStringLiteral("AND reference = ? AND state = ?"));
    Error error;
    EXPECT_FALSE(CardCharges::shared().settleListed(request, CardRequestStates::RefundedOnTerminal, &error));
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
    RefusedReads::clear();
    EXPECT_FALSE(error.errorMessage().isEmpty());
    EXPECT_EQ(stored("card_request"), QStringList{"6:"});
    EXPECT_EQ(stored("card_approval"), (QStringList{"1:", "5:"}));

    EXPECT_TRUE(CardCharges::shared().settleListed(request, CardRequestStates::RefundedOnTerminal, &error));
    EXPECT_EQ(stored("card_request"), QStringList{"5:refunded"});
    EXPECT_EQ(stored("card_approval"), (QStringList{"1:", "2:refunded"}));
}

// Each read the start's list is made of that fails is said at the start, over the charges that could be read,
// never passed over as "none held": the charges it could not read stay stored as they were and are listed once
// the read works again.
TEST_F(CardChargesWithoutSaleTest, ChargesThatCannotBeReadAreSaidAtTheStart)
{
    leaveCharge(1, Approved, 12);
    leaveCharge(2, Unanswered, 14);
    leaveDisagreement(3, 10, 7);
    const QStringList requests = stored(QStringLiteral("card_request"));
    const QStringList approvals = stored(QStringLiteral("card_approval"));
    const char* fragments[] = {
        "FROM card_approval a WHERE a.pda = ?",                  // approvals no sale will book
        "FROM card_request r WHERE r.pda = ? AND r.state = ?",   // payments sent without an answer
        "FROM card_request WHERE pda = ? AND state = ? ORDER BY", // disagreements after a finished sale
        "AND reference = ? AND state = ?",                       // the terminal's own approval of one
    };
    for (const char* fragment : fragments) {
        SCOPED_TRACE(fragment);
        RefusedReads::refuse(QString::fromLatin1(fragment), -1);
        UnbookedCardApprovals* list = listAtStart();
        const int refused = RefusedReads::refusedCount();
        RefusedReads::clear();
        EXPECT_GE(refused, 1) << "the read was reached";
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->chargeCount(), 2) << "the charges that could be read are listed";
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().message, Language::translate(QStringLiteral("alertMessageCardChargesListUnread")));
        EXPECT_EQ(stored(QStringLiteral("card_request")), requests);
        EXPECT_EQ(stored(QStringLiteral("card_approval")), approvals);
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            GuiTestApplication::processEvents();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }

    UnbookedCardApprovals* list = listAtStart();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->chargeCount(), 3);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

TEST_F(CardChargesWithoutSaleTest, TheListFitsInGreekAndEnglish)
{
    leaveCharge(1, Approved, 1234.56);
    leaveCharge(2, NotTaken, 35000.00);
    leaveCharge(3, Unanswered, 20.99);
    leaveDisagreement(4, 1234.56, 999.99);
    leaveDisagreement(5, 35000.00, std::nullopt);
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("card-charges-without-sale"),
        []() -> QWidget* {
            UnbookedCardApprovals* list = listAtStart();
            return list ? list->topContainerViewController()->panel() : nullptr;
        },
        [] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}
