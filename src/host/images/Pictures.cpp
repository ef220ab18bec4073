/*
 * Reads pictures from files or base64 text, scales them down and holds them in two process-wide
 * stores: a hash of user photos without a limit and an item cache limited by bytes. Both kinds are
 * decoded by the same reader, so turning and scaling do not differ between them. A user photo is
 * held until a newly chosen one replaces it or the stores are cleared, while an item picture is
 * checked on each request against a key made from the item's present data. The stores have no lock
 * and hold QPixmaps, which belong to the GUI thread.
 */
#include "images/Pictures.h"

#include "core/DataFolder.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "records/Item.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

const QString Pictures::UserPhotoChangedNotif = QStringLiteral("UserPhotoChangedNotification");

namespace {

struct HeldPicture {
    QString key;    // names this picture: a changed picture gets a new key
    QPixmap pixmap; // null: none, or unreadable
};

QHash<QString, HeldPicture>& heldUserPhotos()
{
    static QHash<QString, HeldPicture> held;
    return held;
}

// By item code, each costing its pixels' bytes; the least recently asked for goes first past the limit.
QCache<QString, HeldPicture>& heldItemImages()
{
    static QCache<QString, HeldPicture> held(Pictures::kHeldItemBytes);
    return held;
}

qint64 bytesOf(const HeldPicture& picture)
{
    // A missing picture is held too (no file is looked for again), for the little its key costs.
    const qint64 pixels = picture.pixmap.isNull()
        ? 0
        : qint64(picture.pixmap.width()) * picture.pixmap.height() * ((picture.pixmap.depth() + 7) / 8);
    // A 256 x 256 picture at 32 bits a pixel costs 262144 bytes plus this small extra, so 127 of
    // them fit into the 32 MiB limit, not the full 128.
    return pixels + 64 + picture.key.size() * 2;
}

const QStringList& imageSuffixes()
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return suffixes;
}

QImage keptSize(const QImage& image)
{
    // Small pictures are never enlarged, and a null image (0 x 0) passes through here unchanged.
    if (image.width() <= Pictures::kKeptSide && image.height() <= Pictures::kKeptSide)
        return image;
    return image.scaled(Pictures::kKeptSide, Pictures::kKeptSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage readImage(QIODevice* device)
{
    QImageReader reader(device);
    // A photo that carries an orientation mark is turned upright while it is read.
    reader.setAutoTransform(true);
    // A huge file is decoded at the kept size, not at its own.
    const QSize full = reader.size();
    // The limit is four times the kept side: a 4000 x 3000 picture is decoded at 1024 x 768, and
    // `keptSize` then brings it to 256 x 192. When the reader cannot tell the size beforehand, the
    // picture is decoded whole.
    if (full.isValid() && (full.width() > 4 * Pictures::kKeptSide || full.height() > 4 * Pictures::kKeptSide))
        reader.setScaledSize(full.scaled(4 * Pictures::kKeptSide, 4 * Pictures::kKeptSide, Qt::KeepAspectRatio));
    return keptSize(reader.read());
}

QImage readImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readImage(&file);
}

QString photosFolder()
{
    const QString folder = DataFolder::path() + QStringLiteral("/Photos");
    // The rights are set only when the folder is created here; one that exists keeps its own.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString storedPhotoPath(const QString& iuserCode)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT photo FROM iuser_photo WHERE iuser = ?"), {iuserCode});
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("photo")).toString();
}

} // namespace

QPixmap Pictures::userPhoto(const QString& iuserCode)
{
    if (iuserCode.isEmpty())
        return {};
    auto& held = heldUserPhotos();
    auto found = held.constFind(iuserCode);
    if (found == held.cend()) {
        const QString path = storedPhotoPath(iuserCode);
        HeldPicture picture;
        if (!path.isEmpty()) {
            picture.key = QStringLiteral("user:") + path;
            picture.pixmap = QPixmap::fromImage(readImageFile(path));
        }
        // A user without a photo is held too, with a null pixmap, so that asking again runs no
        // query.
        found = held.insert(iuserCode, picture);
    }
    return found->pixmap;
}

// The order protects the photo the user had: the new file is written in full, then the row is
// pointed at it, and only then is the old file removed. A failure before that last step leaves the
// old file in place.
bool Pictures::chooseUserPhoto(const QString& iuserCode, const QString& file, Error* error)
{
    const QImage image = readImageFile(file);
    if (image.isNull()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messagePictureUnreadable"))
                            .withArguments({QFileInfo(file).fileName()}));
        return false;
    }
    // A new name for each photo: views keyed by the old one never show a stale rendering.
    const QString safeCode = QString::fromLatin1(
        QCryptographicHash::hash(iuserCode.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // Sixteen hex digits of a hash stand for the code, so characters that a file name cannot hold
    // never reach the path.
    const QString path = photosFolder() + QStringLiteral("/user-%1-%2.png")
                                              .arg(safeCode)
                                              .arg(QDateTime::currentMSecsSinceEpoch());
    // QSaveFile writes to a temporary file and gives it the final name on commit, so a failed save
    // leaves no half-written picture under `path`.
    QSaveFile out(path);
    bool written = out.open(QIODevice::WriteOnly);
    if (written) {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        written = image.save(&out, "PNG") && out.commit();
    }
    if (!written) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messagePictureNotSaved"))
                            .withArguments({out.errorString()}));
        return false;
    }
    // Read before the row is replaced, as afterwards the table names only the new file.
    const QString previous = storedPhotoPath(iuserCode);
    Error dbError;
    DatabaseConnection::forCurrentThread().execute(
        QStringLiteral("INSERT OR REPLACE INTO iuser_photo (iuser, photo, dbupddate) VALUES (?, ?, ?)"),
        {iuserCode, path, DatabaseConnection::currentDateTimeText()}, &dbError);
    if (dbError) {
        // No row names the new file, so it would stay in the folder unused.
        QFile::remove(path);
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messagePictureNotSaved"))
                            .withArguments({dbError.errorMessage()}));
        return false;
    }
    // Only a file in the photos folder itself is removed; a stored path that leads elsewhere is
    // left alone.
    if (!previous.isEmpty() && previous != path && QFileInfo(previous).absolutePath() == QFileInfo(path).absolutePath())
        QFile::remove(previous);
    // The store is filled before the notification goes out, so a view that asks again at once gets
    // the new photo without a file being read.
    heldUserPhotos().insert(iuserCode, {QStringLiteral("user:") + path, QPixmap::fromImage(image)});
    postNotificationNamed(UserPhotoChangedNotif, iuserCode);
    return true;
}

QString Pictures::itemImagesFolder()
{
    const QString named = SettingsBundle::readFromSettingsValueForKey(QStringLiteral("ItemImagesFolder")).toString();
    return named.isEmpty() ? DataFolder::path() + QStringLiteral("/ItemImages") : named;
}

QPixmap Pictures::itemImage(const Item& item)
{
    const QString code = item.code();
    if (code.isEmpty())
        return {};
    // The synchronised picture names itself by its bytes: a new one sent for the item is read again.
    const QString sent = item.columnValue(QStringLiteral("image")).toString();
    // Without a sent picture the key depends on the code alone, so a file changed in the folder is
    // seen only after the entry was dropped from the cache.
    const QString key = sent.isEmpty()
                            ? QStringLiteral("item:") + code
                            : QStringLiteral("item:%1:%2").arg(code).arg(qHash(sent), 0, 16);
    auto& held = heldItemImages();
    if (const HeldPicture* found = held.object(code); found && found->key == key)
        return found->pixmap;
    HeldPicture picture{key, {}};
    if (!sent.isEmpty()) {
        QByteArray bytes = QByteArray::fromBase64(sent.toLatin1());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        picture.pixmap = QPixmap::fromImage(readImage(&buffer));
    } else {
        const QDir folder(itemImagesFolder());
        for (const QString& suffix : imageSuffixes()) {
            // The code is a file name here: one with a separator names no file of the folder.
            if (code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')) || code.startsWith(QLatin1Char('.')))
                break;
            const QString path = folder.filePath(code + QLatin1Char('.') + suffix);
            if (QFileInfo::exists(path)) {
                picture.pixmap = QPixmap::fromImage(readImageFile(path));
                // The first file that exists ends the search, even if it cannot be read: a .png
                // wins over a .jpg of the same code.
                break;
            }
        }
    }
    const qint64 cost = bytesOf(picture);
    // The cache owns the new object, replaces an outdated entry of the same code and may delete
    // the object at once if it costs more than the limit. The pixmap returned therefore comes from
    // the local copy.
    held.insert(code, new HeldPicture(picture), cost);
    return picture.pixmap;
}

QStringList Pictures::imageFilesInFolder(const QString& folder)
{
    QStringList patterns;
    for (const QString& suffix : imageSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    QStringList files;
    const QDir dir(folder);
    // Name filters ignore case unless QDir::CaseSensitive is given, so PHOTO.JPG is listed too.
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        files << dir.filePath(name);
    return files;
}

// Pixmaps already handed out stay valid, as QPixmap shares its data by reference count.
void Pictures::forgetPictures()
{
    heldUserPhotos().clear();
    heldItemImages().clear();
}

qint64 Pictures::heldItemBytes()
{
    return heldItemImages().totalCost();
}
