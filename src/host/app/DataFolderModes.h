#pragma once

#include <QString>

// The data folder holds the sales, the back-office key and the device's lists: readable by its owner only.
// A folder made by an earlier build (or copied in by hand) may be open to others; the start closes it.
class DataFolderModes {
public:
    // Every folder below `folder` (itself too) becomes 700 and every file 600; links are left alone.
    static void makeOwnerOnly(const QString& folder);
};
