/*
 * Exercises the map control without real map data: parsing of typed coordinates, the projection
 * between degrees and pixels, marker drawing, and centring on the device's position. The
 * projection tests set a widget size and a camera, then compare the points and scale the map
 * answers with numbers worked out by hand. The position tests go through a process-wide position
 * object and a settings key, both of which outlive a test, so their fixture clears them on either
 * side. Where drawing matters, the widget is grabbed into an image and single pixels are compared
 * with theme colours.
 */
#include "ControlsTestSupport.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "core/Theme.h"
#include "location/DevicePosition.h"
#include "ui/XLNViewController.h"
#include "ui/controls/MapView.h"

#include "support/FedDevicePosition.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <cmath>

namespace {

using MapViewTest = ControlsTest;

TEST_F(MapViewTest, CoordinatesAreDecimalDegreesInRange)
{
    struct Case {
        QString latitude, longitude;
        bool valid;
    };
    // Both ends of each range count as valid, and spaces around a number are ignored. A decimal
    // comma is refused, not read as a point. The nan row matters because NaN compares false with
    // both limits, so a check written only as "below or above" would let it through.
    const QList<Case> cases{
        {"37.9757", "23.7339", true}, {" -90 ", "180", true},  {"0", "-180", true},
        {"37.9757", "", false},       {"", "23.7339", false},  {"abc", "23.7339", false},
        {"91", "0", false},           {"0", "180.0001", false}, {"37,9757", "23,7339", false},
        {"nan", "0", false},          {"inf", "0", false},
    };
    for (const Case& c : cases) {
        const auto coordinate = MapCoordinate::fromTexts(c.latitude, c.longitude);
        EXPECT_EQ(coordinate.has_value(), c.valid) << c.latitude.toStdString() << " / " << c.longitude.toStdString();
    }
    const auto athens = MapCoordinate::fromTexts("37.9757", "23.7339");
    ASSERT_TRUE(athens);
    EXPECT_DOUBLE_EQ(athens->latitude, 37.9757);
    EXPECT_DOUBLE_EQ(athens->longitude, 23.7339);
}

TEST_F(MapViewTest, ScaleFollowsZoomAndLatitude)
{
    // The equator, 40075016.686 m, spread over 256 * 2^17 = 33554432 pixels gives 1.1943 m per
    // pixel. One zoom level less halves the pixel count and so doubles the metres.
    EXPECT_NEAR(MapView::metresPerPixel(0, 17), 1.1943, 0.0005);
    EXPECT_NEAR(MapView::metresPerPixel(60, 17), 1.1943 / 2, 0.0005) << "times cos(latitude)";
    EXPECT_NEAR(MapView::metresPerPixel(0, 16), 2 * MapView::metresPerPixel(0, 17), 1e-9);

    MapView map;
    map.resize(600, 400);
    map.setCamera(MapView::cameraWithTargetAndZoom({37.9757, 23.7339}, 17));
    // At this latitude a pixel is about 0.94 m, so 50 m (53 pixels) or 100 m (106 pixels) would
    // both pass, while 20 m is too short and 200 m too long.
    const MapView::ScaleBar bar = map.scaleBar();
    const double mpp = MapView::metresPerPixel(37.9757, 17);
    EXPECT_NEAR(bar.pixels * mpp, bar.metres, 1e-6) << "the bar is as long as the distance it names";
    EXPECT_GT(bar.pixels, 30);
    EXPECT_LE(bar.pixels, 160);
    // Dividing by the power of ten below the distance leaves its leading figure: 50 gives 50 / 10
    // = 5. Only 1, 2 and 5 count as round.
    const double leading = bar.metres / std::pow(10.0, std::floor(std::log10(bar.metres)));
    EXPECT_TRUE(std::abs(leading - 1) < 1e-9 || std::abs(leading - 2) < 1e-9 || std::abs(leading - 5) < 1e-9)
        << "a round distance: " << bar.metres;
}

TEST_F(MapViewTest, CameraTargetIsTheCentreWithNorthUp)
{
    MapView map;
    map.resize(600, 400);
    const MapCoordinate athens{37.9757, 23.7339};
    map.setCamera(MapView::cameraWithTargetAndZoom(athens, 17));
    const QPointF centre = map.pointForCoordinate(athens);
    EXPECT_NEAR(centre.x(), 300, 1e-6);
    EXPECT_NEAR(centre.y(), 200, 1e-6);
    // Widget y grows downwards, so a point further north must have the smaller y.
    const QPointF north = map.pointForCoordinate({athens.latitude + 0.001, athens.longitude});
    const QPointF east = map.pointForCoordinate({athens.latitude, athens.longitude + 0.001});
    EXPECT_LT(north.y(), centre.y());
    EXPECT_NEAR(north.x(), centre.x(), 1e-6);
    EXPECT_GT(east.x(), centre.x());
    EXPECT_NEAR(east.y(), centre.y(), 1e-6);
    // 0.001 degrees of longitude is about 88 m here, some 74 pixels at zoom 17.
    const double metres = 0.001 * 40075016.686 / 360 * std::cos(athens.latitude * M_PI / 180);
    // The cosine is in both the metres and the scale and cancels out: the offset is 0.001 / 360 of
    // 33554432 pixels, about 93.2.
    EXPECT_NEAR(east.x() - centre.x(), metres / MapView::metresPerPixel(athens.latitude, 17), 0.01);
}

TEST_F(MapViewTest, MarkersStayUntilClearedAndPinsAreDrawn)
{
    MapView map;
    map.resize(400, 300);
    map.setCamera(MapView::cameraWithTargetAndZoom({37.9757, 23.7339}, 17));
    map.addMarker({{37.9757, 23.7339}, "Athens store"});
    map.addMarker({{37.9760, 23.7345}, "Second"});
    ASSERT_EQ(map.markers().size(), 2);
    EXPECT_EQ(map.markers().at(1).title, "Second");

    // The first marker sits on the camera target, so its point is at (200, 150), half of 400 by
    // 300. The scan goes down the 20 rows above it and stops at the first exact match of the pin
    // colour. Image pixels equal widget coordinates only at a device pixel ratio of 1.
    const QImage image = map.grab().toImage();
    // The pin's body sits just above its point, at the centre.
    const QColor pin = Theme::color("mapPinColor");
    bool found = false;
    for (int y = 130; y < 150 && !found; ++y)
        found = image.pixelColor(200, y) == pin;
    EXPECT_TRUE(found) << "a pin at the centre";

    map.clearMarkers();
    EXPECT_TRUE(map.markers().isEmpty());
}

// A fix or setting left by one test would change what the next one reads. The base set-up runs
// first and its tear-down last, so the clearing happens while the base fixture still stands.
class MapPositionTest : public MapViewTest {
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        DevicePosition::shared()->reset();
        SettingsBundle::removeSettingsValueForKey("DevicePosition");
    }
    void TearDown() override
    {
        DevicePosition::shared()->reset();
        SettingsBundle::removeSettingsValueForKey("DevicePosition");
        MapViewTest::TearDown();
    }
};

TEST_F(MapPositionTest, CompassSaysNorthIsUpAndAnUnknownPositionIsSaid)
{
    MapView map;
    map.resize(400, 300);
    // isVisible() is false for any child of a window not shown, so without this the checks for
    // hidden buttons would prove nothing.
    map.show();
    EXPECT_FALSE(map.compassButton()->isVisible());
    EXPECT_FALSE(map.myLocationButton()->isVisible());
    map.setCompassButtonEnabled(true);
    map.setMyLocationButtonEnabled(true);
    map.setMyLocationEnabled(true);
    map.setCamera(MapView::cameraWithTargetAndZoom({37.9757, 23.7339}, 17));
    const MapCameraPosition before = map.camera();
    EXPECT_TRUE(map.compassButton()->isVisible());
    QTest::mouseClick(map.compassButton(), Qt::LeftButton);
    EXPECT_TRUE(map.compassNoteLabel()->isVisible());
    EXPECT_EQ(map.compassNoteLabel()->text(), Language::translate("messageMapNorthIsUp"));
    EXPECT_DOUBLE_EQ(map.camera().target.latitude, before.target.latitude) << "the camera does not move";
    EXPECT_DOUBLE_EQ(map.camera().zoom, before.zoom);

    // No source has a fix and no position is set: the button says so and the camera stays.
    ASSERT_TRUE(map.myLocationButton()->isVisible());
    // The answer goes to the same label the compass used, so the new text also shows that the
    // earlier note is replaced.
    QTest::mouseClick(map.myLocationButton(), Qt::LeftButton);
    EXPECT_EQ(map.compassNoteLabel()->text(), Language::translate("messageMapPositionUnknown"));
    EXPECT_DOUBLE_EQ(map.camera().target.latitude, before.target.latitude);
    EXPECT_FALSE(map.myLocationPoint().has_value());
    EXPECT_TRUE(map.markers().isEmpty()) << "the device's dot is no store pin";
}

TEST_F(MapPositionTest, TheDevicesPositionIsDrawnAndTheButtonCentresOnIt)
{
    MapView map;
    map.resize(400, 300);
    map.show();
    map.setMyLocationButtonEnabled(true);
    map.setMyLocationEnabled(true);
    map.setCamera(MapView::cameraWithTargetAndZoom({37.9757, 23.7339}, 17));
    ASSERT_TRUE(feedDevicePosition(37.98, 23.73));
    const auto dot = map.myLocationPoint();
    ASSERT_TRUE(dot.has_value());
    // The point is not clipped to the widget: 0.0043 degrees north is some 508 pixels up, which
    // puts y near -358.
    EXPECT_NEAR(dot->x(), map.pointForCoordinate({37.98, 23.73}).x(), 0.5);
    EXPECT_LT(dot->y(), 150) << "north of the centre";

    QTest::mouseClick(map.myLocationButton(), Qt::LeftButton);
    EXPECT_NEAR(map.camera().target.latitude, 37.98, 1e-6);
    EXPECT_NEAR(map.camera().target.longitude, 23.73, 1e-6);
    EXPECT_DOUBLE_EQ(map.camera().zoom, 17) << "the zoom is kept";
    const QImage image = map.grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 150), Theme::color("mapMyLocationColor")) << "the dot at the centre";

    // Off: nothing drawn, though the position is still known.
    map.setMyLocationEnabled(false);
    EXPECT_FALSE(map.myLocationPoint().has_value());
}

TEST_F(MapPositionTest, TheSettingStandsInUntilASourceHasAFix)
{
    MapView map;
    map.resize(400, 300);
    map.show();
    map.setMyLocationButtonEnabled(true);
    map.setMyLocationEnabled(true);
    // Starting far from both positions used below makes each centring visible in the camera.
    map.setCamera(MapView::cameraWithTargetAndZoom({0, 0}, 17));
    // In order: a latitude out of range, a word, and a single number with no second half.
    for (const QString& text : {QString("91,37.9"), QString("north"), QString("37.9")}) {
        SettingsBundle::writeToSettingsValueForKey(text, "DevicePosition");
        EXPECT_FALSE(DevicePosition::shared()->lastKnown().has_value()) << text.toStdString();
    }
    SettingsBundle::writeToSettingsValueForKey("38.2466, 21.7346", "DevicePosition");
    QTest::mouseClick(map.myLocationButton(), Qt::LeftButton);
    EXPECT_NEAR(map.camera().target.latitude, 38.2466, 1e-9);
    EXPECT_NEAR(map.camera().target.longitude, 21.7346, 1e-9);

    // The setting is still in place here, so the result shows precedence and not mere absence.
    ASSERT_TRUE(feedDevicePosition(37.98, 23.73));
    QTest::mouseClick(map.myLocationButton(), Qt::LeftButton);
    EXPECT_NEAR(map.camera().target.latitude, 37.98, 1e-6) << "a fix of the source comes before the setting";
}

// The settings file as a person edits it: the line written as the README shows, before any section.
void writeSettingsLineByHand(const QByteArray& line)
{
    // Replaces the key's line and keeps the others; a file that cannot be read counts as empty.
    // The new line goes first because in an INI file a key after a section header belongs to that
    // section. ASSERT_TRUE returns from the function it stands in, so this helper has to return
    // void.
    QFile f(SettingsBundle::settingsFile());
    QByteArray kept;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& old : f.readAll().split('\n')) {
            if (!old.startsWith("DevicePosition"))
                kept += old + '\n';
        }
        f.close();
    }
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(line + '\n' + kept);
}

// A Qt message handler is a plain function and cannot capture a list, so it reaches the test's
// list through this pointer. Null means nothing is collected.
QStringList* g_warnings = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (g_warnings && type == QtWarningMsg)
        g_warnings->append(message);
}

TEST_F(MapPositionTest, ThePositionWrittenUnquotedInTheFileIsTakenAndABadOneLoggedOnce)
{
    writeSettingsLineByHand("DevicePosition=37.9757,23.7339");
    const auto position = DevicePosition::shared()->lastKnown();
    ASSERT_TRUE(position.has_value()) << "unquoted, the two halves are read as a list";
    EXPECT_NEAR(position->latitude, 37.9757, 1e-9);
    EXPECT_NEAR(position->longitude, 23.7339, 1e-9);
    writeSettingsLineByHand("DevicePosition=\"38.2466,21.7346\"");
    // value_or keeps a missing position from being dereferenced; the comparison then fails
    // instead.
    EXPECT_NEAR(DevicePosition::shared()->lastKnown().value_or(MapCoordinate{}).latitude, 38.2466, 1e-9);

    QStringList warnings;
    // The list is set before the handler goes in and cleared after the old one is back. The checks
    // on the warnings come after that, so a failing ASSERT cannot leave the handler installed with
    // a pointer to a dead local.
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    writeSettingsLineByHand("DevicePosition=north,23.7339");
    // Three reads of the same bad value may log only one warning between them, and the good value
    // written next must add none.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(DevicePosition::shared()->lastKnown().has_value());
    writeSettingsLineByHand("DevicePosition=37.9757,23.7339");
    EXPECT_TRUE(DevicePosition::shared()->lastKnown().has_value());
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("DevicePosition"))) << warnings.first().toStdString();
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("north,23.7339"))) << warnings.first().toStdString();
}

} // namespace
