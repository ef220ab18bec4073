#pragma once

#include "support/TempDatabase.h"

#include "peers/FakeEInvoicingProvider.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"

#include <QDateTime>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

class MyDataDocumentTrace;

// A till of store "001" (company "CO1", Greece, branch code 3) on register "02" (series "A") of device
// "PDA01", with the provider running on loopback behind service "SRV" (key "secret", VAT 123456789).
// Codes, all e-invoiced: ALP "11.1" (no customer), ALP2 "11.2" (customer, all fields), TPY "1.1"
// (customer, VAT only), PIS "5.1" credit, TIM "2.1", NOMY (no myDATA code). Items X 6.20 at 24 %,
// Y 2.26 at 13 %, both in pieces (unit code 1); Z 5.00 in an unknown VAT category. Payment ways "01"
// cash (code 3) and "10" card (code 7). Customer "C1": afm 987654321, Thessaloniki 54622, Greece.
class EInvoicingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    struct Payment {
        QString payway;
        double value;
    };
    // A finished sale: lines (item, qty), payments, the given number, date and map.
    std::shared_ptr<SalesTransactionObject> finishedSale(const QString& doccode, const QList<std::pair<QString, double>>& lines,
                                                         const QList<Payment>& payments,
                                                         const QString& customer = QString(),
                                                         qint64 map = 240315104207250LL,
                                                         const QDateTime& date = caseADate());
    // Case A: 2 x X and 1 x Y, cash 10.00 + 4.66, number 125.
    std::shared_ptr<SalesTransactionObject> caseASale(const QString& doccode = QStringLiteral("ALP"));
    // A credit note (PIS, 1 x X) made from case A, whose mark 400001234567890 is stored.
    std::shared_ptr<SalesTransactionObject> creditNoteOfCaseA()
    {
        caseASale();
        db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, mark, canceled) "
                "VALUES (?, 'PDA01', 'SRV', 1, '400001234567890', 0)", {240315104207250LL});
        auto credit = finishedSale(QStringLiteral("PIS"), {{QStringLiteral("X"), 1}}, {}, QStringLiteral("C1"),
                                   240315104207999LL);
        db.exec("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative, from_doccode, to_doccode) "
                "VALUES (?, 'PDA01', ?, 'PDA01', 0, 'ALP', 'PIS')", {240315104207250LL, 240315104207999LL});
        return credit;
    }
    static QDateTime caseADate();
    // The stored trace of a document, read again.
    std::shared_ptr<MyDataDocumentTrace> storedTrace(const SalesTransactionObject& sale);
    // A stored trace with JSON, for the resend.
    std::shared_ptr<MyDataDocumentTrace> unsentTrace(qint64 map, qint64 status, const QString& series,
                                                     const QString& curdate);
    static QJsonObject parse(const QByteArray& json);
    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db.scalar(sql, binds); }

    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;
    FakeEInvoicingProvider provider;

private:
    QByteArray m_previousDataDir;
};
