#pragma once

#include "support/RetailScreenTest.h"

#include "records/Dt.h"

#include <QList>
#include <QStringList>

#include <memory>

// A store whose delivery notes (DAP) may be transformed into invoices (TPY) by the rule DAP -> TPY, both
// numbered on register CR1; customers C0001 and C0004; item X (6.20 at 24 %).
class TransformTest : public RetailScreenTest {
protected:
    void SetUp() override;

    // Finished delivery notes for the customers, oldest first; a failure fails the test.
    QList<std::shared_ptr<Dt>> deliveryNotes(const QStringList& customers);
    qint64 count(const QString& sql, const QVariantList& binds = {});
};
