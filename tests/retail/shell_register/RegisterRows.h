#pragma once

#include "support/TempDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// The register's rows as the tests store them, all of device "PDA1" and user "U1".
namespace RegisterRows {

// An empty string, an invalid date or a missing value is stored as NULL.
inline QVariant orNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

inline QVariant orNull(const QDateTime& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

template <class T>
QVariant orNull(const std::optional<T>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// A row of pos_tran_master on register "CR1".
struct Opening {
    qint64 map = 0;
    QDateTime start{};
    QDateTime finish{}; // NULL when invalid
    int closed = 0;
    std::optional<int> status = 1;
    std::optional<int> hasSign = 0;
    QString notes{};
    QString store = QStringLiteral("S1");
    QDateTime curdate{}; // the start when invalid
};

inline void insertOpening(TempDatabase& db, const Opening& o)
{
    db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, finish, closed, curdate, "
            "status, notes, has_sign) VALUES (?, 'PDA1', ?, 'CR1', 'U1', ?, ?, ?, ?, ?, ?, ?)",
            {o.map, o.store, o.start, orNull(o.finish), o.closed, o.curdate.isValid() ? o.curdate : o.start,
             orNull(o.status), orNull(o.notes), orNull(o.hasSign)});
}

// A line of pos_tran_detail, tied to the ct rows of map_ct when there is one.
inline void insertDetail(TempDatabase& db, qint64 map, int line, int type, int sign, double amount,
                         std::optional<qint64> mapCt = {})
{
    db.exec("INSERT INTO pos_tran_detail (map, pda, line, type, sign, amount, map_ct, pda_ct) "
            "VALUES (?, 'PDA1', ?, ?, ?, ?, ?, ?)",
            {map, line, type, sign, amount, orNull(mapCt), mapCt ? QVariant(QStringLiteral("PDA1")) : QVariant()});
}

// A payment row of ct in store "S1", dated now.
inline void insertCt(TempDatabase& db, qint64 map, int line, const QString& doctype, const QString& payway, int sign,
                     double value, std::optional<qint64> mapTranPos,
                     const QString& cashRegister = QStringLiteral("CR1"), int fromDocument = 0)
{
    db.exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
            "payway_doctype, payway, sign, value, canceled, map_tran_pos) "
            "VALUES (?, 'PDA1', ?, 'S1', ?, 'U1', ?, ?, ?, ?, ?, ?, ?, 0, ?)",
            {map, line, cashRegister, fromDocument, QDateTime::currentDateTime(), QDateTime::currentDateTime(), doctype,
             payway, sign, value, orNull(mapTranPos)});
}

inline void insertSignature(TempDatabase& db, qint64 map, const QByteArray& signature)
{
    db.exec("INSERT INTO pos_tran_master_signature (map, pda, signature) VALUES (?, 'PDA1', ?)", {map, signature});
}

} // namespace RegisterRows
