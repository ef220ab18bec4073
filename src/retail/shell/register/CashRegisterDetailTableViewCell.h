#pragma once

#include "ui/XLNViewController.h"

#include <QVariantMap>

class QFrame;

// One amount row of the register's closing sections and of the cashier resume: a dictionary with "code",
// "paywayType", "paywayDescr" (a translation key or a payment way's description) and "sumValue". Rows
// "fixed" (the stated initial value) and "remaining" (the previous balance) lead nowhere and show no arrow.
class CashRegisterDetailTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    static constexpr int RowHeight = 40;

    explicit CashRegisterDetailTableViewCell(QWidget* parent = nullptr);

    QVariantMap paywayDict() const { return m_paywayDict; }
    void setPaywayDict(const QVariantMap& paywayDict);
    bool loadForResume() const { return m_loadForResume; }
    // True also gives the resume look.
    void setLoadForResume(bool loadForResume);
    // The look of a section total.
    void loadAsFooterView();
    bool isFooterView() const { return m_isFooterView; }

    void updateUI() override;
    void applySkin() override;

    XLNView* mainView() const { return m_mainView; }
    XLNLabel* paywayTitleLabel() const { return m_paywayTitleLabel; }
    XLNLabel* paywayValueLabel() const { return m_paywayValueLabel; }
    // Null once the arrow was removed.
    XLNImageView* arrowImageView() const { return m_arrowImageView; }
    // Whether a tap on the row leads anywhere.
    static bool isPaywayRowCode(const QString& code);

    // The sections of amount rows, shared by the closing, the resume and its report. A section's key is a
    // payment-way type: 1 cash, 2 cards, 3 gift cards, anything else other.
    static QString captionForPaywayType(qint64 paywayType);
    // The total closing a section: the cash section's total is what stays in the drawer.
    static QString totalCaptionForSection(bool cashSection);
    // What the opening found beside the stated float: a surplus when more, a shortfall when less.
    static QString previousBalanceCaption(double previousBalance);
    static QVariantMap totalRow(bool cashSection, double sum);
    // A row saying in words (a translation key) that the figures in its place could not be read. Such a
    // row stands for its whole section: the section shows no total, as one made of what was read is wrong.
    static QVariantMap unreadRow(const QString& captionKey);
    static bool showsTotal(const QList<QVariantMap>& rows);
    // The rows' amounts added up cent by cent; `skipFixed` leaves out the stated initial value.
    static double sumOfRows(const QList<QVariantMap>& rows, bool skipFixed = false);

private:
    void removeArrowImageView();
    void applyMargins(int margin, int vertical = 0);

    QVariantMap m_paywayDict;
    bool m_loadForResume = false;
    bool m_isFooterView = false;
    XLNView* m_mainView;
    XLNLabel* m_paywayTitleLabel;
    XLNLabel* m_paywayValueLabel;
    QPointer<XLNImageView> m_arrowImageView;
    QFrame* m_separator;
};
