/*
 * Shows the completion screen in each language and size and collects the texts that are cut off,
 * first on the screen, then on the picker that Done opens. Each round builds a new screen after
 * the language and the window size are set, and closes the picker before the next round starts.
 * The language in use before the test is put back at the end.
 */
#include "CompletionFixture.h"

#include "support/FitCheck.h"

#include "core/Language.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/TopContainerViewController.h"

#include <QDir>
#include <QTest>

// Every text of the completion screen readable whole in Greek and English at both sizes: with the warning
// of a wrong address shown, and with the follow-up choice up. TAMEIO_SCREENSHOT_DIR keeps pictures of each.
TEST_F(CompletionTest, EveryTextFitsInBothLanguagesAtBothSizes)
{
    setReceiptMode("INV", 0);
    // The link from INV to RCP is what gives Done a follow-up to offer to C2; without it no picker
    // would open.
    db.exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to, transfer_qty) "
            "VALUES ('', 1, 'INV', 'RCP', 0)");
    const QString previous = Language::currentLanguage();
    const QString shots = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    for (const QString& language : FitCheck::languages()) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : FitCheck::screenSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            window->resize(size);
            delete screen;
            screen = nullptr;
            show(finishedSale("INV", "C2"), 1234.5);
            // The address lacks the dot part behind its host, so the warning takes up its room
            // while the texts are measured.
            screen->emailTextField()->setText(QStringLiteral("maria@example"));
            QStringList clipped = FitCheck::clippedTextsAt(screen, size);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
            const QString name = QStringLiteral("completion_%1_%2x%3").arg(language).arg(size.width()).arg(size.height());
            if (!shots.isEmpty())
                screen->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));

            screen->didDoneButtonTapped(screen->doneButton());
            ModelDataPickerTableViewController* picker = screen->nextDocumentPicker();
            ASSERT_NE(picker, nullptr);
            // Pending events are handled first, so the picker is measured as it is laid out on
            // screen.
            GuiTestApplication::processEvents();
            clipped = FitCheck::clippedTexts(picker);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
            if (!shots.isEmpty())
                window->grab().save(QDir(shots).filePath(name + QStringLiteral("_next.png")));
            // Takes the picker down before the next round deletes the screen that opened it.
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        }
    }
    Language::setCurrentLanguage(previous);
}
