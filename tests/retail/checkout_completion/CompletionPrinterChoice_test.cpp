// The printer choice of a finished sale as the cashier meets it: the completion screen open over the sale
// screen as a full-window sheet, the choice tapped through the window.

#include "CompletionFixture.h"
#include "support/Taps.h"

#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QTest>

namespace {

using ChoiceStatus = PrintTranFormObject::Status;

class CompletionPrinterChoiceTest : public CompletionTest {
protected:
    // Two printers print the receipt form, so the first print has to ask which: "Counter" prints, "Back"
    // refuses every connection.
    void SetUp() override
    {
        CompletionTest::SetUp();
        ASSERT_TRUE(counter.start());
        ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(
            {QVariantMap{{"URLString", counter.url()}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"},
                         {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79"}}},
             QVariantMap{{"URLString", "ipp://127.0.0.1:9/ipp/print"}, {"printerName", "Back"},
                         {"displayName", "(AIR) Back"}, {"origin", 0}, {"active", true},
                         {"printForms", QVariantList{"RCP79"}}}}));
    }

    static ModelDataPickerTableViewController* printerChoice()
    {
        for (TopContainerViewController* sheet : Taps::visibleSheets())
            if (auto* picker = dynamic_cast<ModelDataPickerTableViewController*>(sheet->containerXLNViewController()))
                return picker;
        return nullptr;
    }
    PrintTranFormObject* receipt() const { return screen->printTranForm()->receiptPrintFormObject(); }

    LoopbackIppPrinter counter;
};

} // namespace

// The choice comes up over the completion screen, where a finger reaches it; a printer that fails is not
// kept: the next "Print" asks again, and the printer chosen then prints.
TEST_F(CompletionPrinterChoiceTest, TheChoiceIsOnTopAndAFailedPrinterIsAskedAgain)
{
    presentOverWindow(finishedSale());
    Taps::settle();
    ASSERT_NE(printerChoice(), nullptr) << "two printers fit: the cashier is asked";
    ASSERT_TRUE(Taps::tapText(QStringLiteral("(AIR) Back"))) << "the choice lies over the completion screen";
    QTRY_COMPARE(receipt()->printingStatus(), qint64(ChoiceStatus::Failed));
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitlePrintError"));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonOK")));
    EXPECT_EQ(printerChoice(), nullptr);

    ASSERT_TRUE(Taps::tap(screen->printReceiptButton()));
    Taps::settle();
    ASSERT_NE(printerChoice(), nullptr) << "after a failed printer the Print button asks again";
    ASSERT_TRUE(Taps::tapText(QStringLiteral("(AIR) Counter")));
    QTRY_COMPARE(receipt()->printingStatus(), qint64(ChoiceStatus::Printed));
    EXPECT_EQ(counter.spooledFiles().size(), 1);
    EXPECT_EQ(screen->printReceiptButton()->translationKey(), QStringLiteral("labelPrinted"));
}

// The screen closing under an open choice (its jobs go with it) takes the choice along: no list is left
// behind that takes a tap and prints nothing.
TEST_F(CompletionPrinterChoiceTest, TheChoiceGoesWithTheScreenThatPrinted)
{
    presentOverWindow(finishedSale());
    Taps::settle();
    ASSERT_NE(printerChoice(), nullptr);
    screen->topContainerViewController()->dismissWithReturnedObject();
    Taps::settle();
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(printerChoice(), nullptr);
    EXPECT_TRUE(Taps::visibleSheets().isEmpty());
}
