#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One search criterion of a searchable list: a column of a table, how it is shown (title, picker, switch)
// and its value. A period is a value of two dates (`periodFrom`, `periodTo`).
struct Criterio {
    QString tableName;  // the record class ("ReceiptTranMaster")
    QString columnName;
    QString titleTranslationKey;
    QString pickerClass;
    bool multiselect = false;
    int multiselectNumOfValues = 0;
    int sort = 0;
    bool isSwitch = false;
    QVariant defaultValue;
    QVariant value;
    QDateTime periodFrom;
    QDateTime periodTo;

    bool isPeriod() const { return periodFrom.isValid() || periodTo.isValid(); }
    bool hasValue() const { return isPeriod() || (!value.isNull() && !value.toString().isEmpty()); }
};

// The criteria of a list, in the order shown.
class CriteriaList {
public:
    // One bare criterion per column, of the class's table, sorted as given.
    static QList<Criterio> getDefaultCriteriaForListArray(const QStringList& columns, const QString& tableName);
};

// What a record class says about searching it; the host builds the local query from these answers.
// Every value is bound: a "%@" in a condition becomes a parameter, and a double LIKE puts the "%" inside
// the bound value, so nothing typed reaches the statement's text.
class CriteriaMethods {
public:
    virtual ~CriteriaMethods() = default;

    virtual QString classNameString() const = 0;
    virtual QString tableName() const = 0;
    virtual bool isDistinctSelect() const { return false; }
    virtual QString getFieldsToSortString() const { return {}; }
    virtual QList<Criterio> defaultModelClassOrderedCriteria() const { return {}; }
    virtual QHash<QString, QString> modelClassCriteriaTablesToJoinDictionary() const { return {}; }
    virtual QHash<QString, QString> modelClassCriteriaToChangeSqlWhere() const { return {}; }
    virtual QStringList modelClassCriteriaForSqlOperatorDoubleLike() const { return {}; }
    virtual QString checkIfShouldChangeCriterioColumnNameForCriterio(const Criterio& criterio) const
    {
        return criterio.columnName.toLower();
    }
    virtual QList<Criterio> modelClassCriteriaArray() const = 0;

    struct LocalQuery {
        QString sql;
        QVariantList binds;
    };
    // SELECT [DISTINCT] <table>.* FROM <table> <joins> WHERE <criteria> ORDER BY <sort>. Criteria without
    // a value add nothing. A column name that is not a plain identifier is refused (error, empty query).
    LocalQuery localQueryForCriteria(const QList<Criterio>& criteria, Error* error = nullptr) const;
};
