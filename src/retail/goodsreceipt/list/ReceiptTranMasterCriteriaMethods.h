#pragma once

#include "core/GlobalMethods.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "ui/controls/CriteriaMethods.h"

#include <QDate>

#include <memory>

// How goods receipts are searched: by period (of `insdate`), by a source document's number and by its
// trade code (anywhere in the text). A receipt with several source documents is listed once, newest first.
class ReceiptTranMasterCriteriaMethods : public CriteriaMethods {
public:
    QString classNameString() const override { return QStringLiteral("ReceiptTranMaster"); }
    QString tableName() const override { return QStringLiteral("receipt_tran_master"); }
    bool isDistinctSelect() const override { return true; }
    QString getFieldsToSortString() const override;
    QList<Criterio> defaultModelClassOrderedCriteria() const override;
    QHash<QString, QString> modelClassCriteriaTablesToJoinDictionary() const override;
    QHash<QString, QString> modelClassCriteriaToChangeSqlWhere() const override;
    QStringList modelClassCriteriaForSqlOperatorDoubleLike() const override
    {
        return {QStringLiteral("doc_tradecode")};
    }
    QString checkIfShouldChangeCriterioColumnNameForCriterio(const Criterio& criterio) const override;
    // The default period runs from the start of the day 10 days before `today` to the end of `today`
    // (by calendar day, so a change of summer time does not move it); today by the application's clock.
    QList<Criterio> modelClassCriteriaArray() const override
    {
        return modelClassCriteriaArrayForToday(GlobalMethods::now().date());
    }
    QList<Criterio> modelClassCriteriaArrayForToday(const QDate& today) const;

    // The receipt headers matching the criteria.
    QList<std::shared_ptr<ReceiptTranMaster>> executeLocalQueryFromDatabaseForCriteria(const QList<Criterio>& criteria,
                                                                                      Error* error = nullptr) const;
};
