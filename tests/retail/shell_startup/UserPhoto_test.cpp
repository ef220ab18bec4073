/*
 * Checks the profile photo of a user from choosing it to seeing it again: a long press on the
 * photo button opens a sheet of files, a choice there changes the photo, and the photo outlives a
 * restart. The fixture points the share folder setting at a temporary folder, fills it with
 * flat-coloured images and judges the outcome by the colour at the centre of the painted view.
 * Settings and the picture cache are shared by the whole process, so they are reset around each
 * test.
 */
#include "StartupFixture.h"
#include "support/FitCheck.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "images/Pictures.h"
#include "records/Attendance.h"
#include "retail/shell/startup/SalesmanCollectionViewCell.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/PictureFileSheetViewController.h"
#include "ui/controls/UserProfilePhotoObject.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The photo sheet lists the files of the settings' share folder, a stand-in for a storage medium.
class UserPhotoTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // Test mode sends Qt's standard locations to separate test folders, so the real user's
        // files are left alone.
        QStandardPaths::setTestModeEnabled(true);
        SettingsBundle::writeToSettingsValueForKey(media.path(), QStringLiteral("shareFolder"));
        Pictures::forgetPictures();
        addUser("anna", {.type = 2, .cashier = true, .salesman = true}, "Άννα");
    }
    void TearDown() override
    {
        // The temporary folder goes away with the fixture, so the setting must not keep pointing
        // at it.
        SettingsBundle::removeSettingsValueForKey(QStringLiteral("shareFolder"));
        Pictures::forgetPictures();
        StartupTest::TearDown();
    }

    QString writeImage(const QString& name, const QColor& colour)
    {
        // With one flat colour, scaling or cropping to the photo view cannot change the colour at
        // its centre. The suffix of the name decides the format that save() writes.
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = media.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // A long press as a finger gives it: down, held past the press-and-hold time, up.
    static void longPress(QWidget* widget)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
        // qWait keeps the event loop running, so a press-and-hold timer can fire while the button
        // is down. The extra 150 ms keep the release clear of the threshold.
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->rect().center());
        GuiTestApplication::processEvents();
    }

    static PictureFileSheetViewController* openSheet()
    {
        // The program creates the sheet itself and the test holds no pointer to it, so it is
        // searched for among all widgets. The visibility test skips a closed sheet that is not
        // deleted yet.
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* sheet = qobject_cast<PictureFileSheetViewController*>(w); sheet && sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    static void chooseInSheet(PictureFileSheetViewController* sheet, const QString& fileName)
    {
        for (XLNButton* button : sheet->fileButtons()) {
            // The line break after the name makes the match exact: "beach.png" does not pick a row
            // for "beach.png.bak".
            if (button->text().startsWith(fileName + QLatin1Char('\n'))) {
                QTest::mouseClick(button, Qt::LeftButton);
                GuiTestApplication::processEvents();
                // A choice closes the sheet, so its buttons must not be touched after the click.
                return;
            }
        }
        ADD_FAILURE() << "no row for " << fileName.toStdString();
    }

    // The colour at the centre of what the photo view paints.
    static QColor shownColour(UserProfilePhotoObject* photo)
    {
        const QImage shot = photo->photoView()->grab().toImage();
        return shot.pixelColor(shot.rect().center());
    }

    // As a new process would: no screen, no pictures in memory, a new connection and new globals.
    void restart()
    {
        // The screen is closed and its pending events are run before the connection and the
        // globals are replaced beneath it. The database rows stay, but the new globals have no
        // current attendance from the test, so a caller has to make one current again before
        // showing the screen.
        if (screen)
            screen->closeVC();
        GuiTestApplication::processEvents();
        Pictures::forgetPictures();
        DatabaseConnection::closeForCurrentThread();
        globals = std::make_unique<GlobalsRetail>();
        // The delegate is given a plain pointer, so the new object has to be installed in place of
        // the one just destroyed.
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
    }

    QTemporaryDir media;
};

TEST_F(UserPhotoTest, APhotoChosenByALongPressIsShownAgainAfterARestart)
{
    writeImage("beach.png", QColor(20, 160, 40));
    writeImage("other.jpg", QColor(200, 30, 30));
    auto shift = addStartedAttendance(10, "anna");
    makeCurrent(shift);
    showScreen();
    UserProfilePhotoObject* photo = screen->cashierUserProfilePhotoObject();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->photoView()->imageName(), "user") << "no photo yet: the default one";

    // A short tap opens nothing.
    QTest::mouseClick(screen->cashierUserButton(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    EXPECT_EQ(openSheet(), nullptr);

    longPress(screen->cashierUserButton());
    PictureFileSheetViewController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->fileButtons().size(), 2);
    chooseInSheet(sheet, "beach.png");
    EXPECT_EQ(openSheet(), nullptr) << "the sheet closes on a choice";
    // The default photo is known by its image name, so an empty name shows that it has been
    // replaced.
    EXPECT_TRUE(photo->photoView()->imageName().isEmpty());
    // PNG is lossless, so the colour can be compared exactly.
    EXPECT_EQ(shownColour(photo), QColor(20, 160, 40));

    // Kept in the data folder, owner-only, and named in the database; the chosen file may go away.
    const Rows rows = DatabaseConnection::forCurrentThread().query("SELECT photo FROM iuser_photo WHERE iuser = 'anna'");
    // A missing row and an empty column both end as an empty path, which the next check catches.
    const QString kept = rows.isEmpty() ? QString() : rows.first().value("photo").toString();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.startsWith(db->dir()));
    // The mask keeps the read bits of group and others: mode 0600 leaves nothing, while 0644 would
    // leave both and fail.
    EXPECT_EQ(QFile::permissions(kept) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QFile::remove(media.filePath("beach.png"));

    restart();
    makeCurrent(Attendance::loadWithKey({qint64(10), QStringLiteral("PDA1")}));
    showScreen();
    // The earlier pointer belonged to the screen closed by the restart, so it has to be fetched
    // anew.
    photo = screen->cashierUserProfilePhotoObject();
    EXPECT_EQ(shownColour(photo), QColor(20, 160, 40));

    // Her salesman tile shows the same photo.
    addSalesmanAttendance(20, "anna");
    // The salesman was added after the screen was shown, so its tiles are brought up to date
    // explicitly.
    screen->refreshActiveSalesmenView();
    GuiTestApplication::processEvents();
    ASSERT_EQ(salesmanTiles().size(), 1);
    EXPECT_EQ(shownColour(salesmanTiles().first()->salesmanUserProfilePhotoObject()), QColor(20, 160, 40));

    // A new photo from the tile replaces the old one on the cashier's button too; the old file is gone.
    longPress(salesmanTiles().first()->salesmanUserButton());
    ASSERT_NE(openSheet(), nullptr);
    chooseInSheet(openSheet(), "other.jpg");
    const QColor red = shownColour(photo); // JPEG is lossy: a flat colour comes back close, not exact
    // The three channel differences are added up: (198, 32, 31) gives 2 + 2 + 1 = 5 and passes,
    // while the former green gives 180 + 130 + 10 = 320 and fails.
    EXPECT_LE(std::abs(red.red() - 200) + std::abs(red.green() - 30) + std::abs(red.blue() - 30), 12)
        << red.name().toStdString();
    EXPECT_FALSE(QFile::exists(kept));
}

TEST_F(UserPhotoTest, AFileThatIsNoImageSaysSoAndKeepsThePhoto)
{
    writeImage("good.png", QColor(20, 20, 200));
    {
        // The inner block closes the file, so its text is on disk before the sheet reads it. Its
        // name is that of an image, so it can be chosen and the failure comes from its content.
        QFile bad(media.filePath("broken.png"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("this is not a picture");
    }
    makeCurrent(addStartedAttendance(10, "anna"));
    showScreen();
    UserProfilePhotoObject* photo = screen->cashierUserProfilePhotoObject();
    longPress(screen->cashierUserButton());
    ASSERT_NE(openSheet(), nullptr);
    chooseInSheet(openSheet(), "good.png");

    struct Case {
        const char* language;
        const char* expected;
    };
    for (const Case& c : {Case{"en", "The file broken.png cannot be read as an image"},
                          Case{"el", "Το αρχείο broken.png δεν διαβάζεται ως εικόνα"}}) {
        SCOPED_TRACE(c.language);
        Language::setCurrentLanguage(QString::fromLatin1(c.language));
        longPress(screen->cashierUserButton());
        ASSERT_NE(openSheet(), nullptr);
        chooseInSheet(openSheet(), "broken.png");
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, "alertTitlePictureUnreadable");
        EXPECT_TRUE(alerts.first().message.startsWith(QString::fromUtf8(c.expected))) << alerts.first().message.toStdString();
        // The alert has to be answered, or the next language would find two of them.
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        GuiTestApplication::processEvents();
        EXPECT_EQ(shownColour(photo), QColor(20, 20, 200));
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
    // The one row is that of good.png; the failed choices added none.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM iuser_photo"), 1);
}

TEST_F(UserPhotoTest, PhotoSheetFitsInBothLanguagesAndSizes)
{
    for (int i = 0; i < 3; ++i)
        writeImage(QStringLiteral("a-rather-long-name-of-a-holiday-photo-%1.png").arg(i), Qt::gray);
    auto host = newFromXib<XLNViewController>();
    host->setParent(window.get());
    for (bool empty : {false, true}) {
        // The setting is not put back, so the pass with files has to come before the empty one.
        if (empty)
            SettingsBundle::removeSettingsValueForKey(QStringLiteral("shareFolder"));
        QPointer<PictureFileSheetViewController> sheet;
        const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
            window.get(), empty ? QStringLiteral("photoSheetEmpty") : QStringLiteral("photoSheet"),
            [&]() -> QWidget* {
                // The window is returned instead of the sheet, so the check covers the sheet where
                // it is shown. The QPointer lets the closing step cope with a sheet that is
                // already gone.
                sheet = PictureFileSheetViewController::presentFromViewController(host, {});
                return window.get();
            },
            [&] {
                if (sheet)
                    sheet->closeVC();
            });
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
