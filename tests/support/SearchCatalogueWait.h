#pragma once

#include "ui/transaction/SearchCatalogues.h"

#include <QTest>

// Brings the application's search catalogues up to the database as it now stands (they are read in the
// background) and waits until they are in; false after `ms` without.
inline bool awaitSearchCatalogues(int ms = 30000)
{
    SearchCatalogues::shared().prepare();
    return QTest::qWaitFor([] { return !SearchCatalogues::shared().isReading(); }, ms);
}
