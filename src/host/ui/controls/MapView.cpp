/*
 * Draws a simple north-up map without map images: a grid of latitude and longitude, pins, the
 * device position and a scale bar. Everything is placed through Web Mercator: worldPixel turns a
 * coordinate into a pixel of the whole world at the camera's zoom, and pointForCoordinate shifts
 * it so that the camera target lies at the widget's centre. Setters store state and ask for a
 * repaint, and paintEvent draws it all from the camera. The buttons and the note are child widgets
 * placed by placeControls.
 */
#include "ui/controls/MapView.h"

#include "location/DevicePosition.h"

#include "core/Language.h"
#include "core/Theme.h"
#include "ui/XLNViewController.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// The width and height in pixels of the whole world at zoom 0; each further zoom level doubles it.
constexpr double kMapTileSize = 256.0;
constexpr double kMapEarthCircumferenceMetres = 40075016.686; // at the equator, WGS 84
// Web Mercator stops short of the poles.
constexpr double kMapMercatorLatitudeLimit = 85.05112878;

double mapDegreesToRadians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// The largest of 1, 2 and 5 times a power of ten that is not above `value`.
double mapRoundDownToNiceStep(double value)
{
    if (value <= 0)
        return 0;
    // For 3700 the power is 1000: 5000 is too large, so 2000 is returned. The factors go from
    // large to small so that the first fit is the largest.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : {5.0, 2.0, 1.0}) {
        if (factor * power <= value)
            return factor * power;
    }
    // Reached when rounding in log10 or pow leaves the power slightly above the value.
    return power;
}

// The smallest of 1, 2 and 5 times a power of ten that is at least `value`.
double mapRoundUpToNiceStep(double value)
{
    if (value <= 0)
        return 0;
    // For 0.07 the power is 0.01: 0.01, 0.02 and 0.05 are too small, so factor 10 gives 0.1.
    // Without that factor, values above five times the power would find no match in the loop.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= value)
            return factor * power;
    }
    return 10 * power;
}

QString mapDistanceText(double metres)
{
    // 500 gives "500 m" and 2000 gives "2 km"; the shortest format keeps trailing zeros out of the
    // kilometres.
    if (metres >= 1000)
        return QString::number(metres / 1000.0, 'f', QLocale::FloatingPointShortest) + QStringLiteral(" km");
    return QString::number(metres, 'f', 0) + QStringLiteral(" m");
}

} // namespace

MapView::MapView(QWidget* parent)
    : QWidget(parent)
    , m_compassButton(new XLNButton(this))
    , m_compassNote(new XLNLabel(this))
    , m_myLocationButton(new XLNButton(this))
{
    setObjectName(QStringLiteral("mapView"));
    setMinimumSize(120, 120);
    m_compassButton->setObjectName(QStringLiteral("mapCompassButton"));
    m_compassButton->applyButtonStyle(XLNButton::Secondary);
    m_compassButton->applyTranslationKey(QStringLiteral("buttonMapNorth"));
    m_compassButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_compassButton->setVisible(false);
    m_compassNote->setObjectName(QStringLiteral("mapCompassNoteLabel"));
    m_compassNote->applyTranslationKey(QStringLiteral("messageMapNorthIsUp"));
    m_compassNote->applyThemeBackgroundColorName(QStringLiteral("mapNoteBackgroundColor"));
    m_compassNote->applyThemeTextColorName(QStringLiteral("mapNoteTextColor"));
    m_compassNote->setContentsMargins(8, 4, 8, 4);
    m_compassNote->setVisible(false);
    // The map is always drawn north up: the button only says so, for a while.
    connect(m_compassButton, &QPushButton::clicked, this, [this] { showNote(QStringLiteral("messageMapNorthIsUp")); });
    m_myLocationButton->setObjectName(QStringLiteral("mapMyLocationButton"));
    m_myLocationButton->applyButtonStyle(XLNButton::Secondary);
    m_myLocationButton->applyTranslationKey(QStringLiteral("buttonMapMyLocation"));
    m_myLocationButton->setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_myLocationButton->setVisible(false);
    connect(m_myLocationButton, &QPushButton::clicked, this, [this] {
        // Uses the last position already known and does not wait for a new one. The camera moves
        // there and keeps its zoom.
        const auto position = DevicePosition::shared()->lastKnown();
        if (!position) {
            showNote(QStringLiteral("messageMapPositionUnknown"));
            return;
        }
        setCamera({*position, m_camera.zoom});
    });
}

void MapView::showNote(const QString& translationKey)
{
    m_compassNote->applyTranslationKey(translationKey);
    // The size has to follow the new text before placeControls runs, because the note's left edge
    // is worked out from its width.
    m_compassNote->adjustSize();
    placeControls();
    m_compassNote->setVisible(true);
    m_compassNote->raise();
    // The label is the timer's context object, so the call is dropped if the label is destroyed
    // within the 2.5 seconds.
    QTimer::singleShot(2500, m_compassNote, [note = m_compassNote] { note->setVisible(false); });
}

void MapView::setMyLocationButtonEnabled(bool enabled)
{
    m_myLocationButtonEnabled = enabled;
    m_myLocationButton->setVisible(enabled);
    placeControls();
}

void MapView::setMyLocationEnabled(bool enabled)
{
    // Keeps a repeated call from connecting the signal twice, which would ask for two repaints per
    // position.
    if (enabled == m_myLocationEnabled)
        return;
    m_myLocationEnabled = enabled;
    auto* position = DevicePosition::shared();
    if (enabled) {
        connect(position, &DevicePosition::positionChanged, this, qOverload<>(&QWidget::update));
        position->start();
    } else {
        // Removes just this map's connection; the position source is a shared object and is left
        // as it is.
        disconnect(position, &DevicePosition::positionChanged, this, nullptr);
    }
    update();
}

// The device position in widget pixels, which may lie outside the visible area. Empty while the
// display is off or no position is known.
std::optional<QPointF> MapView::myLocationPoint() const
{
    if (!m_myLocationEnabled)
        return std::nullopt;
    const auto position = DevicePosition::shared()->lastKnown();
    if (!position)
        return std::nullopt;
    return pointForCoordinate(*position);
}

void MapView::setCamera(const MapCameraPosition& camera)
{
    m_camera = camera;
    // The projection runs to infinity at the poles. metresPerPixel does not limit the latitude
    // itself, so this bound also keeps its cosine, and with it the scale, above zero.
    m_camera.target.latitude = qBound(-kMapMercatorLatitudeLimit, camera.target.latitude, kMapMercatorLatitudeLimit);
    m_camera.zoom = qBound(0.0, camera.zoom, 22.0);
    update();
}

void MapView::addMarker(const MapMarker& marker)
{
    m_markers << marker;
    update();
}

void MapView::clearMarkers()
{
    m_markers.clear();
    update();
}

void MapView::setCompassButtonEnabled(bool enabled)
{
    m_compassEnabled = enabled;
    m_compassButton->setVisible(enabled);
    // The note is a separate widget and would otherwise stay on the map after its button is gone.
    if (!enabled)
        m_compassNote->setVisible(false);
}

// The ground length of one pixel at a latitude. At the equator and zoom 0 it is 40075016.686 /
// 256, about 156543 metres; one zoom level more halves it, and so does going to latitude 60, where
// the cosine is 0.5.
double MapView::metresPerPixel(double latitude, double zoom)
{
    return kMapEarthCircumferenceMetres * std::cos(mapDegreesToRadians(latitude)) / (kMapTileSize * std::pow(2.0, zoom));
}

// The origin is the north-west corner and y grows southwards. At zoom 0, latitude 0 and longitude
// 0 give (128, 128), the middle of the 256-pixel world; at zoom 1 the same place is (256, 256).
// Latitudes are limited so that tan and 1/cos stay finite.
QPointF MapView::worldPixel(const MapCoordinate& coordinate, double zoom)
{
    const double size = kMapTileSize * std::pow(2.0, zoom);
    const double lat = mapDegreesToRadians(qBound(-kMapMercatorLatitudeLimit, coordinate.latitude, kMapMercatorLatitudeLimit));
    const double x = (coordinate.longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * size;
    return {x, y};
}

// The inverse of worldPixel: at zoom 0, pixel (128, 128) gives latitude 0 and longitude 0. Pixels
// beyond the world's edges are not limited, so x = -64 gives longitude -270.
MapCoordinate MapView::coordinateForWorldPixel(const QPointF& pixel, double zoom)
{
    const double size = kMapTileSize * std::pow(2.0, zoom);
    const double lon = pixel.x() / size * 360.0 - 180.0;
    const double n = M_PI * (1.0 - 2.0 * pixel.y() / size);
    const double lat = std::atan(std::sinh(n)) * 180.0 / M_PI;
    return {lat, lon};
}

// The distance from the camera target in world pixels, added to the widget's centre. In a 400 by
// 300 map, a place 10 pixels east of the target lands on (210, 150).
QPointF MapView::pointForCoordinate(const MapCoordinate& coordinate) const
{
    const QPointF centre = worldPixel(m_camera.target, m_camera.zoom);
    const QPointF point = worldPixel(coordinate, m_camera.zoom);
    return QPointF(width() / 2.0, height() / 2.0) + (point - centre);
}

// Example at the equator, zoom 15 and a width of 400: a pixel is about 4.78 metres, the wanted 100
// pixels are about 478 metres, which round down to 200 metres, and the bar becomes about 42 pixels
// long. The length holds for the camera's latitude, since Mercator scale changes from north to
// south.
MapView::ScaleBar MapView::scaleBar() const
{
    const double mpp = metresPerPixel(m_camera.target.latitude, m_camera.zoom);
    if (mpp <= 0)
        return {};
    // About a quarter of the width, at most 160 pixels, rounded to a round distance.
    const double wanted = qBound(60.0, width() / 4.0, 160.0);
    // Rounding down keeps the bar from growing longer than the wanted width.
    const double metres = mapRoundDownToNiceStep(wanted * mpp);
    return {metres / mpp, metres};
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

bool MapView::event(QEvent* event)
{
    // A button's text changed (the language): its size follows, and its place with it.
    if (event->type() == QEvent::LayoutRequest)
        placeControls();
    return QWidget::event(event);
}

// Needs current sizes, so it runs after a resize, a text change or a new note. The location button
// is placed below the compass button even while that one is hidden, because a hidden widget keeps
// its height.
void MapView::placeControls()
{
    m_myLocationButton->adjustSize();
    const int margin = 12;
    m_compassButton->move(width() - m_compassButton->width() - margin, margin);
    m_myLocationButton->move(width() - m_myLocationButton->width() - margin, margin + m_compassButton->height() + 8);
    // The note sits to the left of the compass button and is centred on its height; a note too
    // wide for that space starts at the margin and does not run off the left edge.
    m_compassNote->move(qMax(margin, m_compassButton->x() - m_compassNote->width() - 8),
                        margin + (m_compassButton->height() - m_compassNote->height()) / 2);
}

void MapView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::color(QStringLiteral("mapBackgroundColor")));
    // Painted from back to front: the grid lies below the pins, the position dot covers pins, and
    // the scale bar covers them all.
    paintGraticule(painter);
    for (const MapMarker& marker : m_markers)
        paintMarker(painter, marker);
    paintMyLocation(painter);
    paintScaleBar(painter);
}

void MapView::paintGraticule(QPainter& painter) const
{
    // Lines of latitude and longitude at a round step, some 100 pixels or more apart.
    const double size = kMapTileSize * std::pow(2.0, m_camera.zoom);
    const double degreesPerPixel = 360.0 / size;
    // At zoom 10 the world is 262144 pixels wide, so 100 pixels are about 0.137 degrees, which
    // round up to 0.2 degrees or about 146 pixels. Rounding up is what keeps the lines at least
    // 100 pixels apart.
    const double step = mapRoundUpToNiceStep(100.0 * degreesPerPixel);
    if (step <= 0)
        return;
    const QPointF centre = worldPixel(m_camera.target, m_camera.zoom);
    const QPointF topLeft = centre - QPointF(width() / 2.0, height() / 2.0);
    const MapCoordinate northWest = coordinateForWorldPixel(topLeft, m_camera.zoom);
    const MapCoordinate southEast = coordinateForWorldPixel(topLeft + QPointF(width(), height()), m_camera.zoom);

    QPen pen(Theme::color(QStringLiteral("mapGraticuleColor")));
    pen.setWidthF(1.0);
    painter.setPen(pen);
    // The degrees along the edges are read like any caption: never under the caption size.
    painter.setFont(Theme::font(QStringLiteral("fontSmall")));
    // Enough decimals to tell neighbouring lines apart: a step of 0.2 gives 1, 0.05 gives 2, and
    // steps of 1 degree or more give 0.
    const int decimals = qMax(0, int(std::ceil(-std::log10(step))));
    const QColor textColor = Theme::color(QStringLiteral("mapGraticuleTextColor"));
    // Starts at the multiple of the step at or just west of the left edge, so the lines stay on
    // the same degrees while the camera moves. With the edge at 13.27 and a step of 0.2 the first
    // line is 13.2.
    for (double lon = std::floor(northWest.longitude / step) * step; lon <= southEast.longitude; lon += step) {
        const double x = pointForCoordinate({m_camera.target.latitude, lon}).x();
        // The text below is drawn with the painter's pen too, so the line pen has to be set again
        // on each turn.
        painter.setPen(pen);
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.setPen(textColor);
        painter.drawText(QPointF(x + 3, height() - 6), QString::number(lon, 'f', decimals) + QChar(0x00B0));
    }
    // Runs from south to north, so y shrinks with each step. Away from the equator these lines lie
    // further apart than the meridians, because Mercator stretches the latitudes.
    for (double lat = std::floor(southEast.latitude / step) * step; lat <= northWest.latitude; lat += step) {
        const double y = pointForCoordinate({lat, m_camera.target.longitude}).y();
        painter.setPen(pen);
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
        painter.setPen(textColor);
        painter.drawText(QPointF(4, y - 4), QString::number(lat, 'f', decimals) + QChar(0x00B0));
    }
}

void MapView::paintScaleBar(QPainter& painter) const
{
    const ScaleBar bar = scaleBar();
    if (bar.pixels <= 0)
        return;
    const QString text = mapDistanceText(bar.metres);
    QFont font = Theme::font(QStringLiteral("fontSmall"));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const double left = 16;
    const double bottom = height() - 28;
    // Wide enough for the longer of bar and text, with 8 pixels on each side. It reaches 12 pixels
    // below the bar line and so ends 16 pixels above the map's lower edge.
    const QRectF plate(left - 8, bottom - metrics.height() - 10, qMax(bar.pixels, double(metrics.horizontalAdvance(text))) + 16,
                       metrics.height() + 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(QStringLiteral("mapNoteBackgroundColor")));
    painter.drawRoundedRect(plate, 4, 4);
    QPen pen(Theme::color(QStringLiteral("mapScaleBarColor")));
    pen.setWidthF(2.0);
    painter.setPen(pen);
    painter.drawLine(QPointF(left, bottom), QPointF(left + bar.pixels, bottom));
    painter.drawLine(QPointF(left, bottom - 6), QPointF(left, bottom));
    painter.drawLine(QPointF(left + bar.pixels, bottom - 6), QPointF(left + bar.pixels, bottom));
    // The baseline is raised by the descent so that letters reaching below it stay clear of the
    // end ticks.
    painter.drawText(QPointF(left, bottom - 6 - metrics.descent()), text);
}

void MapView::paintMarker(QPainter& painter, const MapMarker& marker) const
{
    const QPointF tip = pointForCoordinate(marker.position);
    // A pin whose point is on the coordinate: a circle head above a tapering tail.
    const double radius = 14;
    // The head's centre is 2.6 x 14 = 36.4 pixels above the tip, so the tip alone marks the
    // coordinate.
    const QPointF head(tip.x(), tip.y() - 2.6 * radius);
    QPainterPath pin;
    pin.moveTo(tip);
    pin.cubicTo(QPointF(tip.x() - radius * 0.4, tip.y() - radius * 1.2), QPointF(head.x() - radius, head.y() + radius * 0.6),
                QPointF(head.x() - radius, head.y()));
    // Starts at the left of the head, where the first curve ended, and goes clockwise over the top
    // to the right side. Qt counts angles counter-clockwise, so a positive sweep would pass below
    // the head and cut through the pin.
    pin.arcTo(QRectF(head.x() - radius, head.y() - radius, 2 * radius, 2 * radius), 180, -180);
    pin.cubicTo(QPointF(head.x() + radius, head.y() + radius * 0.6), QPointF(tip.x() + radius * 0.4, tip.y() - radius * 1.2),
                tip);
    painter.setPen(QPen(Theme::color(QStringLiteral("mapPinBorderColor")), 1.5));
    painter.setBrush(Theme::color(QStringLiteral("mapPinColor")));
    painter.drawPath(pin);
    painter.setBrush(Theme::color(QStringLiteral("mapNoteBackgroundColor")));
    painter.drawEllipse(head, radius * 0.4, radius * 0.4);
    if (marker.title.isEmpty())
        return;
    // The title on a plate above the pin, cut to the map's width.
    QFont font = Theme::font(QStringLiteral("fontBodyBold"));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Leaves 32 pixels for the padding and the edges: a map 200 wide allows 168 pixels of text.
    // The minimum of 40 keeps the limit positive on a very narrow map.
    const QString title = metrics.elidedText(marker.title, Qt::ElideRight, qMax(40, width() - 32));
    const double textWidth = metrics.horizontalAdvance(title);
    QRectF plate(head.x() - textWidth / 2 - 8, head.y() - radius - metrics.height() - 14, textWidth + 16,
                 metrics.height() + 8);
    // Pushes the plate back inside the map. On a map 200 wide, a plate of 116 pixels for a pin at
    // x = 190 would start at 132 and is moved to 80, ending 4 pixels before the edge. The inner
    // qMax keeps the upper bound from falling below the lower one when the plate is wider than the
    // map.
    plate.moveLeft(qBound(4.0, plate.left(), qMax(4.0, width() - plate.width() - 4)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(QStringLiteral("mapNoteBackgroundColor")));
    painter.drawRoundedRect(plate, 6, 6);
    painter.setPen(Theme::color(QStringLiteral("mapNoteTextColor")));
    painter.drawText(plate, Qt::AlignCenter, title);
}

void MapView::paintMyLocation(QPainter& painter) const
{
    const auto point = myLocationPoint();
    if (!point)
        return;
    // A filled dot in a white ring, with a pale halo, as position dots are drawn everywhere.
    painter.setPen(Qt::NoPen);
    QColor halo = Theme::color(QStringLiteral("mapMyLocationColor"));
    halo.setAlphaF(0.2);
    painter.setBrush(halo);
    // The discs go from large to small, since each covers the middle of the one before. Radii 10
    // and 7 leave a white ring of 3 pixels.
    painter.drawEllipse(*point, 22, 22);
    painter.setBrush(Qt::white);
    painter.drawEllipse(*point, 10, 10);
    painter.setBrush(Theme::color(QStringLiteral("mapMyLocationColor")));
    painter.drawEllipse(*point, 7, 7);
}
