/*
 * Shows the salesman of a record as a chip with photo and name, and changes it from a picker of
 * active attendances or by following the globally selected one. The salesman lives in the record's
 * own column and is read again at each redraw, so the chip keeps no copy of it. Every path asks
 * answersSalesman before it touches that column. A change is written first, then told to the
 * delegate, then drawn.
 */
#include "retail/sale/ui/lines/SalesmanSelectionView.h"

#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "images/Pictures.h"
#include "records/AttendanceSalesman.h"
#include "records/Dt.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/sale/ui/lines/SalesmanSelectionTableViewCell.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QHBoxLayout>

#include <algorithm>

namespace {
const QString kSalesmanColumn = QStringLiteral("salesman");
}

SalesmanSelectionView::SalesmanSelectionView(QWidget* parent)
    : XLNView(parent)
{
}

SalesmanSelectionView::~SalesmanSelectionView()
{
    // The observers capture this view, so one left behind would call into a destroyed object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SalesmanSelectionView::awakeFromNib()
{
    XLNView::awakeFromNib();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new XLNButton(this);
    m_button->setObjectName(QStringLiteral("selectSalesCashierButton"));
    m_button->applyButtonStyle(XLNButton::Secondary);
    m_button->setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    // A tap on the chip leaves the keyboard focus where it was.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto* inside = new QHBoxLayout(m_button);
    // The chip is as wide as the picture, the name and the mark inside it: a button alone measures its
    // own text, which it has none of, and cut the name ("Nikos / Geor").
    inside->setSizeConstraint(QLayout::SetMinimumSize);
    inside->setContentsMargins(8, 4, 8, 4);
    inside->setSpacing(6);
    m_imageView = new XLNImageView(m_button);
    m_imageView->setObjectName(QStringLiteral("selectedCashierImageView"));
    m_imageView->setFixedSize(32, 32);
    m_nameLabel = new XLNLabel(m_button);
    m_nameLabel->setObjectName(QStringLiteral("selectedCashierNameLabel"));
    m_nameLabel->setWordWrap(false);
    m_nameLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_addImageView = new XLNImageView(m_button);
    m_addImageView->setObjectName(QStringLiteral("addSalesmanImageView"));
    m_addImageView->setFixedSize(18, 18);
    // The picture, the name and the mark lie over the button and would swallow the taps meant for
    // it; made transparent to the mouse, they let the whole chip act as one button.
    for (QWidget* w : {static_cast<QWidget*>(m_imageView), static_cast<QWidget*>(m_nameLabel),
                       static_cast<QWidget*>(m_addImageView)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_imageView);
    inside->addWidget(m_nameLabel, 1);
    inside->addWidget(m_addImageView);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { didSelectSalesCashierButtonTapped(m_button); });
    auto& center = NotificationCenter::defaultCenter();
    // Both notifications go to one handler, which tells them apart by name.
    center.addObserver(this, GlobalsRetail::UpdateAttendanceSalesmanNotif,
                       [this](const Notification& n) { notificationCenter(n); });
    center.addObserver(this, GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif,
                       [this](const Notification& n) { notificationCenter(n); });
}

void SalesmanSelectionView::applySkin()
{
    XLNView::applySkin();
    // The label and the mark must exist by now, so awakeFromNib has to run before the skin is
    // applied.
    m_nameLabel->applyThemeTextColorName(QStringLiteral("selectedCashierNameLabelTextColor"));
    m_addImageView->applyImageName(QStringLiteral("addButton"));
    m_addImageView->applyTintColorName(QStringLiteral("salesmanSelectionAddButtonIconBackgroundColor"));
}

void SalesmanSelectionView::applyLanguage()
{
    XLNView::applyLanguage();
    updateUI();
}

bool SalesmanSelectionView::answersSalesman(const std::shared_ptr<PersistentRecord>& model) const
{
    // Decided by the columns of the record's table, so any kind of record can be loaded; one
    // without a salesman column shows as having no salesman and is never written to.
    return model && DatabaseConnection::forCurrentThread().columnsOfTable(model->recordClass().table).contains(kSalesmanColumn);
}

void SalesmanSelectionView::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject)
{
    // Held weakly: the chip does not keep the document alive, and it must lock the reference
    // before each use.
    m_tranObject = tranObject;
    if (m_addImageView) {
        // Bound to a document the chip shows no add mark.
        m_addImageView->hide();
    }
    setModelObject(tranObject ? std::static_pointer_cast<PersistentRecord>(tranObject->dt()) : nullptr);
}

void SalesmanSelectionView::loadWithModelObject(const std::shared_ptr<PersistentRecord>& model)
{
    // The document reference is not set here, so a chip loaded only this way does not follow the
    // global selection, which needs a document.
    setModelObject(model);
}

void SalesmanSelectionView::setModelObject(const std::shared_ptr<PersistentRecord>& model)
{
    m_model = model;
    updateUI();
}

void SalesmanSelectionView::updateUI()
{
    // A record may be loaded before awakeFromNib has made the widgets; it is kept, and a later
    // updateUI draws it.
    if (!m_nameLabel)
        return;
    const auto model = modelObject();
    std::shared_ptr<Iuser> user;
    if (answersSalesman(model)) {
        const QString code = model->columnValue(kSalesmanColumn).toString();
        if (!code.isEmpty())
            user = Iuser::cachedIuserWithCode(code);
    }
    // The whole name on one line; only a name longer than the chip may be (a long one ends in "…").
    const QString name = Iuser::getDescrForIuser(user);
    // The chip grows with the screen: a name cut on 1024x768 reads whole on 1920x1080.
    const int room = std::max(200, window()->width() / 6);
    // A window 1024 wide gives 1024 / 6 = 170, so the floor of 200 applies; one 1920 wide gives
    // 320. A name of 250 pixels is therefore cut in the first and whole in the second.
    const QFontMetrics fm(m_nameLabel->font());
    const bool tooLong = fm.horizontalAdvance(name) > room;
    m_nameLabel->setProperty("elidesOnPurpose", tooLong);
    m_nameLabel->setText(tooLong ? fm.elidedText(name, Qt::ElideRight, room) : name);
    // The tooltip has the full name even when the label is cut.
    m_nameLabel->setToolTip(name);
    // A name of 120 pixels reserves 122, and one of 250 in a room of 200 reserves 202, so the
    // layout cannot squeeze the label below the text it was given.
    m_nameLabel->setMinimumWidth(std::min(fm.horizontalAdvance(name), room) + 2);
    // The salesman's photo; without one the user picture, dimmed while there is no salesman.
    m_showsDefault = user == nullptr;
    const QPixmap photo = user ? Pictures::userPhoto(user->code()) : QPixmap();
    m_imageView->showPictureOrImageName(photo, QStringLiteral("user"));
    // Only the stock picture is tinted; a real photo gets no tint here.
    if (photo.isNull())
        m_imageView->applyTintColorName(user ? QStringLiteral("selectionViewBackgroundColor")
                                             : QStringLiteral("salesLineDisabledTextColor"));
}

void SalesmanSelectionView::didSelectSalesCashierButtonTapped(XLNButton* button)
{
    // The delegate hears of the tap before the picker is built, so a change it makes to the record
    // still counts for the preselected row.
    if (auto* delegate = m_delegate.get())
        delegate->salesmanSelectionViewDidTappedSelectSalesmanButton(this, button);
    presentModelDataPickerVCForSalesPersonSelection();
}

ModelDataPickerTableViewController* SalesmanSelectionView::presentModelDataPickerVCForSalesPersonSelection()
{
    RecordList rows;
    for (const auto& attendance : GlobalsRetail::activeSalesmanAttendancesArray())
        rows.append(attendance);
    auto modelDataPicker =
        ModelDataPicker::initWithPickerClassNameAndResultsArray(AttendanceSalesman::staticRecordClass().className, rows);
    modelDataPicker->setTitleTranslationKey(QStringLiteral("labelSalesPerson"));
    modelDataPicker->setRowHeight(65);
    modelDataPicker->setCellFactory([] { return new SalesmanSelectionTableViewCell; });
    const auto model = modelObject();
    // The rows are attendances while the record holds a user code, so they are matched by iuser.
    // The first match is preselected and the search ends there; with no current salesman nothing
    // is.
    if (answersSalesman(model)) {
        const QString current = model->columnValue(kSalesmanColumn).toString();
        for (const auto& row : rows) {
            if (!current.isEmpty() && std::static_pointer_cast<AttendanceSalesman>(row)->iuser() == current) {
                modelDataPicker->applyPreselectedRecords({row});
                break;
            }
        }
    }
    auto* picker = newFromXib<ModelDataPickerTableViewController>();
    picker->setDelegate(this);
    picker->setShouldShowHideSearchForResultsCount(true);
    picker->setModelDataPicker(modelDataPicker);
    picker->addNavigationItemType(XLNNavigationItem::Close);
    // Presented over the parent controller when there is one, otherwise over the chip itself.
    QWidget* from = m_parentViewController ? static_cast<QWidget*>(m_parentViewController.data()) : this;
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(picker, TopContainerViewController::AlmostFull, from);
    return picker;
}

void SalesmanSelectionView::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker)
    const auto attendance = item ? item->objectRecord<AttendanceSalesman>() : nullptr;
    // Without an attendance there is no code to write, so the record and the chip stay as they
    // are.
    if (!attendance)
        return;
    const auto model = modelObject();
    if (answersSalesman(model)) {
        const QString current = model->columnValue(kSalesmanColumn).toString();
        // Picking the salesman the record already has clears it.
        const QString value = !current.isEmpty() && current == attendance->iuser() ? QString() : attendance->iuser();
        // With "A1" on the record, picking "A1" again clears it and picking "B2" writes "B2".
        // Clearing stores an invalid QVariant, not an empty text.
        model->setColumnValue(kSalesmanColumn, value.isEmpty() ? QVariant() : QVariant(value));
        // Told after the write, so the delegate reads the new salesman from the record.
        if (auto* delegate = m_delegate.get())
            delegate->salesmanSelectionViewDidSelectSalesmanForModel(this, model);
    }
    updateUI();
}

// Copies the globally selected salesman to the record, or clears the column when none is selected.
// It needs a live document and a record with the column.
void SalesmanSelectionView::applyGlobalSelectedSalesmanAttendance()
{
    const auto tran = m_tranObject.lock();
    const auto model = modelObject();
    if (!tran || !answersSalesman(model))
        return;
    // A variable transaction keeps its lines in another array, so the test for "has lines" must
    // look in the one that belongs to the document's kind.
    const bool hasLines = tran->isVariableTransaction() ? !tran->otherModelsArray().isEmpty()
                                                        : !tran->ptModelsArray().isEmpty();
    // Once the document has a line its salesman no longer follows the selection.
    if (hasLines)
        return;
    const auto selected = GlobalsRetail::selectedSalesmanAttendance();
    model->setColumnValue(kSalesmanColumn, selected ? QVariant(selected->iuser()) : QVariant());
    if (auto* delegate = m_delegate.get())
        delegate->salesmanSelectionViewDidSelectSalesmanForModel(this, model);
    updateUI();
}

void SalesmanSelectionView::notificationCenter(const Notification& notification)
{
    if (notification.name == GlobalsRetail::UpdateAttendanceSalesmanNotif) {
        applyGlobalSelectedSalesmanAttendance();
        return;
    }
    // Any other notification, or one that does not carry the list of attendances, is ignored.
    if (notification.name != GlobalsRetail::UpdateActiveSalesmanAttendancesArrayNotif
        || !notification.object.canConvert<RecordList>())
        return;
    const auto model = modelObject();
    const QString current = answersSalesman(model) ? model->columnValue(kSalesmanColumn).toString() : QString();
    // A record without a salesman has nobody whose attendance could have ended.
    if (current.isEmpty())
        return;
    // With "A1" on the record, a list of "A1" and "B2" changes nothing, while a list of only "B2"
    // reaches the end of the loop and the global selection takes over, provided the document has
    // no lines yet.
    for (const auto& record : notification.object.value<RecordList>()) {
        const auto attendance = std::dynamic_pointer_cast<AttendanceSalesman>(record);
        if (attendance && attendance->iuser() == current)
            return;
    }
    // That salesman's attendance has ended.
    applyGlobalSelectedSalesmanAttendance();
}
