/*
 * Adds the retail state to the base fixture around each test: first the database and its data
 * folder, then the globals installed as delegate. TearDown takes the screen down before any of
 * that.
 */
#include "support/RetailScreenTest.h"

#include "app/GlobalsDelegateObject.h"

void RetailScreenTest::SetUp()
{
    ScreenTest::SetUp();
    db = std::make_unique<TempDatabase>();
    m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", db->dir().toUtf8());
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    GlobalsDelegateObject::applyLastSalesmanCode(QString());
    globals = std::make_unique<GlobalsRetail>();
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());
    GlobalsRetail::applyLastActiveDate(QDateTime());
}

void RetailScreenTest::TearDown()
{
    // Must come first: dismissing what is on screen and running queued events may still reach the
    // globals and the database.
    ScreenTest::TearDown();
    GlobalsRetail::applyLastActiveDate(QDateTime());
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    globals.reset();
    db.reset();
    // qgetenv answers an empty array for an unset variable, so an empty previous value is put back
    // as unset.
    if (m_previousDataDir.isEmpty())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
}
