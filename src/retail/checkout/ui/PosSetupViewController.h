#pragma once

#include "retail/checkout/SetupPos.h"
#include "retail/checkout/ui/PosSetupEditViewController.h"
#include "retail/checkout/ui/PosSetupTableViewCell.h"
#include "ui/AlertControllerMethods.h"
#include "ui/SettingsSaveBarItem.h"
#include "ui/XLNViewController.h"

#include <memory>
#include <optional>

class QVBoxLayout;

// The device's card terminals: add, edit, delete, choose the active one. Changes stay on screen until the
// save item posts "UpdateSetupPosPlist"; only then is setupPos.plist written.
class PosSetupViewController : public XLNViewController,
                               public PosSetupEditViewControllerDelegate,
                               public PosSetupTableViewCellDelegate,
                               public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    static inline const QString UpdateSetupPosPlistNotif = QStringLiteral("UpdateSetupPosPlist");
    static inline const QString PosSetupChanged = QStringLiteral("Pos Setup Changed");
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("PosSetupViewController"); }

    explicit PosSetupViewController(QWidget* parent = nullptr);

    SetupPos::PosArray posMutableArray();
    // "%d %@": the active terminals and the word for them.
    QString displayValue();
    // The same for the terminals the file holds (the settings list's row).
    static QString savedDisplayValue();
    SettingsSaveBarItem* editTableViewItem() const { return m_saveItem.get(); }

    void loadView() override;
    void viewDidLoad() override;
    void notificationCenter(const Notification& notification) override;
    void didDoneButtonTapped(QObject* sender) override;
    // Back to the settings: changes not saved are given up only after the user agrees.
    void didBackButtonTapped(QObject* sender) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    // The form for a terminal of the list, or a new one (row -1).
    PosSetupEditViewController* openPosForm(int row = -1);
    bool posSetupEditViewControllerShouldDismissWithNewPosDictAndOldPosDict(
        PosSetupEditViewController* vc, const QVariantMap& newPos, const std::optional<QVariantMap>& oldPos) override;
    bool addNewPosObjectWithOldPosObjectFromVC(const QVariantMap& newPos, const std::optional<QVariantMap>& oldPos,
                                               XLNViewController* vc);
    void setPosActive(int row, bool active);
    // The delete button: asks first, naming the terminal; only the red verb deletes it.
    void askToDeletePos(int row);
    void deletePos(int row);

    void posSetupTableViewCellDelegateShouldEditPosDictionaryWithActiveStatus(PosSetupTableViewCell* cell,
                                                                           const QVariantMap& pos,
                                                                           bool active) override;
    void posSetupTableViewCellDidTapEdit(PosSetupTableViewCell* cell) override;
    void posSetupTableViewCellDidTapDelete(PosSetupTableViewCell* cell) override;

    QList<PosSetupTableViewCell*> posRows() const { return m_rows; }

private:
    void reloadTable();
    void markChanged();

    std::optional<SetupPos::PosArray> m_posArray;
    bool m_loaded = false;
    std::unique_ptr<SettingsSaveBarItem> m_saveItem;
    QWidget* m_listWidget = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<PosSetupTableViewCell*> m_rows;
    XLNLabel* m_emptyLabel = nullptr;
};
