#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

class Dt;

// One row of a history list: enough of a document to list it and to load it again.
struct RetailTransactionsObject {
    qint64 map = 0;
    QString pda;
    QString doccode;
    QString customer;
    QDateTime curdate;
    double totalvalue = 0;

    // The device's parked documents (dt_temp) of the store's six sale codes, without `exceptCurrentDt`,
    // newest first. A database failure gives an empty list and the error.
    static QList<RetailTransactionsObject> fetchTempRetailSalesHistoryWithError(
        Error* error, const std::shared_ptr<Dt>& exceptCurrentDt = nullptr);
};

Q_DECLARE_METATYPE(RetailTransactionsObject)
Q_DECLARE_METATYPE(QList<RetailTransactionsObject>)
