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

SetupPos::PosArray PosSetupViewController::posMutableArray()
{
    if (!m_loaded) {
        m_loaded = true;
        m_posArray = SetupPos::getPosMutableArray();
    }
    return m_posArray.value_or(SetupPos::PosArray());
}

QString PosSetupViewController::displayValue()
{
    int active = 0;
    for (const QVariant& pos : posMutableArray())
        active += SetupPos::isActivePos(pos.toMap()) ? 1 : 0;
    return QStringLiteral("%1 %2").arg(active).arg(Language::translate(QStringLiteral("labelSelected")));
}

void PosSetupViewController::loadView()
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto* scroll = new QScrollArea(view());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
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
    connect(add, &QPushButton::clicked, this, [this] { openPosForm(-1); });
}

void PosSetupViewController::viewDidLoad()
{
    applyNavigationTitle(QStringLiteral("labelPos"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    m_saveItem = std::make_unique<SettingsSaveBarItem>(this, UpdateSetupPosPlistNotif);
    registerNotification(UpdateSetupPosPlistNotif);
    reloadTable();
}

void PosSetupViewController::markChanged()
{
    loadViewIfNeeded();
    m_saveItem->refreshWithColumnValue(PosSetupChanged);
}

void PosSetupViewController::reloadTable()
{
    if (!m_listLayout)
        return;
    for (QWidget* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    const SetupPos::PosArray list = posMutableArray();
    for (int i = 0; i < list.size(); ++i) {
        const QVariantMap pos = list.at(i).toMap();
        auto* row = new QFrame(m_listWidget);
        row->setObjectName(QStringLiteral("posRow"));
        row->setFrameShape(QFrame::StyledPanel);
        auto* line = new QHBoxLayout(row);
        const bool active = SetupPos::isActivePos(pos);
        XLNButton* toggle = posListButton(active ? QStringLiteral("labelPosActive") : QStringLiteral("labelPosInactive"), row);
        toggle->setObjectName(QStringLiteral("selectButton"));
        toggle->setCheckable(true);
        toggle->setMinimumWidth(150); // names line up whatever the state's word
        toggle->setChecked(active);
        toggle->setText((active ? QStringLiteral("✓ ") : QString()) + toggle->text());
        toggle->applyThemeBackgroundColorName(active ? QStringLiteral("accentColor") : QStringLiteral("buttonSecondaryBackground"));
        toggle->applyThemeTextColorName(active ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
        auto* name = new XLNLabel(row);
        name->setObjectName(QStringLiteral("descrLabel"));
        name->setWordWrap(true);
        name->setText(QStringLiteral("%1\n%2:%3").arg(pos.value(QStringLiteral("type")).toString(),
                                                      pos.value(QStringLiteral("ip")).toString(),
                                                      pos.value(QStringLiteral("port")).toString()));
        XLNButton* edit = posListButton(QStringLiteral("buttonEditPos"), row);
        edit->setObjectName(QStringLiteral("editButton"));
        XLNButton* remove = posListButton(QStringLiteral("buttonDelete"), row);
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->applyThemeBackgroundColorName(QStringLiteral("buttonDestructiveBackground"));
        line->addWidget(toggle);
        line->addWidget(name, 1);
        line->addWidget(edit);
        line->addWidget(remove);
        connect(toggle, &QPushButton::clicked, this, [this, i](bool on) { setPosActive(i, on); });
        connect(edit, &QPushButton::clicked, this, [this, i] { openPosForm(i); });
        connect(remove, &QPushButton::clicked, this, [this, i] { askToDeletePos(i); });
        m_listLayout->addWidget(row);
        m_rows << row;
    }
    m_listLayout->addStretch();
    m_emptyLabel->setVisible(list.isEmpty());
}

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
    posMutableArray();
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
    AlertControllerMethods::showDestructiveQuestion(
        QStringLiteral("alertTitleDeletePos"), Language::translate(QStringLiteral("alertMessageDeletePos")).arg(name),
        QStringLiteral("buttonDelete"), this, pos);
}

void PosSetupViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    // The terminal asked about, wherever it stands in the list now.
    if (titleKey == QLatin1String("alertTitleDeletePos") && actionType == AlertControllerMethods::ActionYes)
        deletePos(int(posMutableArray().indexOf(info)));
}

void PosSetupViewController::deletePos(int row)
{
    const SetupPos::PosArray list = posMutableArray();
    if (row < 0 || row >= list.size() || !m_posArray)
        return;
    const QVariant removed = list.at(row);
    m_posArray->removeAll(removed);
    markChanged();
    QMetaObject::invokeMethod(this, [this] { reloadTable(); }, Qt::QueuedConnection);
}

void PosSetupViewController::notificationCenter(const Notification& notification)
{
    if (notification.name != UpdateSetupPosPlistNotif)
        return;
    if (!SetupPos::updatePlistWithPosArray(m_loaded ? m_posArray : SetupPos::getPosMutableArray())) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePosError"), Language::translate(QStringLiteral("alertMessageSavePos")), this);
        markChanged();
    }
}

void PosSetupViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    m_saveItem->save();
}
