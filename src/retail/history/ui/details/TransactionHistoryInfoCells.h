#pragma once

#include "ui/XLNTableView.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/ModelTableViewCell.h"

// The rows of a document's details: a main row (caption and value), a detail row (caption, amount, bracket
// text, arrow) or the payments row with its inner list, and one payment of that list. Each takes a
// ModelDataPickerObject row as its model object.
class TransactionHistoryMainInfoTableViewCell : public ModelTableViewCell {
    Q_OBJECT
public:
    explicit TransactionHistoryMainInfoTableViewCell(QWidget* parent = nullptr);
    void applySkin() override;
    void applyLanguage() override;
    void updateUI() override;

    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNLabel* descriptionLabel() const { return m_descriptionLabel; }
    XLNImageView* rightImageView() const { return m_rightImageView; }

private:
    XLNLabel* m_titleLabel;
    XLNLabel* m_descriptionLabel;
    XLNImageView* m_rightImageView;
};

class TransactionHistoryPaywayTableViewCell : public ModelTableViewCell {
    Q_OBJECT
public:
    explicit TransactionHistoryPaywayTableViewCell(QWidget* parent = nullptr);
    void applySkin() override;
    void applyLanguage() override;
    void updateUI() override;

    XLNLabel* descriptionLabel() const { return m_descriptionLabel; }
    XLNLabel* valueLabel() const { return m_valueLabel; }

private:
    XLNLabel* m_descriptionLabel;
    XLNLabel* m_valueLabel;
};

class TransactionHistoryDetailsInfoTableViewCell : public ModelTableViewCell, public XLNTableViewDataSource {
    Q_OBJECT
public:
    static inline const QString paywayCellIdentifier = QStringLiteral("salesHistoryPaywayDetailsCellIdentifier");

    explicit TransactionHistoryDetailsInfoTableViewCell(QWidget* parent = nullptr);
    void applySkin() override;
    void applyLanguage() override;
    void updateUI() override;

    XLNLabel* descriptionLabel() const { return m_descriptionLabel; }
    XLNLabel* valueLabel() const { return m_valueLabel; }
    XLNLabel* qtyLabel() const { return m_qtyLabel; }
    XLNTableView* paywayMethodsTableView() const { return m_paywayTable; }
    XLNImageView* rightArrowImageView() const { return m_rightArrow; }
    XLNImageView* leftArrowImageView() const { return m_leftArrow; }
    ModelDataPickerObjectList paywayMethodsArray() const { return m_paywayMethods; }
    // The room the right arrow takes (0 on a row that cannot be tapped).
    int rightArrowHeight() const { return m_rightArrowHeight; }
    // The height of a row of the inner list.
    int paywayRowHeight() const { return m_paywayMethods.size() == 1 ? 60 : 40; }

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

private:
    XLNView* m_mainView;
    XLNLabel* m_descriptionLabel;
    XLNLabel* m_valueLabel;
    XLNLabel* m_qtyLabel;
    XLNImageView* m_leftArrow;
    XLNImageView* m_rightArrow;
    XLNTableView* m_paywayTable;
    ModelDataPickerObjectList m_paywayMethods;
    int m_rightArrowHeight = 30;
};
