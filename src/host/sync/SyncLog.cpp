/*
 * Defines the shared log category; one "tameio.sync" filter rule covers its lines.
 */
#include "sync/SyncLog.h"

Q_LOGGING_CATEGORY(lcSync, "tameio.sync")
