#pragma once

#include "core/Error.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

class Item;

// Item pictures and user photos. Each is read and scaled down once and then held in memory (item pictures
// up to `kHeldItemBytes`, the least recently shown going first), so a list row that shows one reads no file; every view is handed the same QPixmap, whose scaled copies
// the kit's image views share. A picture that is missing or cannot be read answers a null pixmap, and
// the view shows its fallback image.
//
// Item pictures come from the back office in item.image (base64 of PNG or JPEG bytes) or, when it sends
// none, as <code>.png / .jpg / .jpeg in the items' picture folder (setting "ItemImagesFolder", else
// ItemImages in the data folder). User photos are chosen on the device: the file is copied, scaled, into
// the data folder (owner-only) and named in iuser_photo.
class Pictures {
public:
    // Posted with the user's code when a user's photo changed.
    static const QString UserPhotoChangedNotif;
    // The longest side a picture is kept at: a row, a tile or a photo button never needs more.
    static constexpr int kKeptSide = 256;
    // The memory item pictures are held in: about a hundred and twenty at the kept size, more than a list, a
    // sale and the tiles show at once; a catalogue browsed end to end would otherwise stay in memory whole.
    static constexpr qint64 kHeldItemBytes = 32LL * 1024 * 1024;

    static QPixmap userPhoto(const QString& iuserCode);
    // Copies the image file in as the user's photo. A file that is no readable image, or a failed copy,
    // answers false with a message in the user's language and keeps the photo the user had.
    static bool chooseUserPhoto(const QString& iuserCode, const QString& file, Error* error = nullptr);

    static QPixmap itemImage(const Item& item);
    static QString itemImagesFolder();

    // The image files (PNG, JPEG) directly in a folder, by name.
    static QStringList imageFilesInFolder(const QString& folder);
    // Forgets what was read (a new process starts with nothing).
    static void forgetPictures();
    // The bytes of the item pictures held now (for tests).
    static qint64 heldItemBytes();
};
