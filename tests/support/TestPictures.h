#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Pictures for the screens that show a user's photo or an item's picture: one colour each, so that a view
// shows which one it drew by the colour at its centre.
namespace TestPictures {
// PNG bytes of a 120 x 90 picture in one colour.
QByteArray pngOf(const QColor& colour);
// Makes `colour` the user's photo, as chosen on the device; false when it was refused.
bool giveUserPhoto(const QString& iuserCode, const QColor& colour);
// Makes `colour` the item's picture, as the back office sends it (item.image).
void giveItemPicture(const QString& itemCode, const QColor& colour);
// The colour drawn at the widget's centre (its image, icon or picture).
QColor centreColour(QWidget* widget);
} // namespace TestPictures
