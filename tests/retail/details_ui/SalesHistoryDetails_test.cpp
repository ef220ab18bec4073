/*
 * Opens parked and finished sales in the sales history's own details screen and checks what
 * reaches the sale screen. A parked sale is built with createTransactionWithDocCode and
 * addItemWithCode, turned into a list row by rowFor and opened with showDetails. A stub delegate
 * writes down the hand-backs, and the tests compare them with the sale they started from; counts
 * in dt_temp tell whether the parked sale still exists. Where a delegate is used it is set before
 * the screen is shown, and queued events are run before the results are read. The last test
 * measures the delete question with its longest text.
 */
#include "DetailsFixture.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "retail/history/ui/details/SalesHistoryDetailsViewController.h"
#include "retail/shell/ui/TransactionHistoryDetailsInstall.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "support/FitCheck.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <gtest/gtest.h>

namespace {

// Stands where the sale screen stands: takes the documents the details hand back.
class HandBackScreen : public XLNViewController, public SalesHistoryDetailsViewControllerDelegate {
public:
    // The document is fetched from the details during the call and kept by shared pointer, so it
    // outlives the screen, which may be gone when the test compares. Both lists grow together:
    // index i in one belongs to index i in the other.
    void salesHistoryDetailsViewControllerDidModelDataPickerObjectTapped(
        SalesHistoryDetailsViewController* details, const std::shared_ptr<ModelDataPickerObject>& entry) override
    {
        handed << entry->codeid();
        documents << details->salesTranObject();
    }
    QList<int> handed;
    QList<std::shared_ptr<SalesTransactionObject>> documents;
};

} // namespace

TEST_F(DetailsTest, TheSalesHistoryHandsContinueTransformAndDeleteBackToTheSaleScreen)
{
    // Stays on the stack for the whole test, because the details receive its plain address as
    // their delegate.
    HandBackScreen sale;
    auto parked = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(parked->createTransactionWithDocCode(QStringLiteral("ALP"), &error));
    ASSERT_TRUE(parked->addItemWithCode(QStringLiteral("X"), 1, &error));
    // One row serves all three openings below. Continue and transform hand the document over
    // without deleting it, so the stored sale is still there for the delete at the end.
    const RetailTransactionsObject row = rowFor(*parked);

    struct Case {
        int codeid;
        QString code;
    };
    // Entry 1 continues the sale and needs no document code; entry 28 transforms it and carries
    // the target code, TPY.
    for (const Case& c : {Case{1, {}}, Case{28, QStringLiteral("TPY")}}) {
        SCOPED_TRACE(c.codeid);
        auto* details = newViewController<SalesHistoryDetailsViewController>();
        details->setSalesHistoryDetailDelegate(&sale);
        // Becomes null when the screen is destroyed, so the check after the hand-back can accept a
        // deleted screen as well as a hidden one without touching freed memory.
        QPointer<SalesHistoryDetailsViewController> alive = details;
        showDetails(row, details);
        auto entry = ModelDataPickerObject::initWithCodeidAndTranslationKey(c.codeid, QString());
        entry->setCode(c.code);
        if (c.codeid == 1)
            details->continueTranasactionWithModelDataPickerObject(entry);
        else
            details->transformTranasactionWithModelDataPickerObject(entry);
        // Lets posted events run first, since closing a screen may finish in the event loop.
        GuiTestApplication::processEvents();
        EXPECT_EQ(sale.handed.value(sale.handed.size() - 1), c.codeid);
        // Compared by map rather than by pointer: the details may hold their own loaded copy of
        // the parked sale.
        EXPECT_EQ(sale.documents.last()->dt()->map(), parked->dt()->map());
        EXPECT_TRUE(!alive || !alive->isVisible()); // the history presentation closed
    }

    // Deleting asks the sale's own question, and the sale screen hears of it only once it happened.
    auto* details = newViewController<SalesHistoryDetailsViewController>();
    details->setSalesHistoryDetailDelegate(&sale);
    showDetails(row, details);
    // Delete (2) stands before continue (1). The calls to first() below rely on this order to
    // reach the delete.
    ASSERT_EQ(codeids(details->menuObjectsArray()), QList<int>({2, 1}));
    details->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, details->menuObjectsArray().first());
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleDeleteSale"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    // Still the two entries from the loop: answering No hands nothing over.
    EXPECT_EQ(sale.handed.size(), 2);
    details->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, details->menuObjectsArray().first());
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    // The delete is the third hand-back, at index 2. If it did not arrive, value() gives 0 and the
    // comparison fails instead of reading past the end.
    EXPECT_EQ(sale.handed.value(2), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE map = ?", {parked->dt()->map().value_or(0)}), 0);
}

TEST_F(DetailsTest, TheSalesHistoryOpensItsRowsInItsOwnDetailsWithTheSaleScreenAsDelegate)
{
    // Registers the factory from which the history gets its details screens. It is static state,
    // so the test empties it again at its end; otherwise later tests would inherit it.
    installTransactionHistoryDetails();
    HandBackScreen sale;
    auto* history = newFromXib<SalesHistoryViewController>();
    // The history is told of the sale screen only as its parent; the delegate expected on the
    // details must be derived from that.
    history->setParentVC(&sale);
    auto row = rowFor(*cashSale(5001));
    // The details are returned without being shown, so no container owns them and the unique_ptr
    // has to delete them.
    std::unique_ptr<XLNViewController> details(history->getHistoryDetailViewControllerForTransactionRetailObject(row));
    // The cast gives null if the history produced the general details screen instead of the sales
    // one.
    auto* salesDetails = qobject_cast<SalesHistoryDetailsViewController*>(details.get());
    ASSERT_TRUE(salesDetails);
    EXPECT_EQ(salesDetails->salesHistoryDetailDelegate(), &sale);
    EXPECT_EQ(salesDetails->transactionHistoryVC(), history);
    EXPECT_EQ(salesDetails->transactionObject().map, 5001);
    delete history;
    TransactionsHistoryViewController::setDetailsFactory({});
}

// A parked sale holding a card charge sent without an answer names it first in its details, and its delete
// question names it too (once deleted, only the start's list shows it).
TEST_F(DetailsTest, AParkedSaleHoldingACardChargeNamesItInItsDetailsAndItsDeleteQuestion)
{
    auto parked = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(parked->createTransactionWithDocCode(QStringLiteral("ALP"), &error));
    ASSERT_TRUE(parked->addItemWithCode(QStringLiteral("X"), 1, &error));
    // dt_map and dt_pda tie the charge to the parked sale, and state 0 marks it as unanswered.
    db.exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, state) VALUES (1, ?, ?, ?, 'ZZ', 10.99, 0)",
             {parked->dt()->pda(), *parked->dt()->map(), parked->dt()->pda()});
    // The expected line is built from the same texts and currency format as the screen's, so the
    // test does not depend on the language. The three values replace %1, %2 and %3 in one pass:
    // amount, payway and state.
    const QString charge = Language::translate(QStringLiteral("messageCardChargeOfSaleLine"))
                               .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10.99), QStringLiteral("ZZ"),
                                    Language::translate(QStringLiteral("labelCardChargeUnanswered")));
    auto* details = newViewController<SalesHistoryDetailsViewController>();
    showDetails(rowFor(*parked), details);
    const auto mainRows = details->getMainTransactionInfoObjectsArray();
    ASSERT_FALSE(mainRows.isEmpty());
    EXPECT_EQ(mainRows.first()->translationKey(), QStringLiteral("labelParkedWithCardCharge"));
    EXPECT_EQ(mainRows.first()->descr(), charge);

    details->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, details->menuObjectsArray().first());
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleDeleteSale"));
    const QString question = AlertControllerMethods::visibleAlerts().last().message;
    // The usual question comes first and the charge is added to it, hence a check of the start and
    // one of the content instead of equality.
    EXPECT_TRUE(question.startsWith(Language::translate(QStringLiteral("alertMessageDeleteSale")))) << question.toStdString();
    EXPECT_TRUE(question.contains(charge)) << question.toStdString();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    // After No the parked sale is still stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE map = ?", {parked->dt()->map().value_or(0)}), 1);
}

TEST_F(DetailsTest, TheDeleteQuestionNamingCardChargesFitsInGreekAndEnglish)
{
    auto parked = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(parked->createTransactionWithDocCode(QStringLiteral("ALP"), &error));
    ASSERT_TRUE(parked->addItemWithCode(QStringLiteral("X"), 1, &error));
    // Three charges with four-digit amounts make the question much longer than one charge would.
    // The keys 1 to 3 keep the inserted records distinct.
    for (int key = 1; key <= 3; ++key)
        db.exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, state) VALUES (?, ?, ?, ?, 'ZZ', 1234.56, 0)",
                {key, parked->dt()->pda(), *parked->dt()->map(), parked->dt()->pda()});
    const RetailTransactionsObject row = rowFor(*parked);
    // The first function opens what is to be measured and returns its widget; the second clears it
    // away before the next opening.
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("delete-sale-with-card-charges"),
        [&]() -> QWidget* {
            auto* details = newViewController<SalesHistoryDetailsViewController>();
            showDetails(row, details);
            details->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, details->menuObjectsArray().first());
            GuiTestApplication::processEvents();
            // The panel of the question is measured, not the details below it. If no question came
            // up, null is returned instead of a wrong widget.
            const auto alerts = AlertControllerMethods::visibleAlertObjects();
            XLNViewController* question = alerts.isEmpty() ? nullptr : alerts.last()->getUIAlertControler();
            return question && question->topContainerViewController() ? question->topContainerViewController()->panel()
                                                                       : nullptr;
        },
        [] {
            // Answering No keeps the parked sale, so the next round can open the same row again.
            // The details under the question are closed afterwards, so that screens do not pile
            // up.
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}
