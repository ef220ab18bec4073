// A sale finished on a full disk: the payment page's Complete says the storage is full and stores nothing of
// the sale; once there is room again the same Complete finishes it, with its lines and its payment whole.

#include "WalkFixture.h"

#include "support/SmallDisk.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/TopContainerViewController.h"

#include <QDir>
#include <QTest>

namespace {

const QString kFullDiskBarcode = QStringLiteral("5201234000018");

// Runs the application with its data folder on a small mounted disk that the test can fill and
// empty again. Without the right to mount one, the test is skipped, not failed.
class FullDiskWalk : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        disk = std::make_unique<SmallDisk>(512LL * 1024 * 1024);
        if (!disk->isMounted())
            GTEST_SKIP() << "no right to mount a small file system here";
        // Set before the test body calls start(), so that the application opens its database on
        // the small disk.
        qputenv("TAMEIO_DATA_DIR", QDir(disk->path()).filePath(QStringLiteral("data")).toUtf8());
    }
    void TearDown() override
    {
        // The application goes first, as its database files lie on the disk that is released next.
        WalkTest::TearDown();
        disk.reset();
    }
    static qint64 scalar(const QString& sql, const QVariantList& binds)
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
        // No row gives -1, which no count(*) can return, so it is not mistaken for an empty table.
        return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
    }

    std::unique_ptr<SmallDisk> disk;
};

} // namespace

TEST_F(FullDiskWalk, CompleteOnAFullDiskSaysSoAndWorksOnceThereIsRoom)
{
    start(QSize(1024, 768));
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    const QStringList mainMenu = mainTiles();
    ASSERT_FALSE(mainMenu.isEmpty());
    ASSERT_TRUE(Taps::tapText(mainMenu.first()));
    auto* sale = Taps::shown<SalesContainerViewController>();
    ASSERT_NE(sale, nullptr) << "no sale screen";
    base = Taps::topSheet();
    Taps::scan(kFullDiskBarcode);
    // `base` is the sale's sheet, so this clears what the scan may have brought up and keeps the
    // sale open.
    closeEverySheet();
    const auto document = sale->tranObject();
    ASSERT_TRUE(document && document->totalTransactionItems() > 0) << "the scan added nothing";
    // Taken before paying, so that both attempts are checked against the same document in every
    // table.
    const QVariantList key = {document->dt()->map().value_or(0), document->dt()->pda()};

    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    Taps::settle();
    auto* payment = Taps::shown<SalesPaymentViewController>();
    ASSERT_NE(payment, nullptr) << "the payment page did not open";
    // Moved up to the payment page, so that closing the alert later leaves the page standing for
    // the second attempt.
    base = payment->topContainerViewController();
    ASSERT_TRUE(payment->doneButton()->isEnabled()) << "the sale's own way for the whole amount";

    // Something must really have been written, otherwise a refusal below would not come from the
    // full disk.
    ASSERT_GT(disk->fill(), 0);
    Taps::tap(payment->doneButton());
    Taps::settle();
    EXPECT_EQ(lastAlert().message, Language::translate(QStringLiteral("alertMessageDiskFull")));
    closeEverySheet();
    EXPECT_EQ(Taps::shown<SalesPaymentViewController>(), payment) << "the payment page stays";
    EXPECT_FALSE(document->isFinalized());
    // Counted by the document's key, so rows of other documents do not matter; the payments in ct
    // must be missing as well as the document in dt.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dt where map = ? and pda = ?"), key), 0) << "nothing stored half";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ct where map = ? and pda = ?"), key), 0);

    disk->release();
    ASSERT_TRUE(payment->doneButton()->isEnabled()) << "Complete works again once there is room";
    // The same button on the same page, with nothing scanned or entered again: the refused attempt
    // must have left the document fit to finish.
    Taps::tap(payment->doneButton());
    ASSERT_TRUE(QTest::qWaitFor([] { return Taps::shown<SalesCompletionViewController>() != nullptr; }, QtWaitsForGtest::kDefaultWaitMs))
        << "no completion page: " << lastAlert().message.toStdString();

    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dt where map = ? and pda = ?"), key), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pt where map = ? and pda = ?"), key),
              document->totalTransactionItems());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ct where map = ? and pda = ?"), key), 1);
    // Both sums are compared in whole hundredths, as scalar() returns an integer: 12.40 becomes
    // 1240, where the bare value would lose its decimals.
    EXPECT_EQ(scalar(QStringLiteral("select round(sum(value) * 100) from ct where map = ? and pda = ?"), key),
              scalar(QStringLiteral("select round(totalvalue * 100) from dt_values_analysis where map = ? and pda = ?"), key));
}
