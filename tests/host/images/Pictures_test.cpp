#include "support/GuiTestApplication.h"

#include "db/PersistentRecord.h"
#include "images/Pictures.h"
#include "records/Item.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<Item> itemWithPicture(const QString& code, const QString& base64)
{
    return std::static_pointer_cast<Item>(PersistentRecord::fromRow(
        Item::staticRecordClass(), {{QStringLiteral("code"), code}, {QStringLiteral("image"), base64}}));
}

} // namespace

// A catalogue browsed end to end: each item's picture is held once shown, up to the limit, the least
// recently shown going first; the one shown last is still held, one shown again stays.
TEST(PicturesTest, ItemPicturesAreHeldUpToTheirLimitTheLeastRecentlyShownGoingFirst)
{
    GuiTestApplication::ensure();
    Pictures::forgetPictures();
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const QString sent = QString::fromLatin1(png.toBase64());

    // Two items whose pictures are files of the pictures folder: what is held is shown without its file.
    QTemporaryDir data;
    const QByteArray previous = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", data.path().toUtf8());
    ASSERT_TRUE(QDir().mkpath(Pictures::itemImagesFolder()));
    const QString favouriteFile = QDir(Pictures::itemImagesFolder()).filePath(QStringLiteral("FAV.png"));
    const QString firstFile = QDir(Pictures::itemImagesFolder()).filePath(QStringLiteral("FIRST.png"));
    ASSERT_TRUE(image.save(favouriteFile) && image.save(firstFile));
    const auto favourite = itemWithPicture(QStringLiteral("FAV"), QString());
    const auto first = itemWithPicture(QStringLiteral("FIRST"), QString());
    ASSERT_FALSE(Pictures::itemImage(*first).isNull());
    ASSERT_FALSE(Pictures::itemImage(*favourite).isNull());

    // Each held at the kept size: this many pass the limit three times over.
    const qint64 each = qint64(Pictures::kKeptSide) * (Pictures::kKeptSide * 3 / 4) * 4;
    const int items = int(3 * Pictures::kHeldItemBytes / each);
    qint64 most = 0;
    for (int i = 0; i < items; ++i) {
        ASSERT_FALSE(Pictures::itemImage(*itemWithPicture(QStringLiteral("I%1").arg(i), sent)).isNull());
        // The favourite is on the screen all along (a tile), drawn again now and then.
        if (i % 20 == 0) {
            ASSERT_FALSE(Pictures::itemImage(*favourite).isNull());
        }
        most = std::max(most, Pictures::heldItemBytes());
    }
    ASSERT_TRUE(QFile::remove(favouriteFile) && QFile::remove(firstFile));
    EXPECT_FALSE(Pictures::itemImage(*favourite).isNull()) << "shown lately: still held";
    EXPECT_TRUE(Pictures::itemImage(*first).isNull()) << "shown long ago: let go, and its file is gone";
    qputenv("TAMEIO_DATA_DIR", previous);
    EXPECT_LE(most, Pictures::kHeldItemBytes);
    EXPECT_GT(Pictures::heldItemBytes(), Pictures::kHeldItemBytes / 2) << "the limit is used, not a few pictures";
    Pictures::forgetPictures();
    EXPECT_EQ(Pictures::heldItemBytes(), 0);
}
