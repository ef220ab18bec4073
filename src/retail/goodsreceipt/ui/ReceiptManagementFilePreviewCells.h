#pragma once

#include "retail/goodsreceipt/ReceiptTranDetailObject.h"
#include "ui/controls/FilePreviewCollectionViewCell.h"

#include <QMetaType>

Q_DECLARE_METATYPE(ReceiptTranDetailObjectPtr)
Q_DECLARE_METATYPE(ReceiptTranDetailObjects)

// The goods-receipt report's views, known to the file preview by the prefix "ReceiptManagementFilePreview".
void registerReceiptManagementFilePreviewCellClasses();

// The receipt block: number, users and times.
class ReceiptManagementFilePreviewReportCollectionViewCell : public FilePreviewCollectionViewCell {
    Q_OBJECT
public:
    explicit ReceiptManagementFilePreviewReportCollectionViewCell(QWidget* parent = nullptr);
    void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object) override;
    XLNLabel* numberLabel() const { return m_values.value(0); }
    XLNLabel* userLabel() const { return m_values.value(1); }

private:
    QList<XLNLabel*> m_titles;
    QList<XLNLabel*> m_values;
};

// One report row: description, code and the three quantities.
class ReceiptManagementFilePreviewCollectionViewCell : public FilePreviewCollectionViewCell {
    Q_OBJECT
public:
    explicit ReceiptManagementFilePreviewCollectionViewCell(QWidget* parent = nullptr);
    void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object) override;
    QStringList quantityTexts() const;

private:
    XLNLabel* m_descr;
    XLNLabel* m_code;
    XLNLabel* m_doc;
    XLNLabel* m_scan;
    XLNLabel* m_diff;
};

// Every header and footer: a title and, over a list of rows, the sums of its three quantities.
class ReceiptManagementFilePreviewCollectionViewHeaderFooterView : public FilePreviewCollectionViewHeaderFooterReusableView {
    Q_OBJECT
public:
    explicit ReceiptManagementFilePreviewCollectionViewHeaderFooterView(QWidget* parent = nullptr);
    void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object) override;
    void loadAsHeader() override;
    void loadAsFooter() override;
    void loadAsCollectionHeader() override;
    void loadAsCollectionFooter() override;
    XLNLabel* reportTitleLabel() const { return m_title; }
    QStringList totalTexts() const;

private:
    XLNLabel* m_title;
    XLNLabel* m_doc;
    XLNLabel* m_scan;
    XLNLabel* m_diff;
    QWidget* m_topLine;
    QWidget* m_bottomLine;
};
