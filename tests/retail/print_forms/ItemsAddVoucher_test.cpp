/*
 * Checks how a code typed for a voucher is validated and stored, first through the static
 * saveVoucherCode and then through the form that calls for it on Done. Two rows are seeded in
 * voucher_tran: map 7 without a code, which the tests edit, and map 8, which already holds
 * TAKEN-1. Outcomes are read from the error key, the record in memory and the table itself, so a
 * refusal that still changed one of them would show. The last test presents the form with its
 * error line and looks for clipped texts.
 */
#include "PrintFormsFixture.h"
#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include "ui/TopContainerViewController.h"

#include "db/DatabaseConnection.h"
#include "records/VoucherTran.h"
#include "retail/print/ui/ItemsAddVoucherViewController.h"

namespace {

class RecordingVoucherDelegate : public ItemsAddVoucherVCDelegate {
public:
    void itemsAddVoucherVCDidRefreshValueForVoucherTran(ItemsAddVoucherViewController*,
                                                       const std::shared_ptr<VoucherTran>& voucher) override
    {
        // Keeps the shared pointers in call order, so a test can see both how often the form
        // reported and which record it handed over.
        refreshed << voucher;
    }
    QList<std::shared_ptr<VoucherTran>> refreshed;
};

} // namespace

class ItemsAddVoucherTest : public PrintFormsTest {
protected:
    void SetUp() override
    {
        PrintFormsTest::SetUp();
        // Rows are found by map, pda and line together. The NULL code2 of map 7 is the starting
        // point for the edits, while map 8 exists to make TAKEN-1 a duplicate.
        db.exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, value, sign, printed) VALUES "
                "(7, 'PDA1', 1, NULL, 1, 5.0, 1, 0), (8, 'PDA1', 1, 'TAKEN-1', 1, 5.0, 1, 0)");
    }
    std::shared_ptr<VoucherTran> uncoded()
    {
        return VoucherTran::loadWithKey(QVariantList{7, QStringLiteral("PDA1"), 1});
    }
    QString storedCode()
    {
        // Reads the table instead of the record, so a code changed just in memory is not mistaken
        // for a saved one. A NULL code comes back as an empty text, while a missing row gives "<no
        // row>" and cannot pass for an uncoded voucher.
        const auto rows = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT COALESCE(code2, '') AS code FROM voucher_tran WHERE map = 7"));
        return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().value(QStringLiteral("code")).toString();
    }
};

TEST_F(ItemsAddVoucherTest, ACodeIsTrimmedCheckedAndSavedOrNothingChanges)
{
    struct Case {
        const char* what;
        QString typed;
        QString errorKey; // empty: saved
        QString stored;
    };
    // The cases share one voucher and run in order: the last one types the code that the case
    // before it saved. The SQL-like text is exactly 30 characters long, the length accepted for
    // the B's, so it is refused for its characters and not its length. The trimmed case types 2 +
    // 30 + 1 = 33 characters and is saved, so blanks must go before the length is checked.
    const Case cases[] = {
        {"empty", QString(), QStringLiteral("alertMessageVoucherCodeInvalid"), QString()},
        {"blanks only", QStringLiteral("   "), QStringLiteral("alertMessageVoucherCodeInvalid"), QString()},
        {"31 characters", QString(31, u'A'), QStringLiteral("alertMessageVoucherCodeInvalid"), QString()},
        {"200 characters", QString(200, u'A'), QStringLiteral("alertMessageVoucherCodeInvalid"), QString()},
        {"Greek", QStringLiteral("ΚΟΥΠΟΝΙ1"), QStringLiteral("alertMessageVoucherCodeInvalid"), QString()},
        {"emoji", QStringLiteral("V\U0001F381"), QStringLiteral("alertMessageVoucherCodeInvalid"), QString()},
        {"SQL-like", QStringLiteral("A'; DROP TABLE voucher_tran;--"), QStringLiteral("alertMessageVoucherCodeInvalid"),
         QString()},
        {"another voucher's code", QStringLiteral("TAKEN-1"), QStringLiteral("alertMessageVoucherCodeInUse"), QString()},
        {"30 characters, trimmed", QStringLiteral("  ") + QString(30, u'B') + QStringLiteral(" "), QString(),
         QString(30, u'B')},
        {"its own code again", QString(30, u'B'), QString(), QString(30, u'B')},
    };
    const auto voucher = uncoded();
    ASSERT_TRUE(voucher);
    for (const Case& c : cases) {
        // Taken before the call, because a refused code must leave the record in memory as it was
        // and not just the row.
        const QString before = voucher->code2();
        Error error;
        const bool saved = ItemsAddVoucherViewController::saveVoucherCode(voucher, c.typed, &error);
        EXPECT_EQ(saved, c.errorKey.isEmpty()) << c.what;
        EXPECT_EQ(error.messageTranslationKey(), c.errorKey) << c.what;
        EXPECT_EQ(storedCode(), c.stored) << c.what;
        if (!saved) {
            EXPECT_EQ(voucher->code2(), before) << c.what << ": the record in memory is unchanged too";
        }
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM voucher_tran"), 2) << "nothing dropped, nothing added";
}

TEST_F(ItemsAddVoucherTest, TheFormSavesThenTellsItsDelegateAndShowsWhyOtherwise)
{
    GuiTestApplication::ensure();
    // Declared before the controller, which holds a plain pointer to it, and still alive when the
    // controller is deleted at the end.
    RecordingVoucherDelegate delegate;
    auto* vc = new ItemsAddVoucherViewController;
    vc->setDelegate(&delegate);
    vc->setVoucherTran(uncoded());
    vc->loadViewIfNeeded();
    vc->codeTextField()->setText(QStringLiteral("TAKEN-1"));
    vc->didDoneButtonTapped(nullptr);
    EXPECT_TRUE(delegate.refreshed.isEmpty());
    // The form is never put on screen here, so isVisible would be false in either case; isHidden
    // tells whether the label itself was hidden.
    EXPECT_FALSE(vc->errorLabel()->isHidden());
    EXPECT_FALSE(vc->errorLabel()->text().isEmpty());
    vc->codeTextField()->setText(QStringLiteral(" NEW-7 "));
    vc->didDoneButtonTapped(nullptr);
    ASSERT_EQ(delegate.refreshed.size(), 1);
    // The delegate must find the trimmed code already in the record: " NEW-7 " was typed and
    // "NEW-7" is expected, both here and in the table.
    EXPECT_EQ(delegate.refreshed.first()->code2(), QStringLiteral("NEW-7"));
    EXPECT_EQ(storedCode(), QStringLiteral("NEW-7"));
    delete vc;
}

TEST_F(ItemsAddVoucherTest, FitsInEveryLanguageAndSize)
{
    auto window = std::make_unique<QWidget>();
    window->resize(1024, 768);
    window->show();
    TopContainerViewController::setMainWindow(window.get());
    // The first lambda builds the screen to be measured and the second takes it down again.
    // TAKEN-1 is refused each time, so voucher 7 stays uncoded for the next build.
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("voucherCode"),
        [&]() -> QWidget* {
            auto* vc = new ItemsAddVoucherViewController;
            vc->setVoucherTran(uncoded());
            // As the selection screen presents it: 400 x 300 with the navigation bar.
            auto* container = TopContainerViewController::
                presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
                    vc, false, window.get(), true, QSize(400, 300),
                    QMargins(TopContainerViewController::FreeInset, TopContainerViewController::FreeInset,
                             TopContainerViewController::FreeInset, 350));
            vc->codeTextField()->setText(QStringLiteral("TAKEN-1"));
            vc->didDoneButtonTapped(nullptr); // the error line shows too
            GuiTestApplication::processEvents();
            return container;
        },
        [] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // The window is freed when the test returns, so the static pointer to it is cleared first.
    TopContainerViewController::setMainWindow(nullptr);
}
