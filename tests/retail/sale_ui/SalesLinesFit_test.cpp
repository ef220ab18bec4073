#include "SalesLinesFixture.h"

#include "support/FitCheck.h"

#include "records/Pt.h"
#include "transaction/TransactionsObject.h"

// The lines (a T-shirt, honey with its batch, a book, a discounted return) and the open line editor: every
// text readable whole in both languages at both sizes.
TEST_F(SalesLinesTest, LinesAndEditorFitInBothLanguagesAtBothSizes)
{
    openLines();
    addLine(QStringLiteral("TS"));
    auto honey = addLine(QStringLiteral("HON"), 2);
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(honey, QStringLiteral("H1"), QStringLiteral("batch_number")));
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(honey, 10.0, QStringLiteral("disc_perc")));
    addLine(QStringLiteral("BOOK"));
    auto ret = addLine(QStringLiteral("1002"), -1);
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(ret, QStringLiteral("S7"), QStringLiteral("salesman")));
    settle();

    const QStringList lineProblems = FitCheck::clippedTextsInEveryLanguageAndSize(
        screen.get(), QStringLiteral("sale_lines"), [&]() -> QWidget* { return nullptr; });
    EXPECT_TRUE(lineProblems.isEmpty()) << lineProblems.join(QStringLiteral("\n")).toStdString();

    QStringList smallOnes;
    const QStringList editorProblems = FitCheck::clippedTextsInEveryLanguageAndSize(
        screen.get(), QStringLiteral("sale_line_editor"),
        [&]() -> QWidget* {
            auto* editor = openEditor(1);
            if (editor) {
                // No caption drawn smaller than the smallest size (the stock's source under its button).
                for (const QString& small : FitCheck::smallTexts(editor))
                    smallOnes << small;
            }
            return editor ? editor->topContainerViewController() : nullptr;
        },
        [&] {
            if (auto* editor = lines->salesItemDetailsVC())
                editor->closeVC();
            settle();
        });
    EXPECT_TRUE(editorProblems.isEmpty()) << editorProblems.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(smallOnes.isEmpty()) << smallOnes.join(QStringLiteral("\n")).toStdString();
}
