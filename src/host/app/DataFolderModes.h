#pragma once

#include <QString>

// The data folder holds the sales, the back-office key and the device's lists: readable by its owner only.
// A folder made by an earlier build (or copied in by hand) may be open to others; the start closes it.
class DataFolderModes {
public:
    // The folder becomes 700 (unless it is shared on purpose: sticky, the home folder, the root), the
    // application's files in it (the database and its journals, the lock, the settings, the passwords, the
    // peers' log) 600, and its folders (Library, backups, the demo peers') 700 with everything in them 600;
    // links and anything else are left alone.
    static void makeOwnerOnly(const QString& folder);
};
