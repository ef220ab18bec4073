#pragma once

#include "retail/goodsreceipt/ReceiptTranGrouping.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerTableViewCell.h"

#include <QPointer>

class ReceiptTranDetailMethods;

// One box of the receipt in the box list: its title, the notes it came with, a mark when notes were typed
// at the receipt, the notes button and the completed switch. Pseudo boxes (no stored row) show neither
// button: there is nothing to annotate or mark.
class ReceiptTranDetailBoxTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit ReceiptTranDetailBoxTableViewCell(QWidget* parent = nullptr);

    void loadWithTranDetailMethodsForRow(ReceiptTranDetailMethods* methods, int row);
    ReceiptTranBoxPtr tranBox() const { return m_box; }
    void setSelected(bool selected) override;

    void didNoteButtonTapped() { emit notesRequested(this); }
    // Flips the completed mark and saves the box; a failed save puts the mark back and reports.
    bool didCompletedButtonTapped(Error* error = nullptr);

    XLNLabel* boxNumberLabel() const { return m_numberLabel; }
    XLNLabel* boxNotesLabel() const { return m_notesLabel; }
    QWidget* bulletView() const { return m_bullet; }
    XLNButton* notesButton() const { return m_notesButton; }
    XLNButton* completedButton() const { return m_completedButton; }

signals:
    void notesRequested(ReceiptTranDetailBoxTableViewCell* cell);
    void completedSaveFailed(const Error& error);

private:
    void refreshCompleted();

    QPointer<ReceiptTranDetailMethods> m_methods;
    ReceiptTranBoxPtr m_box;
    XLNLabel* m_numberLabel;
    XLNLabel* m_notesLabel;
    QWidget* m_bullet;
    XLNButton* m_notesButton;
    XLNButton* m_completedButton;
};

// A box in the box search: its title, notes and completed mark.
class ReceiptTranBoxSearchTableViewCell : public ModelDataPickerTableViewCell {
    Q_OBJECT
public:
    explicit ReceiptTranBoxSearchTableViewCell(QWidget* parent = nullptr);
    void updateUI() override;
};
