#include "SaleScreenFixture.h"

#include "support/FitCheck.h"

#include "core/Language.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QDir>
#include <QPixmap>

// Every text of the sale screen readable whole, in Greek and English, at both screen sizes, with a
// sale on it. With TAMEIO_SCREENSHOT_DIR set, each case is also saved as a picture.
TEST_F(SaleScreenTest, EveryTextFitsInBothLanguagesAtBothSizes)
{
    const QString previous = Language::currentLanguage();
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("K1"));
    sale->applyDocCode(QStringLiteral("TPY"));
    settle();
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        settle();
        for (const QSize& size : FitCheck::screenSizes()) {
            const QStringList clipped = FitCheck::clippedTextsAt(sale, size);
            EXPECT_TRUE(clipped.isEmpty()) << language.toStdString() << " " << size.width() << "x" << size.height()
                                           << ": " << clipped.join(QStringLiteral("; ")).toStdString();
            if (!shots.isEmpty())
                sale->grab().save(QDir(shots).filePath(
                    QStringLiteral("sale_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height())));
        }
    }
    Language::setCurrentLanguage(previous);
}
