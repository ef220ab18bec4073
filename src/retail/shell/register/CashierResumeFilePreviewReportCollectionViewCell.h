#pragma once

#include "ui/controls/FilePreviewCollectionViewCell.h"

class PosTranMaster;

// The head of the cashier report: the register, the cashier, start and end, closing status, signature and
// notes of the opening the report object carries.
class CashierResumeFilePreviewReportCollectionViewCell : public FilePreviewCollectionViewCell {
    Q_OBJECT
public:
    explicit CashierResumeFilePreviewReportCollectionViewCell(QWidget* parent = nullptr);

    void applySkin() override;
    void applyLanguage() override;
    // Fills the cell only when the object's `object` is a register opening.
    void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& object) override;

    // "labelCashResume" and the description of the device's register.
    static QString getReportTitleForCashRegister();
    // The opening a report object carries, or nullptr.
    static std::shared_ptr<PosTranMaster> posTranMasterFromObject(const QVariant& object);

    XLNLabel* cashierNameTitleLabel() const { return m_cashierNameTitleLabel; }
    XLNLabel* cashierNameLabel() const { return m_cashierNameLabel; }
    XLNLabel* startDateTitleLabel() const { return m_startDateTitleLabel; }
    XLNLabel* finishDateTitleLabel() const { return m_finishDateTitleLabel; }
    XLNLabel* startDateLabel() const { return m_startDateLabel; }
    XLNLabel* finishDateLabel() const { return m_finishDateLabel; }
    XLNLabel* statusTitleLabel() const { return m_statusTitleLabel; }
    XLNLabel* statusLabel() const { return m_statusLabel; }
    XLNLabel* hasSignTitleLabel() const { return m_hasSignTitleLabel; }
    XLNLabel* hasSignLabel() const { return m_hasSignLabel; }
    XLNImageView* statusImageView() const { return m_statusImageView; }
    XLNImageView* hasSignImageView() const { return m_hasSignImageView; }
    XLNLabel* notesTitleLabel() const { return m_notesTitleLabel; }
    XLNLabel* notesLabel() const { return m_notesLabel; }

private:
    XLNLabel* m_cashierNameTitleLabel;
    XLNLabel* m_cashierNameLabel;
    XLNLabel* m_startDateTitleLabel;
    XLNLabel* m_finishDateTitleLabel;
    XLNLabel* m_startDateLabel;
    XLNLabel* m_finishDateLabel;
    XLNLabel* m_statusTitleLabel;
    XLNLabel* m_statusLabel;
    XLNLabel* m_hasSignTitleLabel;
    XLNLabel* m_hasSignLabel;
    XLNImageView* m_statusImageView;
    XLNImageView* m_hasSignImageView;
    XLNLabel* m_notesTitleLabel;
    XLNLabel* m_notesLabel;
};
