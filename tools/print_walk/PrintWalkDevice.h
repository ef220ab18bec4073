#pragma once

#include "core/Error.h"

#include <QString>

// The walk's device: a fresh demo device in a folder of its own, made as the application makes one on its
// first start (demo packet, demo printer, print server and e-invoicing peers on their demo ports), so that
// the walk's sales never reach the developer's own data folder. The week of demo documents is left out
// unless TAMEIO_NO_DEMO_DOCUMENTS says otherwise: the walk needs only its own sale.
class PrintWalkDevice {
public:
    // Makes `folder` the process's data folder and prepares it. The data folder it replaced is kept for
    // `demoPrintFolder`.
    static bool prepareInFolderWithError(const QString& folder, Error* error);
    // Where the demo peers file what they print: the developer's data folder, which they run in.
    static QString demoPrintFolder();
};
