#pragma once

#include "location/MapCoordinate.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class XLNButton;
class XLNLabel;
class QPainter;

// Where the map looks: its centre and zoom (tile-map zoom levels: 0 the whole world in 256 pixels).
struct MapCameraPosition {
    MapCoordinate target;
    double zoom = 0;
};

struct MapMarker {
    MapCoordinate position;
    QString title;
};

// A map drawn from coordinates alone: Web Mercator at tile-map scale, north up, with a graticule, a
// scale bar and a pin per marker. There are no tiles and no network at a till. With my-location on, the
// device's own position (DevicePosition) is drawn as a dot, and its button centres the map on it; the
// compass button only says that north is up.
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);

    static MapCameraPosition cameraWithTargetAndZoom(const MapCoordinate& target, double zoom)
    {
        return {target, zoom};
    }
    void setCamera(const MapCameraPosition& camera);
    MapCameraPosition camera() const { return m_camera; }

    // Markers stay until cleared; each is drawn as a pin with its title.
    void addMarker(const MapMarker& marker);
    QList<MapMarker> markers() const { return m_markers; }
    void clearMarkers();

    void setCompassButtonEnabled(bool enabled);
    bool isCompassButtonEnabled() const { return m_compassEnabled; }
    void setMyLocationButtonEnabled(bool enabled);
    bool isMyLocationButtonEnabled() const { return m_myLocationButtonEnabled; }
    // Shows the device's position and listens for it (the position source starts with the first map).
    void setMyLocationEnabled(bool enabled);
    bool isMyLocationEnabled() const { return m_myLocationEnabled; }
    // Where the device's dot is drawn; none when my-location is off or the position is not known.
    std::optional<QPointF> myLocationPoint() const;

    // Ground metres per screen pixel at a latitude and zoom (about 1.19 at the equator at zoom 17).
    static double metresPerPixel(double latitude, double zoom);
    // The widget point of a coordinate under the current camera (the camera's target is the centre).
    QPointF pointForCoordinate(const MapCoordinate& coordinate) const;
    // The scale bar: its length in pixels and the round distance in metres it stands for.
    struct ScaleBar {
        double pixels = 0;
        double metres = 0;
    };
    ScaleBar scaleBar() const;
    XLNButton* compassButton() const { return m_compassButton; }
    // The text that the compass button shows for a while ("north is up"); the my-location button shows
    // there that the position is not known.
    XLNLabel* compassNoteLabel() const { return m_compassNote; }
    XLNButton* myLocationButton() const { return m_myLocationButton; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // World pixel of a coordinate at a zoom (x east, y south; 256 * 2^zoom pixels around the world).
    static QPointF worldPixel(const MapCoordinate& coordinate, double zoom);
    static MapCoordinate coordinateForWorldPixel(const QPointF& pixel, double zoom);
    void paintGraticule(QPainter& painter) const;
    void paintScaleBar(QPainter& painter) const;
    void paintMarker(QPainter& painter, const MapMarker& marker) const;
    void paintMyLocation(QPainter& painter) const;
    void placeControls();
    void showNote(const QString& translationKey);

    MapCameraPosition m_camera;
    QList<MapMarker> m_markers;
    bool m_compassEnabled = false;
    bool m_myLocationButtonEnabled = false;
    bool m_myLocationEnabled = false;
    XLNButton* m_compassButton = nullptr;
    XLNLabel* m_compassNote = nullptr;
    XLNButton* m_myLocationButton = nullptr;
};
