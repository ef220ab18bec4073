#pragma once

#include "core/Error.h"

#include <QString>
#include <QStringList>

// Finished documents an upgrade found numbered with a number another finished document of the same numbering
// held before them (an earlier build gave it twice). The upgrade names them instead of failing; the start tells
// them once, in the log and to the manager.
class SharedDocumentNumbers {
public:
    // The documents not yet told ("RCP A 60"), marked told in the same write; empty when none. False (and
    // `error`) when they could not be read or marked: they are told at a later start.
    static bool takeUntold(QStringList* named, Error* error);
    // What the start tells of `named`.
    static QString noticeText(const QStringList& named);
};
