#pragma once

#include <QLoggingCategory>

// Log lines of the back-office and synchronisation layer. Secrets (API keys) never reach them.
Q_DECLARE_LOGGING_CATEGORY(lcSync)
