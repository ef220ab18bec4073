/*
 * Drives the sheet that opens or closes a register. A refresh settles the master record and its
 * detail line, fills the table for the current mode, then writes the resulting amount to the line
 * and the header. Notifications just mark the sheet as stale, and the refresh happens when it next
 * appears. Saving goes through didSaveModelsArray, which writes the prepared records, updates the
 * app-wide register state and then tells the delegate which screen follows. Taps on table rows
 * lead on to a past closure's resume or to the sales history.
 */
#include "retail/shell/register/CashRegisterViewController.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/NumberMethods.h"
#include "records/Iuser.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "retail/shell/register/PosTranMasterTableViewCell.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/checkout/ui/UnbookedCardApprovals.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/ViewAlpha.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/controls/XLNTableViewHeaderView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kTransactionsDateHeight = 40;
constexpr int kDatePickerCellHeight = 50;
// Four rows of 50 fit; a longer list of dates scrolls.
constexpr int kDatePickerMaxHeight = 200;

} // namespace

CashRegisterViewController::CashRegisterViewController(QWidget* parent) : XLNViewController(parent) {}

CashRegisterViewController::~CashRegisterViewController() = default;

// The two closing modes count alike. Code that concerns the opening compares with OpenViewType
// itself, so a mode that is neither gets neither the typed amount nor the closing's figures.
bool CashRegisterViewController::isClosingViewType() const
{
    return m_cashRegisterViewType == CloseViewType || m_cashRegisterViewType == CloseAgainViewType;
}

std::shared_ptr<PosTranMaster> CashRegisterViewController::posTranMaster()
{
    // The first call fixes the record and its detail line together, and later calls return the
    // same one, so edits on the sheet are kept between calls.
    if (m_posTranMaster)
        return m_posTranMaster;
    // Whether a register is open decides, not the mode: the container only asks to close an open one.
    if (const auto active = GlobalsRetail::activePosTranMaster()) {
        // The sheet works on a copy, so what it changes stays off the app-wide record. The member
        // is set before the next call, so asking for posTranMaster() from in there returns at once
        // instead of starting over.
        m_posTranMaster = active->copy();
        checkForModelsToDelete();
        m_posTranDetail = PosTranDetail::initForCashWithMapAndPda(m_posTranMaster->map(), m_posTranMaster->pda());
    } else {
        // With no open register a new master is made, and its detail line is an opening line tied
        // to it by the same pair of keys.
        m_posTranMaster = PosTranMaster::initWithDefaultValues();
        m_posTranDetail = PosTranDetail::initForOpenWithMapAndPda(m_posTranMaster->map(), m_posTranMaster->pda());
    }
    return m_posTranMaster;
}

// ---- layout

void CashRegisterViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(buildCashRegisterView());
    layout->addWidget(buildMyDataStatusView());
    layout->addWidget(buildTransactionsDateView());

    m_posTranTableView = new XLNTableView(view());
    m_posTranTableView->setObjectName(QStringLiteral("posTranTableView"));
    // The table takes the height the other parts leave, so folding the date row away or a taller
    // status button changes the table's height and nothing else.
    layout->addWidget(m_posTranTableView, 1);

    m_cashRegisterActionButton = new XLNButton(view());
    m_cashRegisterActionButton->setObjectName(QStringLiteral("cashRegisterActionButton"));
    m_cashRegisterActionButton->setMinimumHeight(XLNMinimumTouchSize);
    connect(m_cashRegisterActionButton, &QPushButton::clicked, this,
            [this] { didCashRegisterActionButtonTapped(m_cashRegisterActionButton); });
    layout->addWidget(m_cashRegisterActionButton);
}

XLNView* CashRegisterViewController::buildCashRegisterView()
{
    m_cashRegisterView = new XLNView(view());
    m_cashRegisterView->setObjectName(QStringLiteral("cashRegisterView"));
    // The title on a line of its own; date, time and the amount below it.
    auto* registerColumn = new QVBoxLayout(m_cashRegisterView);
    registerColumn->setContentsMargins(12, 8, 12, 8);
    m_cashRegisterLabel = new XLNLabel(m_cashRegisterView);
    m_cashRegisterLabel->setObjectName(QStringLiteral("cashRegisterLabel"));
    m_cashRegisterLabel->setWordWrap(true);
    registerColumn->addWidget(m_cashRegisterLabel);
    auto* whenRow = new QHBoxLayout;
    m_cashRegisterDateImageView = new XLNImageView(m_cashRegisterView);
    m_cashRegisterDateLabel = new XLNLabel(m_cashRegisterView);
    m_cashRegisterTimeImageView = new XLNImageView(m_cashRegisterView);
    m_cashRegisterTimeLabel = new XLNLabel(m_cashRegisterView);
    for (XLNImageView* image : {m_cashRegisterDateImageView, m_cashRegisterTimeImageView})
        image->setFixedSize(20, 20);
    // Date and time keep their full size; the amount field beside them gives way instead.
    for (XLNLabel* label : {m_cashRegisterDateLabel, m_cashRegisterTimeLabel}) {
        label->setWordWrap(false);
        label->setAdjustsFontSizeToFitWidth(false);
    }
    whenRow->addWidget(m_cashRegisterDateImageView);
    whenRow->addWidget(m_cashRegisterDateLabel);
    whenRow->addSpacing(12);
    whenRow->addWidget(m_cashRegisterTimeImageView);
    whenRow->addWidget(m_cashRegisterTimeLabel);
    whenRow->addStretch(1);
    m_cashRegisterValueTextField = new XLNTextField(m_cashRegisterView);
    m_cashRegisterValueTextField->setObjectName(QStringLiteral("cashRegisterValueTextField"));
    m_cashRegisterValueTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cashRegisterValueTextField->setMinimumWidth(160);
    whenRow->addWidget(m_cashRegisterValueTextField);
    registerColumn->addLayout(whenRow);
    return m_cashRegisterView;
}

XLNView* CashRegisterViewController::buildMyDataStatusView()
{
    m_myDataStatusContainerView = new XLNView(view());
    m_myDataStatusContainerView->setObjectName(QStringLiteral("myDataStatusContainerView"));
    auto* myDataColumn = new QVBoxLayout(m_myDataStatusContainerView);
    myDataColumn->setContentsMargins(12, 6, 12, 6);
    m_myDataStatusTitleLabel = new XLNLabel(m_myDataStatusContainerView);
    myDataColumn->addWidget(m_myDataStatusTitleLabel);
    m_myDataStatusButton = new XLNButton(m_myDataStatusContainerView);
    m_myDataStatusButton->setObjectName(QStringLiteral("myDataStatusButton"));
    m_myDataStatusButton->setFlat(true);
    // A light button: its label is drawn in the sheet's text colour, unreadable on the accent colour.
    m_myDataStatusButton->applyButtonStyle(XLNButton::Secondary);
    auto* statusRow = new QHBoxLayout(m_myDataStatusButton);
    statusRow->setContentsMargins(10, 2, 8, 2);
    m_myDataStatusLabel = new XLNLabel(m_myDataStatusButton);
    m_myDataStatusLabel->setObjectName(QStringLiteral("myDataStatusLabel"));
    // The label and the arrow lie on top of the button and let the mouse through, so the whole
    // surface acts as one button.
    m_myDataStatusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // "Documents not sent (3)" is longer than a narrow sheet in Greek: it wraps, and the button grows with it.
    m_myDataStatusLabel->setWordWrap(true);
    m_arrowImageView = new XLNImageView(m_myDataStatusButton);
    m_arrowImageView->setFixedSize(16, 16);
    m_arrowImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusRow->addWidget(m_myDataStatusLabel, 1);
    statusRow->addWidget(m_arrowImageView);
    m_myDataStatusButton->setMinimumHeight(XLNMinimumTouchSize);
    // The button's height follows its text in eventFilter, which needs the button's resize and
    // layout events.
    m_myDataStatusButton->installEventFilter(this);
    myDataColumn->addWidget(m_myDataStatusButton);
    connect(m_myDataStatusButton, &QPushButton::clicked, this,
            [this] { didMyDataStatusButtonTapped(m_myDataStatusButton); });
    return m_myDataStatusContainerView;
}

XLNView* CashRegisterViewController::buildTransactionsDateView()
{
    // The row's height and visibility are set by refreshTransactionsDateView, which folds it away
    // when there is no date to show.
    m_transactionsDateView = new XLNView(view());
    m_transactionsDateView->setObjectName(QStringLiteral("transactionsDateView"));
    auto* dateRow = new QHBoxLayout(m_transactionsDateView);
    dateRow->setContentsMargins(12, 0, 12, 0);
    m_transactionsStartDateLabel = new XLNLabel(m_transactionsDateView);
    m_transactionsStartDateTextField = new XLNTextField(m_transactionsDateView);
    m_transactionsStartDateTextField->setObjectName(QStringLiteral("transactionsStartDateTextField"));
    m_transactionsStartDateTextField->setAlignment(Qt::AlignCenter);
    m_transactionsDateUnlockImageView = new XLNImageView(m_transactionsDateView);
    m_transactionsDateUnlockImageView->setFixedSize(20, 20);
    dateRow->addWidget(m_transactionsStartDateLabel);
    dateRow->addWidget(m_transactionsStartDateTextField, 1);
    dateRow->addWidget(m_transactionsDateUnlockImageView);
    return m_transactionsDateView;
}

void CashRegisterViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // The two fields open their own pickers: a tap must not start typing.
    for (XLNTextField* field : {m_cashRegisterValueTextField, m_transactionsStartDateTextField}) {
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        // eventFilter catches the release of a tap on either field and opens the number pad or the
        // date list.
        field->installEventFilter(this);
    }
    m_posTranTableView->setDataSource(this);
    m_posTranTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    registerNotification(GlobalsRetail::RefreshCashRegisterNotif);
    // The first appearance has to load the data; later ones reload just when a notification has
    // set the flag again.
    m_shouldRefreshCashRegisterVC = true;
}

void CashRegisterViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // Emptied first and written again at the end of this method; with no last active date it stays
    // empty.
    m_transactionsStartDateTextField->clear();
    m_transactionsStartDateLabel->setText(
        QStringLiteral("%1:").arg(Language::translate(QStringLiteral("labelDateOfTransactions"))));
    m_cashRegisterActionButton->applyTranslationKey(isClosingViewType() ? QStringLiteral("labelCloseCashRegister")
                                                                        : QStringLiteral("labelOpenCashRegister"));
    // The e-invoicing line is removed (with its labels) where nothing failed: a language switch after that
    // must not reach its freed title.
    if (m_myDataStatusContainerView)
        m_myDataStatusTitleLabel->applyTranslationKey(QStringLiteral("labelMyDataStatus"));
    // The field was cleared above; the date it stands for is still set.
    refreshTransactionsDateView();
}

void CashRegisterViewController::applySkin()
{
    XLNViewController::applySkin();
    m_cashRegisterActionButton->applyThemeBackgroundColorName(
        QStringLiteral("completeOpenCashierButtonBackgroundColor"));
    m_cashRegisterActionButton->applyThemeTextColorName(QStringLiteral("completeOpenCashierButtonTextColor"));
    m_cashRegisterActionButton->applyThemeFontName(QStringLiteral("fontButton"));

    const QString textColor = XLNTheme::themeColorNameForCode(5);
    m_cashRegisterView->applyThemeBackgroundColorName(QStringLiteral("cashRegisterViewBackgroundColor"));
    for (XLNLabel* label : {m_cashRegisterLabel, m_cashRegisterDateLabel, m_cashRegisterTimeLabel})
        label->applyThemeTextColorName(textColor);
    m_cashRegisterDateLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_cashRegisterTimeLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_cashRegisterLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_cashRegisterValueTextField->applyThemeTextColorName(textColor);
    m_cashRegisterValueTextField->applyThemeFontName(QStringLiteral("fontTitle"));
    m_cashRegisterDateImageView->applyImageName(QStringLiteral("dateImageView"));
    m_cashRegisterTimeImageView->applyImageName(QStringLiteral("timeImageView"));

    // The container stands for everything inside it: once it is gone its labels and arrow are
    // freed too, so none of them may be touched without this test.
    if (m_myDataStatusContainerView) {
        m_myDataStatusContainerView->applyThemeBackgroundColorName(QStringLiteral("cashRegisterViewBackgroundColor"));
        m_myDataStatusTitleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
        m_myDataStatusTitleLabel->applyThemeTextColorName(textColor);
        m_myDataStatusLabel->applyThemeTextColorName(textColor);
        m_arrowImageView->applyImageName(QStringLiteral("rightArrowButton"));
        m_arrowImageView->applyTintColorName(textColor);
    }

    const QString dateTextColor = XLNTheme::themeColorNameForCode(0);
    m_transactionsDateView->applyThemeBackgroundColorName(QStringLiteral("transactionsDateViewBackgroundColor"));
    m_transactionsStartDateTextField->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_transactionsStartDateTextField->applyThemeTextColorName(dateTextColor);
    m_transactionsStartDateLabel->applyThemeTextColorName(dateTextColor);
    m_transactionsDateUnlockImageView->applyImageName(QStringLiteral("lockOpenIcon"));
}

bool CashRegisterViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A button lays its label out but asks no height of it: it grows to the lines its wrapped text takes.
    if (watched == m_myDataStatusButton && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        && m_myDataStatusButton->layout()) {
        // The layout's own margins are part of this height. Taking a touch size of 44 as an
        // example, text needing 70 makes the button 70 high, and text needing 20 leaves it at 44.
        const int needed = m_myDataStatusButton->layout()->totalHeightForWidth(m_myDataStatusButton->width());
        const int height = std::max(XLNMinimumTouchSize, needed);
        // Setting the minimum height causes another layout request, which comes back here. The
        // comparison ends that round once the height fits. The event is not consumed, so the
        // button still handles it.
        if (m_myDataStatusButton->minimumHeight() != height)
            m_myDataStatusButton->setMinimumHeight(height);
    }
    // The release is consumed and the returned answer ignored: both fields are read-only, and
    // opening the picker is all a tap has to do.
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_cashRegisterValueTextField || watched == m_transactionsStartDateTextField)) {
        textFieldShouldBeginEditing(static_cast<QLineEdit*>(watched));
        return true;
    }
    return XLNViewController::eventFilter(watched, event);
}

// ---- refresh

void CashRegisterViewController::viewWillAppear()
{
    XLNViewController::viewWillAppear();
    // Coming back from the history or the resume does not reload anything unless a notification
    // arrived in between.
    if (m_shouldRefreshCashRegisterVC)
        refreshCashRegisterVC();
}

void CashRegisterViewController::notificationCenter(const Notification& notification)
{
    // Only the mark is set here. A sheet that is already on screen keeps its figures until it
    // appears again or is refreshed directly.
    if (notification.name == GlobalsRetail::RefreshCashRegisterNotif)
        m_shouldRefreshCashRegisterVC = true;
}

void CashRegisterViewController::refreshCashRegisterVC()
{
    // A refresh may be asked for before the sheet was ever shown, and the labels and the table
    // used below exist only after loading.
    loadViewIfNeeded();
    // Called for its effect: the steps below need the master and the detail line to exist.
    posTranMaster();
    // Back to zero before the mode's own code runs, so a figure from an earlier refresh cannot
    // linger.
    m_detailAmountToSet = 0.0;
    refreshTransactionsDateView();
    if (m_cashRegisterViewType == OpenViewType) {
        refreshOpeningClosures();
        applyViewAlpha(m_cashRegisterValueTextField, true);
    } else {
        applyViewAlpha(m_cashRegisterValueTextField, false);
        // The closing's figures are read just for the closing modes; another mode keeps the locked
        // amount field and starts from zero.
        if (isClosingViewType())
            getPosTranTAbleDictForCloseCashRegister();
    }
    refreshMyDataStatusView();
    // The amount goes to the line after the mode's branch has run, so the record and the header
    // below carry the same figure.
    if (m_posTranDetail)
        m_posTranDetail->setAmount(m_detailAmountToSet);
    updateCashierRegisterViewForPosTranDetail();
    m_posTranTableView->reloadData();
    m_shouldRefreshCashRegisterVC = false;
}

void CashRegisterViewController::refreshTransactionsDateView()
{
    const QDateTime lastActiveDate = GlobalsRetail::lastActiveDate();
    // An invalid date means there is no date to show: the row is hidden and also set to zero
    // height.
    const bool visible = lastActiveDate.isValid();
    m_transactionsDateView->setFixedHeight(visible ? kTransactionsDateHeight : 0);
    m_transactionsDateView->setVisible(visible);
    if (visible)
        m_transactionsStartDateTextField->setText(
            GlobalFormatters::displayDateFormatter().stringFromDate(lastActiveDate));
}

bool CashRegisterViewController::isTransactionsDateViewVisible() const
{
    // isHidden tells whether the row itself was hidden. isVisible would also be false while the
    // sheet is not yet on screen, even for a row that will show.
    return m_transactionsDateView && !m_transactionsDateView->isHidden();
}

XLNLabel* CashRegisterViewController::myDataStatusLabel() const
{
    // The label is freed together with its container, so callers get null rather than a pointer to
    // a deleted label.
    return m_myDataStatusContainerView ? m_myDataStatusLabel : nullptr;
}

void CashRegisterViewController::updateCashierRegisterViewForPosTranDetail()
{
    const auto master = posTranMaster();
    QString title = Language::translate(isClosingViewType() ? QStringLiteral("labelCloseCashRegister")
                                                            : QStringLiteral("labelOpenCashRegister"));
    const QString user = Iuser::getDescrForIuserCode(master->iuser());
    // A user without a description is left out, so the title does not end in a bare "by".
    if (!user.isEmpty())
        title += QStringLiteral(" %1 %2").arg(Language::translate(QStringLiteral("labelByUser")), user);
    m_cashRegisterLabel->setText(title);
    // Closing, the register's opening: the moment the resume, the report and the main screen name, not
    // the moment this sheet was made.
    const QDateTime when = isClosingViewType() && master->start().isValid() ? master->start() : master->curdate();
    // A closing whose start is not valid falls back to the record's curdate, which is also what an
    // opening shows.
    m_cashRegisterDateLabel->setText(DateTimeMethods::getDisplayDateMonthStringFromDate(when));
    m_cashRegisterTimeLabel->setText(GlobalFormatters::displayTimeFormatter().stringFromDate(when));
    // Written from the sheet's own amount, so the field is right even when there is no detail
    // line.
    m_cashRegisterValueTextField->setText(GlobalFormatters::currencyFormatter().stringFromNumber(m_detailAmountToSet));
}

// ---- the one save

bool CashRegisterViewController::didSaveModelsArray()
{
    // An empty list counts as not saved and shows no alert, so the caller must prepare the records
    // before calling.
    if (m_modelsToSaveMutableArray.isEmpty())
        return false;
    Error error;
    bool saved = false;
    // Records are deleted only along with a closing. An opening, or a closing with nothing to
    // delete, is a plain save.
    if (m_modelsToDeleteOnClosing.isEmpty() || !isClosingViewType()) {
        saved = updateModelsArray(m_modelsToSaveMutableArray, &error);
    } else {
        // Saving and deleting go in one call with one result, so the records to delete are handled
        // together with the closing they belong to.
        saved = PersistentRecord::saveAndDeleteModelsArrays(m_modelsToSaveMutableArray, m_modelsToDeleteOnClosing,
                                                            &error);
        // The list is emptied on success alone: after a failure the next attempt still knows what
        // to delete.
        if (saved)
            m_modelsToDeleteOnClosing.clear();
        else
            logUpdateError(error.errorMessage() + QLatin1Char(' ') + error.detail());
    }
    if (!saved) {
        // A stored record shows what is stored; new ones are made again by the next attempt.
        for (const auto& record : std::as_const(m_modelsToSaveMutableArray)) {
            if (!record->isNew())
                record->resetToOriginalRecord();
        }
        // The stored records are already back to their saved values when the alert appears, so
        // what lies behind it shows what is really stored.
        showErrorAlert(error);
        return false;
    }

    // An opening or a closing is dated by the clock as a document is: the clock check moves with it.
    if (m_cashRegisterViewType == OpenViewType || isClosingViewType())
        DocumentClock::noteIssued(GlobalMethods::now());
    // Stays false for an opening; after a closing, completeClosingAfterSave decides it.
    bool loadResume = false;
    // The card charges of the parked sales the closing deletes are answered at once, not at the next start:
    // as read before the closing was let go, or as now (an answer may have come since; unread now, the list
    // is asked for, and it says what it could not read).
    Error unreadNow;
    // Worked out before the closing is completed below. The tests run from left to right: a flag
    // already set spares the reading, and a reading that fails counts as yes because the error is
    // tested after the call that fills it.
    const bool dropsCardCharges = isClosingViewType()
        && (m_closingDropsCardCharges || !CardChargesOfSale::parkedSalesHoldingCharges(&unreadNow).isEmpty() || unreadNow);
    // From here on the rest of the application sees the newly opened register as the active one.
    if (m_cashRegisterViewType == OpenViewType)
        GlobalsRetail::applyPosTranMaster(m_posTranMaster);
    else if (isClosingViewType())
        loadResume = completeClosingAfterSave();
    // The delegate switches screens and may destroy this sheet in doing so. After its call just
    // local values are used until the guarded pointer shows that the sheet is still there.
    const QPointer<CashRegisterViewController> self(this);
    if (auto* delegate = m_cashRegisterDelegate.get())
        delegate->cashRegisterViewControllerShouldLoadCashierResumeVC(this, loadResume);
    if (dropsCardCharges && self)
        UnbookedCardApprovals::showIfAny(this);
    // True says that the records were saved, whatever became of the sheet afterwards.
    return true;
}

void CashRegisterViewController::showErrorAlert(const Error& error)
{
    // A save can fail without giving an error of its own; a general message then stands in, so the
    // alert is not blank.
    const Error shown = error ? error : Error::errorWithTranslationKey(QStringLiteral("errorCashRegisterSaveFailed"));
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(shown, QStringLiteral("alertTitleError"), this);
}

// ---- transactions date

bool CashRegisterViewController::textFieldShouldBeginEditing(QLineEdit* textField)
{
    if (textField == m_cashRegisterValueTextField) {
        // The amount is typed for an opening alone; in the other modes the field just shows a
        // figure and a tap does nothing.
        if (m_cashRegisterViewType != OpenViewType)
            return false;
        auto* pad = newFromXib<NumPadViewController>();
        pad->setDecimalDigits(2);
        pad->setDelegate(this);
        pad->setEnableRightLayout(true);
        // The pad is told which record and column it edits, and it starts from the amount now on
        // the sheet.
        pad->setModel(m_posTranDetail);
        pad->setColumn(QStringLiteral("amount"));
        pad->applySelectedNumber(m_detailAmountToSet);
        pad->setNumPadTitle(QStringLiteral("labelAmount"));
        pad->presentAsKeyboardFromViewController(this);
        return false;
    }
    if (textField == m_transactionsStartDateTextField) {
        // The choice runs from the register's start to the present moment, so a day before the
        // opening cannot be picked.
        QList<QDateTime> dates = DateTimeMethods::getDatesArrayFromDateToDate(posTranMaster()->start(),
                                                                              GlobalMethods::now());
        std::reverse(dates.begin(), dates.end());
        // With fewer than two dates there is nothing to choose, and no list opens.
        if (dates.size() >= 2)
            presentAvailableDateObjectsArrayForTextField(dates, textField);
        return false;
    }
    return true;
}

ModelDataPickerObjectList CashRegisterViewController::getModelDataPickerObjectsForAvailableDatesArray(
    const QList<QDateTime>& dates) const
{
    ModelDataPickerObjectList entries;
    for (const QDateTime& date : dates) {
        auto entry = ModelDataPickerObject::create();
        // The date itself travels in the entry and the text is for display only, so the choice is
        // read back without parsing. Its type is also how the callback tells a date from a closing
        // option.
        entry->setObject(date);
        entry->setDescr(DateTimeMethods::getDisplayDateStringFromDate(date));
        entries.append(entry);
    }
    return entries;
}

void CashRegisterViewController::presentAvailableDateObjectsArrayForTextField(const QList<QDateTime>& dates,
                                                                             QLineEdit* textField)
{
    auto picker = ModelDataPicker::initWithPickerObjects(getModelDataPickerObjectsForAvailableDatesArray(dates));
    picker->setRowHeight(kDatePickerCellHeight);
    auto* vc = newFromXib<ModelDataPickerTableViewController>();
    vc->setDelegate(this);
    vc->setSearchViewType(0);
    vc->setModelDataPicker(picker);
    // A fifth wider than the field: a field of 200 gives a list of 240, the same width used when
    // there is no field.
    const int width = textField ? int(textField->width() * 1.2) : 240;
    // Three dates give a height of 150; ten would need 500 and are held to 200.
    vc->setPreferredContentSize(
        QSize(width, std::min(int(dates.size()) * kDatePickerCellHeight, kDatePickerMaxHeight)));
    vc->presentAsPopoverFromView(textField);
}

void CashRegisterViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    // Done without a selected entry changes nothing.
    if (!item)
        return;
    // One callback serves two lists. Entries holding a date set the transactions date; the others
    // are closing options known by their code.
    if (item->object().typeId() == QMetaType::QDateTime) {
        const QDateTime date = item->object().toDateTime();
        if (!date.isValid())
            return;
        // The field is updated directly, since no refresh follows; the line after it makes the
        // date the application's last active one.
        m_transactionsStartDateTextField->setText(DateTimeMethods::getDisplayDateStringFromDate(date));
        GlobalsRetail::applyLastActiveDate(date);
        return;
    }
    // An entry with neither a date nor a code is ignored, so a missing code is not taken for one
    // of the options below.
    if (!item->hasCodeid())
        return;
    switch (item->codeid()) {
    case CloseWithoutTransferCode:
        closeCashRegisterWithoutTransfer();
        break;
    case CloseWithTransferCode:
        closeCashRegisterWithTransfer();
        break;
    default:
        break;
    }
}

// ---- table

int CashRegisterViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    // The keys decide how many sections there are in every mode. For a closing each key is a
    // payment-way type; for an opening the rows come from the closures list instead.
    return int(m_posTranTableKeysArray.size());
}

QList<QVariantMap> CashRegisterViewController::rowsForSection(int section) const
{
    // Also guards against a table asking with an old section number after the keys have changed;
    // the answer is then an empty list.
    if (section < 0 || section >= m_posTranTableKeysArray.size())
        return {};
    return m_posTranTableDict.value(m_posTranTableKeysArray.at(section));
}

int CashRegisterViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    if (section < 0 || section >= m_posTranTableKeysArray.size())
        return 0;
    // The closures do not depend on the section, so an opening with two keys would show the same
    // list twice.
    if (m_cashRegisterViewType == OpenViewType)
        return int(m_closuresArray.size());
    // The section's total is drawn as a last row.
    const int rows = int(rowsForSection(section).size());
    return rows > 0 ? rows + 1 : 0;
}

XLNTableViewCell* CashRegisterViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                            const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    if (m_cashRegisterViewType == OpenViewType) {
        auto* cell = newFromXib<PosTranMasterTableViewCell>();
        cell->setReuseIdentifier(QStringLiteral("tableViewCellIdentifier"));
        // value() gives an empty pointer for a row past the end, where at() would fail an
        // assertion.
        cell->setPosTranMaster(m_closuresArray.value(indexPath.row));
        return cell;
    }
    const QList<QVariantMap> rows = rowsForSection(indexPath.section);
    auto* cell = newFromXib<CashRegisterDetailTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("tableViewCellIdentifier"));
    if (indexPath.row < rows.size()) {
        cell->setPaywayDict(rows.at(indexPath.row));
        return cell;
    }
    // With the types 1, 2 and 3 the cash section comes first and its total is the register's new balance.
    cell->setPaywayDict(CashRegisterDetailTableViewCell::totalRow(indexPath.section == 0,
                                                                  CashRegisterDetailTableViewCell::sumOfRows(rows)));
    cell->loadAsFooterView();
    return cell;
}

QWidget* CashRegisterViewController::tableViewViewForHeaderInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    if (section < 0 || section >= m_posTranTableKeysArray.size())
        return nullptr;
    auto* header = newFromXib<XLNTableViewHeaderView>();
    header->setFixedHeight(kHeaderHeight);
    header->setDisableImageView(true);
    // For an opening the key is ignored and the caption is fixed. For a closing the key picks it:
    // 1 gives the cash caption, 3 the one for gift cards.
    header->headerTitleLabel()->applyTranslationKey(
        m_cashRegisterViewType == OpenViewType
            ? QStringLiteral("labelLastDayClosures")
            : CashRegisterDetailTableViewCell::captionForPaywayType(m_posTranTableKeysArray.at(section)));
    return header;
}

void CashRegisterViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                 const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    if (m_cashRegisterViewType == OpenViewType) {
        // The row number is checked against the current closures, as the list may have become
        // shorter since the table was drawn.
        if (indexPath.row < 0 || indexPath.row >= m_closuresArray.size())
            return;
        // The chosen closure replaces the sheet's master before the delegate is called, so
        // posTranMaster() already returns it when the resume is loaded.
        m_posTranMaster = m_closuresArray.at(indexPath.row);
        // The unlock button is offered for the first closure in the list alone.
        if (auto* delegate = m_cashRegisterDelegate.get())
            delegate->cashRegisterViewControllerLoadCashierResumeWithUnlockButton(this, indexPath.row == 0);
        return;
    }
    const QList<QVariantMap> rows = rowsForSection(indexPath.section);
    // The rows here are the amounts without the total, so a tap on a total, whose index equals
    // their number, leads nowhere.
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return;
    // One row may stand for several payment ways joined by commas: a code of "A,B" opens the
    // history filtered by both A and B, and a single code gives a list of one.
    const QString code = rows.at(indexPath.row).value(QStringLiteral("code")).toString();
    if (CashRegisterDetailTableViewCell::isPaywayRowCode(code))
        pushSalesHistoryForSelectedPaywayArray(code.split(QLatin1Char(',')));
}

void CashRegisterViewController::pushSalesHistoryForSelectedPaywayArray(const QStringList& paywayCodes)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    // The member is passed as it stands, without creating a record; it is filled by the refresh
    // that also fills the rows being tapped.
    history->setPosTranMaster(m_posTranMaster);
    history->setParentVC(this);
    // Everything the history needs is set before it is pushed, so it has its filter by the time it
    // is shown.
    history->setSelectedPaywayArray(paywayCodes);
    pushSalesHistoryViewController(history);
}

void CashRegisterViewController::pushSalesHistoryForMyDataStatus()
{
    auto* history = newFromXib<SalesHistoryViewController>();
    history->setPosTranMaster(m_posTranMaster);
    history->setParentVC(this);
    // The same history screen, told to show the e-invoicing state in place of a choice of payment
    // ways.
    history->setLoadForMyDataStatus(true);
    pushSalesHistoryViewController(history);
}

void CashRegisterViewController::pushSalesHistoryViewController(SalesHistoryViewController* history)
{
    // Inside a navigation stack the history is simply pushed, and the stack's own back button
    // returns to this sheet.
    if (XLNNavigationController* navigation = xlnNavigationController()) {
        navigation->pushViewController(history);
        return;
    }
    // Shown on its own (no stack to push on): over the window, with its own way back.
    auto* navigation = new XLNNavigationController(history);
    // The new navigation controller wraps the history, giving it a bar of its own in the presented
    // window.
    TopContainerViewController::presentVCWithSizeFromVC(navigation, TopContainerViewController::AlmostFull, this);
}
