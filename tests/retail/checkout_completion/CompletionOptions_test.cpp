#include "CompletionFixture.h"

#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "ui/AlertControllerMethods.h"

#include <QTest>

namespace {

class CellListener : public SalesCompletionCellProtocol {
public:
    void salesCompletionTableViewCellDidButtonTappedForType(SalesCompletionTableViewCell*, QObject*, int type) override
    {
        types << type;
    }
    QList<int> types;
};

} // namespace

// A row as the screen builds it, shown by its cell: title, "(count)", the button's title and colour, and
// the button telling the row's code id.
TEST_F(CompletionTest, OptionRowShowsItsCountAndItsButtonTellsItsType)
{
    const struct {
        int codeId;
        const char* key;
        int items;
        const char* color;
        const char* shown;
    } rows[] = {
        {SalesCompletionViewController::ChangeCardsOption, "labelChangeCards", 3,
         "salesCompletionChangeCardButtonBackgroundColor", "(3)"},
        {SalesCompletionViewController::VouchersOption, "labelVouchers", 0,
         "salesCompletionViewVouchersButtonBackgroundColor", "(0)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        const auto row = SalesCompletionViewController::
            setOptionCellDetailsWithCodeIdTranslationKeyImageNameImageBundleNumberOfItemsAndButtonDetails(
                r.codeId, QString::fromLatin1(r.key), QStringLiteral("printCard"), 91, r.items,
                {QStringLiteral("buttonView"), QString::fromLatin1(r.color)});
        EXPECT_EQ(row->codeid(), r.codeId);
        EXPECT_EQ(row->getBubbleNumber(), r.items);
        EXPECT_EQ(row->object().toMap().value("backgroundColor").toString(), QString::fromLatin1(r.color));
        auto* cell = newFromXib<SalesCompletionTableViewCell>();
        CellListener listener;
        cell->setSalesCompletionCellDelegate(&listener);
        cell->setPickerObject(row);
        EXPECT_EQ(cell->optionTitleLabel()->translationKey(), QString::fromLatin1(r.key));
        EXPECT_EQ(cell->optionDataLabel()->text(), QString::fromLatin1(r.shown));
        EXPECT_EQ(cell->actionButton()->translationKey(), QStringLiteral("buttonView"));
        EXPECT_EQ(cell->height(), SalesCompletionViewController::tableViewHeightForRow());
        QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
        EXPECT_EQ(listener.types, QList<int>{r.codeId});
        delete cell;
    }
    // A cell without a row shows nothing and tells nothing.
    auto* empty = newFromXib<SalesCompletionTableViewCell>();
    CellListener listener;
    empty->setSalesCompletionCellDelegate(&listener);
    empty->setPickerObject(nullptr);
    empty->didActionButtonTapped(empty->actionButton());
    EXPECT_TRUE(empty->optionDataLabel()->text().isEmpty());
    EXPECT_TRUE(listener.types.isEmpty());
    delete empty;
}

// A row's button opens the item selection of its own job: type 1 the change cards, any other the vouchers.
TEST_F(CompletionTest, RowButtonOpensTheItemSelectionOfItsJob)
{
    setReceiptMode("INV", 0);
    show(finishedSale());
    PrintTranFormMethods* jobs = screen->printTranForm();
    for (const int type : {1, 2, 7}) {
        SCOPED_TRACE(type);
        selectionsOpened.clear();
        screen->salesCompletionTableViewCellDidButtonTappedForType(nullptr, nullptr, type);
        ASSERT_EQ(selectionsOpened.size(), 1);
        EXPECT_EQ(selectionsOpened.first(),
                  type == 1 ? jobs->changeCardPrintFormObject() : jobs->voucherPrintFormObject());
    }
}

// An e-invoiced receipt goes to the provider first; nothing prints before its answer, and the receipt then
// follows its mode whatever the answer was.
TEST_F(CompletionTest, EInvoicedReceiptPrintsOnlyAfterTheAuthenticationAnswer)
{
    setReceiptMode("RCP", 2);
    LoopbackIppPrinter printer;
    usePrinter(printer);
    auto sale = finishedSale("RCP");
    show(sale);
    PrintTranFormObject* receipt = screen->printTranForm()->receiptPrintFormObject();
    ASSERT_TRUE(receipt->isAuthenticating());
    EXPECT_EQ(receipt->printingStatus(), PrintTranFormObject::Idle);
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    // The provider cannot be reached: the job asks to retry; declining lets the receipt step run.
    QTRY_VERIFY_WITH_TIMEOUT(!AlertControllerMethods::visibleAlerts().isEmpty(), 30000);
    EXPECT_EQ(receipt->printingStatus(), PrintTranFormObject::Idle);
    EXPECT_TRUE(printer.spooledFiles().isEmpty());
    const int answer = AlertControllerMethods::visibleAlerts().last().kind == AlertControllerMethods::KindQuestion
                           ? AlertControllerMethods::ActionNo
                           : AlertControllerMethods::ActionOK;
    ASSERT_TRUE(answerTopAlert(answer));
    QTRY_VERIFY(screen->doneButton()->isEnabled());
    EXPECT_EQ(receipt->printingStatus(), PrintTranFormObject::Printed);
    EXPECT_EQ(printer.spooledFiles().size(), 1);
}
