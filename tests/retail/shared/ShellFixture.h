#pragma once

#include "support/TempDatabase.h"

#include "core/NotificationCenter.h"
#include "retail/shared/GlobalsRetail.h"

#include <QDateTime>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

// Records the notifications of some names, in the order they were posted.
class NotificationRecorder : public QObject {
public:
    explicit NotificationRecorder(const QStringList& names);
    QList<Notification> received;
    int count(const QString& name) const;
    // The object of the last notification of that name.
    QVariant lastObject(const QString& name) const;
};

// A logged-in session on a fresh database: store "S1", device "PDA1", user "U1", register "CR1", a data
// folder of its own for the settings, and a GlobalsRetail installed as the globals delegate.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows written straight to the tables, as synchronisation or an earlier session left them.
    void addPayway(const QString& code, int type, const QString& descr = {});
    void addPosPerStore(const QString& store, const QString& cashRegister, int isMain, const QDateTime& from,
                        const QDateTime& to);
    void addOpening(qint64 map, const QString& iuser, const QDateTime& start, const QDateTime& finish = {},
                    int closed = 0, const QString& store = "S1", const QString& cashRegister = "CR1",
                    const QString& pda = "PDA1");
    void addDetail(qint64 map, int line, int type, int sign, double amount, std::optional<qint64> mapCt = {},
                   const QString& pdaCt = {});
    void addCt(qint64 map, int line, const QString& payway, int sign, double value, std::optional<qint64> mapTranPos,
               int canceled = 0, const QString& store = "S1", const QString& cashRegister = "CR1",
               const QString& pda = "PDA1");
    void addCashierAttendance(qint64 map, const QString& iuser, const QDateTime& start, const QString& store = "S1");
    void addSalesmanAttendance(qint64 map, const QString& iuser, const QDateTime& start, const QDateTime& finish = {});
    void addDt(qint64 map, const QString& doccode, std::optional<qint64> seqNr, std::optional<qint64> mapTranPos = {},
               const QDateTime& curdate = {}, const QString& cashRegister = "CR1");

    static QDateTime at(const QString& text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm"); }

    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;

private:
    QByteArray m_previousDataDir;
};
