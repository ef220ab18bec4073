#pragma once

#include "retail/history/RetailTransactionsObject.h"
#include "ui/controls/ModelTableViewCell.h"

// One row of a history list: the time, customer, document type with its colour, number, status, total, a
// transformation mark and an e-invoicing error mark. Set up as a header it is the column-title row.
class TransactionsHistoryTableViewCell : public ModelTableViewCell {
    Q_OBJECT
public:
    // States of the transformation mark.
    enum TransformationState { NoMark = 0, CanBeTransformed = 2, TransformedTo = 3, TransformedFrom = 4 };
    // Room for two lines of the body type (customer and type names wrap) and the row's margins.
    static constexpr int RowHeight = 64;

    explicit TransactionsHistoryTableViewCell(QWidget* parent = nullptr);
    // Whether the row shows that its e-invoice was not sent, and the height it then needs: the status
    // with two caption lines under it.
    static bool showsMyDataError(const RetailTransactionsObject& row, bool myDataEnabled);
    static int rowHeightFor(const RetailTransactionsObject& row, bool myDataEnabled);

    void applySkin() override;
    void applyLanguage() override;
    // The column titles; no arrow, no error mark, no transformation mark.
    void loadAsHeader();
    bool isHeader() const { return m_isHeader; }
    void updateUI() override;
    void setSelected(bool selected) override;

    void setIsMyDataEnabled(bool enabled) { m_isMyDataEnabled = enabled; }
    bool isMyDataEnabled() const { return m_isMyDataEnabled; }

    XLNView* mainView() const { return m_mainView; }
    XLNLabel* dateLabel() const { return m_dateLabel; }
    XLNLabel* customerLabel() const { return m_customerLabel; }
    XLNLabel* typeLabel() const { return m_typeLabel; }
    XLNLabel* numberLabel() const { return m_numberLabel; }
    XLNLabel* statusLabel() const { return m_statusLabel; }
    XLNLabel* valueLabel() const { return m_valueLabel; }
    XLNLabel* myDataErrorLabel() const { return m_myDataErrorLabel; }
    XLNImageView* typeImageView() const { return m_typeImageView; }
    XLNImageView* buttonImageView() const { return m_buttonImageView; }
    XLNImageView* transformationStatusImageView() const { return m_transformationImageView; }
    XLNImageView* statusImageView() const { return m_statusImageView; }
    // The theme names the row uses now (for tests and the fit check).
    QString statusTextColorName() const { return m_statusColorName; }
    QString backgroundColorName() const { return m_backgroundColorName; }
    QString typeColorName() const { return m_typeColorName; }
    QString mainFontName() const { return m_mainFontName; }

private:
    void applyMainFontName(const QString& fontRole);
    void refreshTypeColor();

    XLNView* m_mainView;
    XLNImageView* m_typeImageView;
    XLNLabel* m_dateLabel;
    XLNLabel* m_customerLabel;
    XLNLabel* m_typeLabel;
    XLNLabel* m_numberLabel;
    XLNLabel* m_statusLabel;
    XLNImageView* m_statusImageView;
    XLNLabel* m_myDataErrorLabel;
    XLNImageView* m_transformationImageView;
    XLNLabel* m_valueLabel;
    XLNImageView* m_buttonImageView;
    bool m_isMyDataEnabled = false;
    bool m_isHeader = false;
    QString m_statusColorName;
    QString m_backgroundColorName = QStringLiteral("defaultListCellBackgroundColor");
    QString m_typeColorName;
    QString m_mainFontName = QStringLiteral("fontBody");
};
