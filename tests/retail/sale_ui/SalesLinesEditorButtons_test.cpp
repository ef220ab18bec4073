#include "SalesLinesFixture.h"

#include "core/Language.h"
#include "records/DiscLimit.h"
#include "records/Pt.h"
#include "retail/sale/ui/stock/SalesItemBalanceViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/transaction/DiscLimitViewController.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

template <class T>
T* topScreen()
{
    const auto containers = TopContainerViewController::visibleContainers();
    return containers.isEmpty() ? nullptr : qobject_cast<T*>(containers.last()->containerXLNViewController());
}

// The stock button opens the item's stock per store over the editor, in a stack of its own, for the
// working copy's item.
TEST_F(SalesLinesTest, StockButtonOpensTheStockScreenOverTheEditor)
{
    SalesItemBalanceViewController::installInLineEditor();
    openLines();
    addLine(QStringLiteral("HON"));
    auto* editor = openEditor(0);
    auto* button = editor->findChild<XLNButton*>(QStringLiteral("stockItemsButton"));
    ASSERT_NE(button, nullptr);
    // The editor's figure is the device's record of its store: the caption under the button says so.
    XLNLabel* caption = editor->stockSourceLabel();
    ASSERT_TRUE(caption && caption->isVisible());
    EXPECT_EQ(caption->text(), Language::translate(QStringLiteral("labelStockAsOfLastSync")));
    EXPECT_GE(caption->mapTo(editor, QPoint()).y(), button->mapTo(editor, QPoint(0, button->height())).y());
    button->click();
    settle();
    auto* stack = topScreen<XLNNavigationController>();
    ASSERT_NE(stack, nullptr);
    auto* stock = qobject_cast<SalesItemBalanceViewController*>(stack->rootViewController());
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->tempPtModel(), editor->tempPtModel()) << "the working copy's item";
    QSignalSpy loaded(stock, &SalesItemBalanceViewController::itemBalancesLoaded);
    ASSERT_TRUE(!stock->isLoading() || loaded.wait(10000));
    // No back office is set: the device's own record, S1 first.
    EXPECT_TRUE(stock->isShowingLocalOnly());
    ASSERT_EQ(stock->itemBalancesFilteredArray().size(), 1);
    EXPECT_EQ(stock->itemBalancesFilteredArray().first()->codeidValue(), 2.0) << "S1, batch H0";
    stock->didCloseButtonTapped(nullptr);
    settle();
    EXPECT_EQ(topScreen<SalesItemDetailsViewController>(), editor) << "closing returns to the editor";
    SalesItemDetailsViewController::stockScreenHook() = nullptr;
}

// The disc-limit button lists the policies that cover the line; a choice goes to the working copy only,
// and a policy that does not cover the line is refused with the copy left as it was.
TEST_F(SalesLinesTest, DiscLimitButtonPutsTheWorkingCopyUnderAPolicy)
{
    db->exec("UPDATE item SET itemtype = 'T1' WHERE code = 'HON'");
    db->exec("INSERT INTO disc_limit (code, descr, pcnt) VALUES ('L10', 'Up to 10%', 10), ('L20', 'Up to 20%', 20)");
    db->exec("INSERT INTO disc_limit_policy_data (id, disc_limit, itemtype) VALUES (1, 'L10', 'T1'), (2, 'L20', 'T1'), "
             "(3, 'L20', 'OTHER')");
    DiscLimit::uncacheClassModelDictionary();
    openLines();
    auto pt = addLine(QStringLiteral("HON"));
    auto* editor = openEditor(0);
    auto* discount = editor->cellForCode(QStringLiteral("disc_perc"));
    ASSERT_NE(discount, nullptr);
    EXPECT_TRUE(discount->discLimitButton()->isVisibleTo(editor));
    discount->didDiscLimitButtonTapped(discount->discLimitButton());
    settle();
    auto* picker = topScreen<DiscLimitViewController>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isForPt());
    EXPECT_EQ(picker->rowCodes(), QStringList({"1", "2"})) << "only the policies over the line's item type";

    picker->didSelectDiscLimitCode(QStringLiteral("2"));
    settle();
    EXPECT_EQ(editor->tempPtModel()->disc_limit_policy_data_id(), std::optional<qint64>(2));
    EXPECT_FALSE(pt->disc_limit_policy_data_id()) << "the line itself waits for Update";
    EXPECT_FALSE(topScreen<DiscLimitViewController>());

    for (const QString& refused : {QStringLiteral("3"), QStringLiteral("99"), QStringLiteral("1 OR 1=1")}) {
        editor->transactionViewControllerDidButtonTappedWithUserInfo(
            nullptr, nullptr, {{QStringLiteral("disc_limit_policy_data_id"), refused}});
        settle();
        EXPECT_EQ(editor->tempPtModel()->disc_limit_policy_data_id(), std::optional<qint64>(2)) << refused.toStdString();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_FALSE(alerts.isEmpty()) << refused.toStdString();
        EXPECT_EQ(alerts.last().titleKey, QStringLiteral("alertMessageTransactionDiscLimitError"));
        EXPECT_EQ(alerts.last().message, Language::translate(QStringLiteral("alertMessageDiscLimitPolicyNotForLine")));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        settle();
    }
    editor->didDoneButtonTapped(nullptr);
    settle();
    EXPECT_EQ(pt->disc_limit_policy_data_id(), std::optional<qint64>(2));
}

// The notes box is a finger high when empty and grows a line for every line typed, never scrolling inside.
TEST_F(SalesLinesTest, NotesBoxGrowsAsOneTypes)
{
    openLines();
    addLine(QStringLiteral("HON"));
    auto* editor = openEditor(0);
    auto* notes = editor->cellForCode(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    QPlainTextEdit* box = notes->notesTextView();
    const int empty = box->height();
    EXPECT_GE(empty, XLNMinimumTouchSize);
    box->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    settle();
    const int four = box->height();
    EXPECT_GT(four, empty);
    box->setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight"));
    settle();
    EXPECT_EQ(box->height() - four, 4 * box->fontMetrics().lineSpacing()) << "a line more for every line typed";
    box->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    settle();
    EXPECT_EQ(box->height(), four);
    EXPECT_EQ(editor->tempPtModel()->notes(), QStringLiteral("one\ntwo\nthree\nfour"));
    // A long paragraph wraps at the box's width and the box follows.
    box->setPlainText(QString(400, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")));
    settle();
    EXPECT_GT(box->height(), four);
    EXPECT_FALSE(box->verticalScrollBar()->isVisible()) << "it grows instead of scrolling";
    box->clear();
    settle();
    EXPECT_EQ(box->height(), empty);
}

} // namespace
