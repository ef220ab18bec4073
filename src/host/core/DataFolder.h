#pragma once

#include <QString>

// Where the device keeps its data: TAMEIO_DATA_DIR, else the user's application data folder.
// It holds the database and the Library folder of the device's property lists.
class DataFolder {
public:
    static QString path();
    static QString databaseFile();
    static QString libraryFolder();
};
