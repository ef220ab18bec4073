/*
 * Turns text into a latitude and longitude in decimal degrees, or into nothing when a half is
 * missing, is not a number or is out of range.
 */
#include "location/MapCoordinate.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

std::optional<MapCoordinate> MapCoordinate::fromTexts(const QString& latitude, const QString& longitude)
{
    const QString lat = latitude.trimmed();
    const QString lon = longitude.trimmed();
    if (lat.isEmpty() || lon.isEmpty())
        return std::nullopt;
    bool latOk = false;
    bool lonOk = false;
    const double la = QLocale::c().toDouble(lat, &latOk);
    const double lo = QLocale::c().toDouble(lon, &lonOk);
    // NaN would pass both range checks, since comparisons with it are false; `isfinite` refuses
    // it.
    if (!latOk || !lonOk || !std::isfinite(la) || !std::isfinite(lo) || std::abs(la) > 90 || std::abs(lo) > 180)
        return std::nullopt;
    return MapCoordinate{la, lo};
}

std::optional<MapCoordinate> MapCoordinate::fromText(const QString& latitudeAndLongitude)
{
    const QStringList parts = latitudeAndLongitude.split(QLatin1Char(','));
    // Decimal commas are refused: "37,9,23,7" gives four parts.
    if (parts.size() != 2)
        return std::nullopt;
    return fromTexts(parts.at(0), parts.at(1));
}
