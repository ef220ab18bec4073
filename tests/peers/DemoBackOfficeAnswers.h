#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The answers of the demo back office, read from a file (resources/demo/backoffice.json): per procedure,
// entries of named parameters to match ("when") and the rows to answer. A statement is
// "EXEC <procedure> @name = N'text',@other = 12". Dates written "{days:-N HH:mm}" are resolved against
// `today` when answering; list rows (cell 5 a date) outside @fdate..@tdate are left out.
class DemoBackOfficeAnswers {
public:
    bool loadFile(const QString& path, QString* problem = nullptr);
    // The stock the device was given (a synchronisation packet's item_balance_inventory): the stores'
    // rows of the stock-per-store answer then say what the device holds, as one back office would.
    bool loadStockFromPacket(const QString& path, QString* problem = nullptr);
    // True when the statement names a known procedure (rows may still be none).
    bool answer(const QString& statement, const QDate& today, QList<QStringList>* rows) const;

    // The named parameters of a statement, values unquoted ('' back to ').
    static QMap<QString, QString> namedParameters(const QString& statement);
    static QString procedureName(const QString& statement);

private:
    void storeStockInto(const QString& procedure, const QMap<QString, QString>& params, QStringList& row) const;

    QJsonObject m_procedures;
    // item -> batch number -> store -> stock
    QMap<QString, QMap<QString, QMap<QString, double>>> m_stock;
};
