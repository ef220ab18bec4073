#pragma once

#include "ui/XLNViewController.h"

#include <QVariantMap>

// One amount row of the register's closing sections and of the cashier resume: a dictionary with "code",
// "paywayType", "paywayDescr" (a translation key or a payment way's description) and "sumValue"
// (skeleton; being written).
class CashRegisterDetailTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit CashRegisterDetailTableViewCell(QWidget* parent = nullptr);

    QVariantMap paywayDict() const { return m_paywayDict; }
    void setPaywayDict(const QVariantMap& paywayDict);
    bool loadForResume() const { return m_loadForResume; }
    void setLoadForResume(bool loadForResume);
    // The look of a section total.
    void loadAsFooterView();

private:
    QVariantMap m_paywayDict;
    bool m_loadForResume = false;
};
