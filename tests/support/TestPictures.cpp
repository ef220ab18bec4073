/*
 * Makes one-colour test pictures, plants them where the program looks for a user's photo or an
 * item's picture, and reads back what a widget drew. Both planting functions encode through pngOf;
 * the photo goes in through Pictures with a file, the item's picture straight into its table row
 * as base64 text.
 */
#include "support/TestPictures.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "images/Pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

namespace TestPictures {

QByteArray pngOf(const QColor& colour)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool giveUserPhoto(const QString& iuserCode, const QColor& colour)
{
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("photo.png"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(pngOf(colour)) <= 0)
        return false;
    // Closing writes out what is still buffered, so the file is complete before its path is handed
    // on. The temporary folder disappears when this function returns.
    out.close();
    return Pictures::chooseUserPhoto(iuserCode, file);
}

void giveItemPicture(const QString& itemCode, const QColor& colour)
{
    QSqlQuery query(DatabaseConnection::forCurrentThread().database());
    query.prepare(QStringLiteral("UPDATE item SET image = ? WHERE code = ?"));
    query.addBindValue(QString::fromLatin1(pngOf(colour).toBase64()));
    query.addBindValue(itemCode);
    query.exec();
    // The UPDATE goes past the record classes, so records and pictures held from before are
    // dropped and the next view has to load the new image.
    PersistentRecord::uncacheAllModels();
    Pictures::forgetPictures();
}

QColor centreColour(QWidget* widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.pixelColor(shot.rect().center());
}

} // namespace TestPictures
