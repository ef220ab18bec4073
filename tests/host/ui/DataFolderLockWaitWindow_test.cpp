// What a start shows while the previous run on its data folder is still closing.
#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include "app/DataFolderLockWaitWindow.h"
#include "core/Error.h"

#include <gtest/gtest.h>

// Fills the wait window with the data-folder-closing message, has FitCheck look for unreadable
// text across languages and sizes, then checks that a raw key isn't showing.
TEST(DataFolderLockWaitWindowTest, TheNoticeFitsInEveryLanguageAndSize)
{
    GuiTestApplication::ensure();
    DataFolderLockWaitWindow shown(QString{});
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        &shown, QStringLiteral("data-folder-closing"), [&]() -> QWidget* {
            // Built inside the callback, so the wording is looked up when FitCheck asks for the
            // widget, not once beforehand.
            shown.setText(Error::errorWithTranslationKey(QStringLiteral("alertMessageDataFolderClosing"))
                              .withArguments({QStringLiteral("/home/cashier/.local/share/tameio")})
                              .errorMessage());
            return &shown;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // A bare key could fit and pass the check above.
    EXPECT_FALSE(shown.text().startsWith(QStringLiteral("alertMessage")));
}
