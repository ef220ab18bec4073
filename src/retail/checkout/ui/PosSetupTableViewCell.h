#pragma once

#include "ui/XLNViewController.h"

#include <QVariantMap>

class PosSetupTableViewCell;

class PosSetupTableViewCellDelegate {
public:
    virtual ~PosSetupTableViewCellDelegate() = default;
    // The cell's switch was turned: the terminal and the state it asks for.
    virtual void posSetupTableViewCellDelegateShouldEditPosDictionaryWithActiveStatus(PosSetupTableViewCell* cell,
                                                                                   const QVariantMap& pos,
                                                                                   bool active) = 0;
    virtual void posSetupTableViewCellDidTapEdit(PosSetupTableViewCell* cell) = 0;
    virtual void posSetupTableViewCellDidTapDelete(PosSetupTableViewCell* cell) = 0;
};

// One card terminal of the list: its active switch, its name and address, Edit, and Delete in red.
// A tap on the row itself edits it too.
class PosSetupTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit PosSetupTableViewCell(QWidget* parent = nullptr);

    void setPosDictionary(const QVariantMap& pos);
    QVariantMap posDictionary() const { return m_posDictionary; }
    bool isPosActive() const { return m_isPosActive; }
    void setDelegate(PosSetupTableViewCellDelegate* delegate) { m_delegate = delegate; }

    XLNLabel* descrLabel() const { return m_descrLabel; }
    XLNButton* selectButton() const { return m_selectButton; }
    XLNButton* editButton() const { return m_editButton; }
    XLNButton* deleteButton() const { return m_deleteButton; }

    void applyLanguage() override;

    // Flips the switch and tells the delegate, as a tap on it does.
    void didSelectButtonTapped();

private:
    void showActive();

    QVariantMap m_posDictionary;
    bool m_isPosActive = false;
    PosSetupTableViewCellDelegate* m_delegate = nullptr;
    XLNLabel* m_descrLabel = nullptr;
    XLNButton* m_selectButton = nullptr;
    XLNButton* m_editButton = nullptr;
    XLNButton* m_deleteButton = nullptr;
};
