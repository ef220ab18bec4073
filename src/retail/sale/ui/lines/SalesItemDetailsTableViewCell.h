#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <QPointer>

class Pt;
class QGridLayout;
class QPlainTextEdit;
class SalesItemDetailsTableViewCell;

class SalesItemDetailsTableViewCellDelegate {
public:
    virtual ~SalesItemDetailsTableViewCellDelegate() = default;
    virtual void salesItemDetailsTableViewCellDidCellButtonTapped(SalesItemDetailsTableViewCell* cell, XLNButton* button)
    {
        Q_UNUSED(cell) Q_UNUSED(button)
    }
    virtual void salesItemDetailsTableViewCellDidDiscLimitButtonTapped(SalesItemDetailsTableViewCell* cell,
                                                                       XLNButton* button)
    {
        Q_UNUSED(cell) Q_UNUSED(button)
    }
    virtual void salesItemDetailsTableViewCellDidUnlockButtonTapped(SalesItemDetailsTableViewCell* cell,
                                                                    XLNButton* button)
    {
        Q_UNUSED(cell) Q_UNUSED(button)
    }
    // The locked value itself was tapped: the delegate says it is locked and offers the unlock.
    virtual void salesItemDetailsTableViewCellDidTapLockedValue(SalesItemDetailsTableViewCell* cell)
    {
        Q_UNUSED(cell)
    }
};

// One field row of the line editor: caption, value and the controls of its column (unlock button of a
// locked field, disc-limit button of the discount row, offer mark of the price row, the notes text,
// the description of justification and batch). Numbers are never typed here: a tap asks the delegate.
// Notes are written to the working copy as they are typed.
class SalesItemDetailsTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit SalesItemDetailsTableViewCell(QWidget* parent = nullptr);

    void awakeFromNib() override;
    void applySkin() override;
    void applyLanguage() override;
    void updateUI() override;

    void setModelObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    std::shared_ptr<ModelDataPickerObject> modelObject() const { return m_entry; }
    void setDelegate(SalesItemDetailsTableViewCellDelegate* delegate) { m_delegate = delegate; }
    void setParentViewController(XLNViewController* parent) { m_parentViewController = parent; }

    void didCellButtonTapped(QObject* sender);
    void didDiscLimitButtonTapped(QObject* sender);
    void didUnlockButtonTapped(QObject* sender);
    // A tap on a row that takes no entry now: says why (a locked discount offers its unlock).
    void didTapFadedRow();

    XLNLabel* detailLabel() const { return m_detailLabel; }
    XLNTextField* detailValueTextField() const { return m_valueField; }
    XLNTextField* detailDescrTextField() const { return m_descrField; }
    QPlainTextEdit* notesTextView() const { return m_notes; }
    XLNButton* unlockButton() const { return m_unlockButton; }
    XLNButton* discLimitButton() const { return m_discLimitButton; }
    XLNButton* cellButton() const { return m_cellButton; }
    XLNImageView* discPolicyPriceTypeImageView() const { return m_offerMark; }
    QWidget* textFieldBorderView() const { return m_underline; }
    XLNImageView* arrowImageView() const { return m_arrow; }
    // The caption as built (key translated, with the unit of a discount row).
    QString captionText() const;

    // The height the notes box takes for its text: one line at least (a finger's height), then a line
    // more for every line typed; it never scrolls inside.
    int notesHeightForText() const;

private:
    // The texts a row shows: the value field's, and the description's (or the notes').
    struct FieldTexts {
        QString value;
        QString descr;
    };

    QWidget* buildValueColumn();
    // The offer mark, the disc-limit, unlock and row buttons, right of the value.
    void addRowControls(QGridLayout* grid);
    void connectControls();

    // Every control as an unprotected row without a column of its own shows it.
    void resetControls();
    // What the document's lock on the field leaves to tap.
    void applyProtection(int protection, const QString& code);
    // The controls of the line's column `code`, and the texts it gives.
    FieldTexts showLineColumn(const std::shared_ptr<Pt>& pt, const QString& code);
    // The record's raw value in what `texts` leaves empty.
    void fillFromRecord(const Pt* pt, const QString& code, bool isNotes, FieldTexts& texts);
    void notesDidChange();
    void growNotesToFitText();

    std::shared_ptr<ModelDataPickerObject> m_entry;
    DelegatePointer<SalesItemDetailsTableViewCellDelegate> m_delegate;
    QPointer<XLNViewController> m_parentViewController;
    XLNLabel* m_detailLabel = nullptr;
    XLNTextField* m_valueField = nullptr;
    XLNTextField* m_descrField = nullptr;
    QWidget* m_justificationAndBatchView = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    XLNImageView* m_arrow = nullptr;
    XLNButton* m_unlockButton = nullptr;
    XLNButton* m_discLimitButton = nullptr;
    XLNButton* m_cellButton = nullptr;
    XLNImageView* m_offerMark = nullptr;
    QWidget* m_underline = nullptr;
    QString m_captionKey;
    QString m_captionUnit;
    bool m_filling = false;
};
