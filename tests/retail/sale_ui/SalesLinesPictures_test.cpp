#include "SalesLinesFixture.h"
#include "support/TestPictures.h"

#include "db/PersistentRecord.h"
#include "images/Pictures.h"
#include "records/AttendanceSalesman.h"
#include "retail/sale/ui/lines/SalesmanSelectionView.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <QDir>
#include <QFile>

namespace {

using TestPictures::centreColour;
using TestPictures::pngOf;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Item pictures come synchronised (item.image) or from the pictures folder; a row without one, or with one
// that cannot be read, shows the fallback. A picture is read once: rows drawn again read no file.
TEST_F(SalesLinesTest, RowsShowTheItemsPicturesOrTheFallback)
{
    Pictures::forgetPictures();
    db->exec("UPDATE item SET image = ? WHERE code = '1001'", {QString::fromLatin1(pngOf(QColor(0, 150, 0)).toBase64())});
    ASSERT_TRUE(QDir().mkpath(Pictures::itemImagesFolder()));
    const QString folderPicture = QDir(Pictures::itemImagesFolder()).filePath("1002.png");
    writeFile(folderPicture, pngOf(QColor(0, 0, 170)));
    writeFile(QDir(Pictures::itemImagesFolder()).filePath("HON.jpg"), "no picture in here");
    // The synchronised picture wins over a file of the same item.
    writeFile(QDir(Pictures::itemImagesFolder()).filePath("1001.png"), pngOf(Qt::red));

    openLines();
    addLine("1001");
    addLine("1002");
    addLine("HON");
    addLine("BOOK");
    settle();

    struct Case {
        int row;
        QColor colour; // invalid: the fallback image
    };
    const Case cases[] = {{0, QColor(0, 150, 0)}, {1, QColor(0, 0, 170)}, {2, QColor()}, {3, QColor()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SalesTableViewCell* row = rowAt(c.row);
        ASSERT_NE(row, nullptr);
        if (c.colour.isValid()) {
            EXPECT_TRUE(row->itemImageView()->imageName().isEmpty());
            EXPECT_EQ(centreColour(row->itemImageView()), c.colour);
        } else {
            EXPECT_EQ(row->itemImageView()->imageName(), "offerIcon");
        }
    }

    // Rows filled again (a new line scrolls the list) show the picture without the file.
    ASSERT_TRUE(QFile::remove(folderPicture));
    addLine("1002");
    settle();
    EXPECT_EQ(centreColour(rowAt(4)->itemImageView()), QColor(0, 0, 170));
    EXPECT_EQ(centreColour(rowAt(1)->itemImageView()), QColor(0, 0, 170));
    // Both rows hold the one scaled copy.
    EXPECT_EQ(rowAt(4)->itemImageView()->pixmap().cacheKey(), rowAt(1)->itemImageView()->pixmap().cacheKey());
}

// The line editor shows the line's item picture, and the salesman chips (the sale screen's and the line
// editor's) the chosen salesman's photo; without one, the fixed images stay.
TEST_F(SalesLinesTest, TheEditorAndTheSalesmanChipsShowThePictureAndThePhoto)
{
    Pictures::forgetPictures();
    db->exec("UPDATE item SET image = ? WHERE code = '1001'", {QString::fromLatin1(pngOf(QColor(0, 150, 0)).toBase64())});
    ASSERT_TRUE(QDir().mkpath(QDir::tempPath()));
    const QString photo = QDir(QDir::tempPath()).filePath("tameio-salesman-photo.png");
    writeFile(photo, pngOf(QColor(170, 0, 120)));
    ASSERT_TRUE(Pictures::chooseUserPhoto("S7", photo));
    PersistentRecord::uncacheAllModels();

    openLines();
    addLine("1001");
    addLine("BOOK");
    settle();
    auto attendance = AttendanceSalesman::initWithDefaultValues();
    attendance->setIuser("S7");
    auto* chip = screen->findChild<SalesmanSelectionView*>("salesmanSelectionView");
    ASSERT_NE(chip, nullptr);
    chip->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, ModelDataPickerObject::initWithRecord(attendance));
    settle();
    EXPECT_TRUE(chip->selectedCashierImageView()->imageName().isEmpty());
    EXPECT_EQ(centreColour(chip->selectedCashierImageView()), QColor(170, 0, 120));

    SalesItemDetailsViewController* editor = openEditor(0);
    ASSERT_NE(editor, nullptr);
    settle();
    auto* picture = editor->findChild<XLNImageView*>("itemIconImageView");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->imageName().isEmpty());
    EXPECT_EQ(centreColour(picture), QColor(0, 150, 0));
    SalesmanSelectionView* editorChip = editor->salesmanSelectionView();
    ASSERT_NE(editorChip, nullptr);
    editorChip->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, ModelDataPickerObject::initWithRecord(attendance));
    settle();
    EXPECT_EQ(centreColour(editorChip->selectedCashierImageView()), QColor(170, 0, 120));
    editor->closeVC();
    settle();

    editor = openEditor(1);
    ASSERT_NE(editor, nullptr);
    settle();
    EXPECT_EQ(editor->findChild<XLNImageView*>("itemIconImageView")->imageName(), "offerIcon") << "no picture: the fallback";
    editor->closeVC();
    settle();
    QFile::remove(photo);
    Pictures::forgetPictures(); // the next test starts without this photo
}
