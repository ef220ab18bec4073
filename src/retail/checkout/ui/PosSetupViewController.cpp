/*
 * Runs the settings page that lists the payment terminals, working on a copy that reaches the
 * store only on saving. posMutableArray reads the copy into m_posArray at first use; adding,
 * editing, switching and deleting change it there, then call markChanged to note unsaved work and
 * reloadTable to rebuild the rows. Rows report taps by their index, and questions are answered
 * later in the alert callback. Saving starts at m_saveItem, and the notification it was made with
 * has the page write the copy.
 */
#include "retail/checkout/ui/PosSetupViewController.h"

#include "core/Language.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

XLNButton* posListButton(const QString& key, QWidget* parent)
{
    auto* b = new XLNButton(key, parent);
    b->setMinimumHeight(XLNMinimumTouchSize);
    b->setMinimumWidth(XLNMinimumTouchSize);
    return b;
}

} // namespace

PosSetupViewController::PosSetupViewController(QWidget* parent) : XLNViewController(parent) {}

// m_loaded is kept apart from m_posArray because the store may give no list at all, and that too
// must be read only once. The caller gets a copy: a change has to be made on m_posArray itself.
SetupPos::PosArray PosSetupViewController::posMutableArray()
{
    if (!m_loaded) {
        m_loaded = true;
        m_posArray = SetupPos::getPosMutableArray();
    }
    return m_posArray.value_or(SetupPos::PosArray());
}

namespace {

// Counts the active terminals, not all of them: three terminals with two active give "2" and the
// translated word.
QString posDisplayValue(const SetupPos::PosArray& list)
{
    int active = 0;
    for (const QVariant& pos : list)
        active += SetupPos::isActivePos(pos.toMap()) ? 1 : 0;
    return QStringLiteral("%1 %2").arg(active).arg(Language::translate(QStringLiteral("labelSelected")));
}

} // namespace

QString PosSetupViewController::displayValue()
{
    return posDisplayValue(posMutableArray());
}

// Reads the store anew, so edits not yet saved do not count here, while displayValue includes
// them.
QString PosSetupViewController::savedDisplayValue()
{
    return posDisplayValue(SetupPos::getPosMutableArray().value_or(SetupPos::PosArray()));
}

void PosSetupViewController::loadView()
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto* scroll = new QScrollArea(view());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    XLNTouch::enableTouchScrolling(scroll);
    m_listWidget = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_listWidget);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    scroll->setWidget(m_listWidget);
    m_emptyLabel = new XLNLabel(QStringLiteral("labelNoPos"), view());
    m_emptyLabel->setWordWrap(true);
    layout->addWidget(m_emptyLabel);
    layout->addWidget(scroll, 1);
    XLNButton* add = posListButton(QStringLiteral("buttonAddPos"), view());
    add->setObjectName(QStringLiteral("addPos"));
    add->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    add->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    layout->addWidget(add);
    // -1 stands for no row, so the form opens without a dictionary and adds a terminal.
    connect(add, &QPushButton::clicked, this, [this] { openPosForm(-1); });
}

void PosSetupViewController::viewDidLoad()
{
    applyNavigationTitle(QStringLiteral("labelPos"));
    // A page of the settings: the way back names them.
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Back,
                                                                QStringLiteral("labelGeneralSettings"));
    // The save item and the registration below must use the same notification name, or a save
    // would not reach notificationCenter.
    m_saveItem = std::make_unique<SettingsSaveBarItem>(this, UpdateSetupPosPlistNotif);
    registerNotification(UpdateSetupPosPlistNotif);
    reloadTable();
}

// The save item is made in viewDidLoad, so the view is loaded first; otherwise a change made
// before the page was shown would meet a null pointer.
void PosSetupViewController::markChanged()
{
    loadViewIfNeeded();
    m_saveItem->refreshWithColumnValue(PosSetupChanged);
}

void PosSetupViewController::reloadTable()
{
    // There is no layout before loadView; viewDidLoad fills the list once it exists.
    if (!m_listLayout)
        return;
    // Deleted only when control is back in the event loop, as a row may still be in the middle of
    // its own signal.
    for (QWidget* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    // takeAt hands over the layout item, which has to be deleted here; the row widget is not
    // deleted with it. This also clears the stretch added at the end, which would otherwise pile
    // up with each reload.
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    const SetupPos::PosArray list = posMutableArray();
    for (int i = 0; i < list.size(); ++i) {
        auto* row = new PosSetupTableViewCell(m_listWidget);
        // The index is the terminal's place in m_posArray, and the callbacks below rely on it. It
        // holds until the list changes, hence the rebuild after each change.
        row->setIndexPath({0, i});
        row->setPosDictionary(list.at(i).toMap());
        row->setDelegate(this);
        m_listLayout->addWidget(row);
        m_rows << row;
    }
    m_listLayout->addStretch();
    m_emptyLabel->setVisible(list.isEmpty());
}

// Any row outside the list opens an empty form. The dictionary must be set before the form is
// presented, because the form reads it while loading.
PosSetupEditViewController* PosSetupViewController::openPosForm(int row)
{
    auto* form = newFromXib<PosSetupEditViewController>();
    const SetupPos::PosArray list = posMutableArray();
    if (row >= 0 && row < list.size())
        form->setPosDictionary(list.at(row).toMap());
    form->setDelegate(this);
    TopContainerViewController::presentVCWithSizeFromVC(form, TopContainerViewController::NarrowTall, this);
    return form;
}

bool PosSetupViewController::posSetupEditViewControllerShouldDismissWithNewPosDictAndOldPosDict(
    PosSetupEditViewController* vc, const QVariantMap& newPos, const std::optional<QVariantMap>& oldPos)
{
    return addNewPosObjectWithOldPosObjectFromVC(newPos, oldPos, vc);
}

bool PosSetupViewController::addNewPosObjectWithOldPosObjectFromVC(const QVariantMap& newPos,
                                                                   const std::optional<QVariantMap>& oldPos,
                                                                   XLNViewController* vc)
{
    // Called only to have the copy read. Without it the terminal would go into an unread array,
    // and the next call of posMutableArray would overwrite that with the stored list.
    posMutableArray();
    // An invalid variant stands for no old terminal, that is, an addition. On a refusal the alert
    // shows over the form, and the false returned keeps the form open for a correction.
    if (!SetupPos::addNewPosObjectWithOldPosObjectToPosMutableArray(newPos, oldPos ? QVariant(*oldPos) : QVariant(),
                                                                    m_posArray)) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePosError"), Language::translate(QStringLiteral("alertMessagePosConflict")),
            vc ? vc : this);
        return false;
    }
    markChanged();
    reloadTable();
    return true;
}

void PosSetupViewController::setPosActive(int row, bool active)
{
    const SetupPos::PosArray list = posMutableArray();
    // Also stops the -1 that stands for a missing cell, and makes sure there is an array to
    // dereference below.
    if (row < 0 || row >= list.size() || !m_posArray)
        return;
    SetupPos::editPosWithActiveStatusForPosMutableArray(list.at(row), active, *m_posArray);
    markChanged();
    // The tap is still on its button: rebuild the rows after it.
    QMetaObject::invokeMethod(this, [this] { reloadTable(); }, Qt::QueuedConnection);
}

void PosSetupViewController::askToDeletePos(int row)
{
    const SetupPos::PosArray list = posMutableArray();
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap pos = list.at(row).toMap();
    const QString name = QStringLiteral("%1 %2:%3").arg(pos.value(QStringLiteral("type")).toString(),
                                                        pos.value(QStringLiteral("ip")).toString(),
                                                        pos.value(QStringLiteral("port")).toString());
    // Nothing is deleted yet. The terminal itself travels with the question, not its row, because
    // the answer comes later.
    AlertControllerMethods::showDestructiveQuestion(
        QStringLiteral("alertTitleDeletePos"), Language::translate(QStringLiteral("alertMessageDeletePos")).arg(name),
        QStringLiteral("buttonDelete"), this, pos);
}

// A terminal that has left the list since the question arrives as -1 and is ignored.
void PosSetupViewController::deletePos(int row)
{
    const SetupPos::PosArray list = posMutableArray();
    if (row < 0 || row >= list.size() || !m_posArray)
        return;
    const QVariant removed = list.at(row);
    // Removes by value: entries equal in every field would go together.
    m_posArray->removeAll(removed);
    markChanged();
    QMetaObject::invokeMethod(this, [this] { reloadTable(); }, Qt::QueuedConnection);
}

void PosSetupViewController::posSetupTableViewCellDelegateShouldEditPosDictionaryWithActiveStatus(
    PosSetupTableViewCell* cell, const QVariantMap& pos, bool active)
{
    Q_UNUSED(pos);
    // The terminal is found by the cell's row, not by the dictionary passed; a null cell becomes
    // -1, which setPosActive ignores.
    setPosActive(cell ? cell->indexPath().row : -1, active);
}

void PosSetupViewController::posSetupTableViewCellDidTapEdit(PosSetupTableViewCell* cell)
{
    if (cell)
        openPosForm(cell->indexPath().row);
}

void PosSetupViewController::posSetupTableViewCellDidTapDelete(PosSetupTableViewCell* cell)
{
    if (cell)
        askToDeletePos(cell->indexPath().row);
}

void PosSetupViewController::didBackButtonTapped(QObject* sender)
{
    // The save item is missing until the view has loaded, and then there is nothing to lose. With
    // unsaved changes the page stays, and the text "leave" comes back with the answer.
    if (m_saveItem && m_saveItem->hasChanges()) {
        AlertControllerMethods::showDestructiveQuestion(QStringLiteral("labelPos"),
                                                        QStringLiteral("alertMessageDiscardSettings"),
                                                        QStringLiteral("buttonDiscardChanges"), this,
                                                        QStringLiteral("leave"));
        return;
    }
    XLNViewController::didBackButtonTapped(sender);
}

// Any answer but yes changes nothing. The delete question is told by its title key, the other by
// its info text. Leaving calls the base class directly, since this class's own method would find
// the changes still there and ask again.
void PosSetupViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    if (actionType != AlertControllerMethods::ActionYes)
        return;
    // The terminal asked about, wherever it stands in the list now.
    if (titleKey == QLatin1String("alertTitleDeletePos"))
        deletePos(int(posMutableArray().indexOf(info)));
    else if (info.toString() == QLatin1String("leave"))
        XLNViewController::didBackButtonTapped(nullptr);
}

void PosSetupViewController::notificationCenter(const Notification& notification)
{
    if (notification.name != UpdateSetupPosPlistNotif)
        return;
    // If the page has not read the list, the stored one is written back, so that an unread, empty
    // m_posArray does not replace it.
    if (!SetupPos::updatePlistWithPosArray(m_loaded ? m_posArray : SetupPos::getPosMutableArray())) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePosError"), Language::translate(QStringLiteral("alertMessageSavePos")), this);
        // The save has failed, so the change is marked again: the edits stay unsaved in m_posArray
        // and can be saved once more.
        markChanged();
    }
}

// Only starts the save; the list is written in notificationCenter. It needs the save item, and so
// a loaded view.
void PosSetupViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    m_saveItem->save();
}
