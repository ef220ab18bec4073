#include "SalesLinesFixture.h"
#include "support/ShownName.h"

#include "core/GlobalFormatters.h"
#include "core/NotificationCenter.h"
#include "records/Pt.h"
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"
#include "transaction/TransactionsObject.h"
#include "ui/controls/NumPadViewController.h"

// A return line keeps its own background when it becomes the last touched line; a sale line takes the
// selection colour. Only the highlight shows the selection of a return line.
TEST_F(SalesLinesTest, ReturnLineKeepsItsBackgroundWhenSelected)
{
    openLines();
    addLine(QStringLiteral("1001"), -2);
    addLine(QStringLiteral("1002"), 1);
    auto* ret = rowAt(0);
    auto* sale = rowAt(1);
    EXPECT_EQ(ret->backgroundColorName(), QStringLiteral("salesViewCellReturnBackgrounColor"));
    lines->applyFocusToTransactionCell(ret);
    EXPECT_EQ(ret->backgroundColorName(), QStringLiteral("salesViewCellReturnBackgrounColor"));
    EXPECT_TRUE(ret->selectedView()->isVisibleTo(ret));
    lines->applyFocusToTransactionCell(sale);
    EXPECT_EQ(sale->backgroundColorName(), QStringLiteral("defaultListCellSelectedBackgroundColor"));
    EXPECT_FALSE(ret->selectedView()->isVisibleTo(ret));
    EXPECT_EQ(ret->backgroundColorName(), QStringLiteral("salesViewCellReturnBackgrounColor"));
}

// Amounts, discount texts, variant details and the batch's expiry of a row.
TEST_F(SalesLinesTest, RowShowsDiscountsVariantsAndBatchExpiry)
{
    openLines();
    auto pt = addLine(QStringLiteral("1002"), 2);
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(pt, 5.0, QStringLiteral("disc_value")));
    settle();
    auto* row = rowAt(0);
    EXPECT_FALSE(row->discPercentLabel()->isVisibleTo(row));
    EXPECT_EQ(row->itemDiscountLabel()->text(),
              QStringLiteral("(- ") + GlobalFormatters::currencyFormatter().stringFromNumber(5.0) + QLatin1Char(')'));
    EXPECT_FALSE(row->itemDetailsView()->isVisibleTo(row));
    EXPECT_FALSE(row->itemBatchView()->isVisibleTo(row));

    addLine(QStringLiteral("TS"));
    auto* shirt = rowAt(1);
    EXPECT_TRUE(shirt->itemDetailsView()->isVisibleTo(shirt));
    EXPECT_EQ(shirt->colorLabel()->text(), QStringLiteral("Blue"));
    // No size description: the code stands in.
    EXPECT_EQ(shirt->sizeLabel()->text(), QStringLiteral("M"));

    auto honey = addLine(QStringLiteral("HON"));
    ASSERT_TRUE(tran()->refreshTransactionModelWithValueForColumn(honey, QStringLiteral("H1"), QStringLiteral("batch_number")));
    settle();
    auto* batch = rowAt(2);
    EXPECT_TRUE(batch->itemBatchView()->isVisibleTo(batch));
    EXPECT_EQ(batch->itemBatchExpiredDateLabel()->text(), QStringLiteral("01/03/2027"));
}

// The first decisive error sets the mark: a warning before a blocking error shows the warning.
TEST_F(SalesLinesTest, ValidationMarkTakesTheFirstDecisiveError)
{
    openLines();
    auto pt = addLine(QStringLiteral("1001"));
    EXPECT_EQ(rowAt(0)->alertState(), -1);
    // Price 0 warns; a line without VAT is refused, and comes after the price in the checks.
    pt->setVat(std::nullopt);
    pt->setPrice(0.0);
    rowAt(0)->updateUI();
    EXPECT_EQ(rowAt(0)->alertState(), 4);
    pt->setQty(0.0);
    rowAt(0)->updateUI();
    EXPECT_EQ(rowAt(0)->alertState(), 0);
}

TEST_F(SalesLinesTest, DiscLimitMarkStates)
{
    openLines();
    auto pt = addLine(QStringLiteral("1001"));
    std::optional<qint64> selected;
    QString active;
    SalesLineDiscLimit::selectedPolicyDataId() = [&](const std::shared_ptr<Pt>&) { return selected; };
    SalesLineDiscLimit::activePolicyDataIds() = [&](const std::shared_ptr<Pt>&) { return active; };
    struct Case {
        std::optional<qint64> lineId;
        std::optional<qint64> selected;
        QString active;
        int state;
    };
    const QList<Case> cases = {
        {7, 7, QString(), 0}, {7, 8, QString(), 4}, {7, std::nullopt, QStringLiteral("7"), 4},
        {std::nullopt, std::nullopt, QStringLiteral("7,8"), 2}, {std::nullopt, std::nullopt, QString(), -1}};
    for (const Case& c : cases) {
        pt->setDisc_limit_policy_data_id(c.lineId);
        selected = c.selected;
        active = c.active;
        rowAt(0)->updateUI();
        EXPECT_EQ(rowAt(0)->discLimitState(), c.state) << c.state;
        EXPECT_EQ(rowAt(0)->discLimitImageView()->isVisibleTo(rowAt(0)), c.state >= 0);
    }
}

// A "qty" policy that locks the column shows the quantity plain and ignores taps on it.
TEST_F(SalesLinesTest, LockedQuantityIgnoresTheQuantityButton)
{
    db->exec("INSERT INTO document_view_policy (doccode, column_name, no_edit) VALUES ('ALP', 'qty', 1)");
    openLines();
    addLine(QStringLiteral("1001"));
    auto* row = rowAt(0);
    EXPECT_EQ(row->quantityLayerTheme(), int(SalesTableViewCell::QuantityLockedLayer));
    EXPECT_TRUE(row->quantityChangeButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    row->didQuantityChangeButtonTapped(row->quantityChangeButton());
    settle();
    EXPECT_EQ(lines->lastNumPad(), nullptr);
}

// The scenario's bounds reach the pad: maximum 10, no minimum (0 is no bound). One tap opens one pad,
// and its Done writes the quantity through the document.
TEST_F(SalesLinesTest, QuantityPadTakesTheScenarioBoundsAndOpensOnce)
{
    db->exec("INSERT INTO tran_scenario_per_doc (doccode, tbname, column_name, is_visible, min_value, max_value) "
             "VALUES ('ALP', 'pt', 'qty', 1, 0, 10)");
    openLines();
    auto pt = addLine(QStringLiteral("1001"));
    auto* row = rowAt(0);
    EXPECT_EQ(row->quantityLayerTheme(), int(SalesTableViewCell::QuantityEditableLayer));
    row->didQuantityChangeButtonTapped(row->quantityChangeButton());
    settle();
    NumPadViewController* pad = lines->lastNumPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->isAddingValue());
    EXPECT_EQ(pad->maxValue(), std::optional<double>(10.0));
    EXPECT_FALSE(pad->minValue().has_value());
    row->didQuantityChangeButtonTapped(row->quantityChangeButton());
    settle();
    EXPECT_EQ(lines->lastNumPad(), pad);
    // 11 is refused on the pad and nothing reaches the line.
    pad->didClearTapped();
    pad->didDigitTapped(1);
    pad->didDigitTapped(1);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    settle();
    EXPECT_FALSE(pad->errorText().isEmpty());
    EXPECT_EQ(pt->qty(), std::optional<double>(1.0));
    pad->didClearTapped();
    pad->didDigitTapped(3);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    settle();
    EXPECT_EQ(pt->qty(), std::optional<double>(3.0));
    EXPECT_EQ(count("SELECT qty FROM pt_temp WHERE item = '1001'"), 3);
    // The quantity column of a row opens the pad in adding mode.
    lines->selectValueForPtModelAndColumnFromTransactionCellWithIndexPath(pt, QStringLiteral("qty"), rowAt(0), 0);
    settle();
    ASSERT_NE(lines->lastNumPad(), nullptr);
    EXPECT_TRUE(lines->lastNumPad()->isAddingValue());
}

// A salesman chosen while the list is on screen reloads the rows at the next appearance, not at once.
TEST_F(SalesLinesTest, SalesmanChangeReloadsRowsAtNextAppearance)
{
    openLines();
    addLine(QStringLiteral("1001"));
    ASSERT_NE(rowAt(0), nullptr);
    const QString shown = rowAt(0)->salesmanLabel()->text();
    // The line's salesman as the attendance change left it, told to the list by the notification only.
    tran()->ptModelsArray().first()->setColumnValue(QStringLiteral("salesman"), QStringLiteral("S7"));
    NotificationCenter::defaultCenter().postNotificationName(GlobalsRetail::UpdateAttendanceSalesmanNotif);
    settle();
    EXPECT_TRUE(lines->shouldRefreshTransactionsTableView());
    EXPECT_EQ(rowAt(0)->salesmanLabel()->text(), shown) << "not under the cashier's hands";
    lines->hide();
    lines->show();
    settle();
    EXPECT_FALSE(lines->shouldRefreshTransactionsTableView());
    ASSERT_NE(rowAt(0), nullptr);
    // Shown on two lines, broken at the space.
    EXPECT_EQ(rowAt(0)->salesmanLabel()->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
              QStringLiteral("Eleni Salesperson"));
}

// An invoice made from an order under a rule that carries the quantities (transfer_qty 2) keeps them: the
// row shows the quantity plain and the editor's quantity row takes no pad.
TEST_F(SalesLinesTest, QuantitiesCarriedFromAnOrderAreLocked)
{
    db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to, transfer_qty) "
             "VALUES ('', 0, 'PAR', 'TPY', 2)");
    openLines();
    screen->applyDocCode(QStringLiteral("PAR"));
    settle();
    addLine(QStringLiteral("1001"), 2);
    const auto order = tran();
    Error error;
    ASSERT_TRUE(order->finalizeTransactionWithError(&error)) << error.errorMessage().toStdString();
    settle();
    screen->transformTransactionObjectToDoccode(order, QStringLiteral("TPY"));
    settle();
    ASSERT_NE(tran(), order);
    ASSERT_EQ(lines->numberOfRows(), 1);
    EXPECT_EQ(rowAt(0)->quantityLayerTheme(), int(SalesTableViewCell::QuantityLockedLayer));
    auto* editor = openEditor(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->detailsArray().first()->isProtected(), std::optional<int>(1));
    EXPECT_EQ(editor->presentNumPadViewControllerForCell(editor->cellForCode(QStringLiteral("qty"))), nullptr);
    // A closed editor is let go: the next tap on a row opens a new one.
    editor->closeVC();
    settle();
    EXPECT_EQ(lines->salesItemDetailsVC(), nullptr);
}

// A long description wraps to two lines at words, every line within the row's room, and reads from its
// start: a text longer than two lines gives way to "…" at its end, never inside.
TEST_F(SalesLinesTest, ALongDescriptionWrapsToTwoLinesAndGivesWayOnlyAtItsEnd)
{
    db->exec("UPDATE item SET descr = 'Ελαιόλαδο παρθένο εξαιρετικό Κρήτης ψυχρής έκθλιψης - 1 kg' WHERE code = '1001'");
    db->exec("UPDATE item SET descr = 'Ελαιόλαδο παρθένο εξαιρετικό Κρήτης ψυχρής έκθλιψης - 2 lt' WHERE code = '1002'");
    db->exec("UPDATE item SET descr = '" + QString("Πολύ μακριά περιγραφή ").repeated(12) + "' WHERE code = 'HON'");
    openLines();
    addLine(QStringLiteral("1001"));
    addLine(QStringLiteral("1002"));
    addLine(QStringLiteral("HON"));
    for (const QSize& size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            auto* label = rowAt(i)->findChild<XLNLabel*>(QStringLiteral("descrLabel"));
            ASSERT_TRUE(label);
            const QStringList parts = label->text().split('\n');
            EXPECT_LE(parts.size(), 2);
            EXPECT_GE(label->height(), parts.size() * label->fontMetrics().lineSpacing()) << "no line is cut below";
            for (const QString& line : parts)
                EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
            shown << label->text();
        }
        const QStringList names{rowAt(0)->findChild<XLNLabel*>(QStringLiteral("descrLabel"))->toolTip(),
                                rowAt(1)->findChild<XLNLabel*>(QStringLiteral("descrLabel"))->toolTip(),
                                rowAt(2)->findChild<XLNLabel*>(QStringLiteral("descrLabel"))->toolTip()};
        for (int i = 0; i < 3; ++i)
            expectReadsFromItsStart(shown.at(i), names.at(i));
        EXPECT_TRUE(shown.at(2).endsWith(QStringLiteral("…"))) << shown.at(2).toStdString();
    }
    window->resize(1024, 768);
}
