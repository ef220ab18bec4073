#pragma once

#include <QString>

#include <optional>

// A point on the earth in decimal degrees.
struct MapCoordinate {
    double latitude = 0;
    double longitude = 0;

    // The coordinate of two texts in decimal degrees (C locale, "37.9757"); none when either is empty,
    // not a number, or outside +-90 / +-180.
    static std::optional<MapCoordinate> fromTexts(const QString& latitude, const QString& longitude);
    // The same from one "latitude,longitude" text, as the settings file keeps it.
    static std::optional<MapCoordinate> fromText(const QString& latitudeAndLongitude);
};
