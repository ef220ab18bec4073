#include "SalesLinesFixture.h"

#include "support/FitCheck.h"

#include "records/AttendanceSalesman.h"
#include "records/Pt.h"
#include "retail/sale/ui/lines/SalesmanSelectionView.h"
#include "ui/controls/ModelDataPickerObject.h"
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
        screen.get(), QStringLiteral("sale_lines"), [&]() -> QWidget* { return screen.get(); });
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

// The salesman chip shows a chosen salesman's whole name in both languages at both sizes.
TEST_F(SalesLinesTest, TheSalesmanChipShowsTheWholeName)
{
    openLines();
    db->exec("UPDATE iuser SET descr = 'Nikos Georgiou' WHERE code = 'S7'");
    PersistentRecord::uncacheAllModels();
    auto* chip = screen->findChild<SalesmanSelectionView*>(QStringLiteral("salesmanSelectionView"));
    ASSERT_NE(chip, nullptr);
    auto attendance = AttendanceSalesman::initWithDefaultValues();
    attendance->setIuser(QStringLiteral("S7"));
    chip->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, ModelDataPickerObject::initWithRecord(attendance));
    settle();
    EXPECT_EQ(chip->selectedCashierNameLabel()->text(), QStringLiteral("Nikos Georgiou"));
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        screen.get(), QStringLiteral("sale_salesman_chip"), [&]() -> QWidget* { return chip; }, {},
        [](QWidget* root) {
            QStringList found = FitCheck::notWholeOnScreen(root);
            if (!root->parentWidget()->rect().contains(root->geometry()))
                found << QStringLiteral("the chip is cut by the bar it stands in");
            return found;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}

// A line's salesman reads whole where the row has room (1920 px): a name is cut ("Eleni Salesper…") only on
// a row too narrow for it.
TEST_F(SalesLinesTest, ALinesSalesmanReadsWholeWhereTheRowHasRoom)
{
    openLines();
    auto line = addLine(QStringLiteral("1002"));
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(line, QStringLiteral("S7"), QStringLiteral("salesman")));
    settle();
    screen->resize(1920, 1080);
    settle();
    settle();
    SalesTableViewCell* row = rowAt(0);
    ASSERT_NE(row, nullptr);
    XLNLabel* name = row->salesmanLabel();
    ASSERT_FALSE(name->text().isEmpty());
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width())
        << name->text().toStdString() << " in " << name->width() << " px";
    screen->resize(1024, 768);
    settle();
}

// A line's salesman reads whole at both sizes in both languages: the name takes the room the row leaves and
// breaks onto a second line at a word ("Nikos G…" and "Διευθυντής κατασ…" were cut with room beside them).
TEST_F(SalesLinesTest, ALinesSalesmanReadsWholeAtBothSizes)
{
    db->exec("UPDATE iuser SET descr = 'Nikos Georgiou' WHERE code = 'S7'");
    db->exec("INSERT INTO iuser (code, descr, type, salesman) VALUES ('M1', 'Διευθυντής καταστήματος', 3, 1)");
    PersistentRecord::uncacheAllModels();
    openLines();
    const QStringList names = {QStringLiteral("Nikos Georgiou"), QStringLiteral("Διευθυντής καταστήματος")};
    for (const char* code : {"S7", "M1"}) {
        auto line = addLine(QStringLiteral("1002"));
        ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(line, QString::fromLatin1(code),
                                                                      QStringLiteral("salesman")));
    }
    settle();
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        screen.get(), QStringLiteral("sale_lines_salesmen"), [&]() -> QWidget* { return screen.get(); }, {},
        [&](QWidget* root) {
            QStringList found = FitCheck::notWholeOnScreen(root);
            for (int row = 0; row < names.size(); ++row) {
                SalesTableViewCell* cell = rowAt(row);
                if (!cell) {
                    found << QStringLiteral("row %1 is missing").arg(row);
                    continue;
                }
                // The label draws what does not fit its width with "…": every line it shows must fit.
                XLNLabel* label = cell->salesmanLabel();
                const QStringList shownLines = label->text().split(QLatin1Char('\n'));
                int widest = 0;
                for (const QString& line : shownLines)
                    widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
                if (shownLines.join(QLatin1Char(' ')) != names.at(row) || shownLines.size() > 2
                    || widest > label->contentsRect().width())
                    found << QStringLiteral("\"%1\" shows \"%2\" (%3 px) in %4 px")
                                 .arg(names.at(row), shownLines.join(QLatin1Char('|')))
                                 .arg(widest)
                                 .arg(label->contentsRect().width());
            }
            return found;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}
