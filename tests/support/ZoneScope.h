#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The process's time zone for one test, the earlier one back at its end. Athens moves its clocks at the
// end of March (03:00 becomes 04:00: 03:00-03:59 never happens) and of October (04:00 becomes 03:00:
// 03:00-03:59 happens twice).
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
        : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    QByteArray m_old;
};
