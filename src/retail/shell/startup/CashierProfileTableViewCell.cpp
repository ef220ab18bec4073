/*
 * Runs a cashier row whose single button changes meaning with the state of the shift and the
 * register. refreshViewWithDelegate reads the active opening, the active cashier attendance and
 * the current attendance, and settles on one cell type. That type then picks the caption, the info
 * line and, on a tap, the delegate call. The register row refreshes itself on a notification; the
 * shift row keeps its last derived state until its owner refreshes it.
 */
#include "retail/shell/startup/CashierProfileTableViewCell.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalFormatters.h"
#include "records/Attendance.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/startup/DeferredTap.h"
#include "ui/ViewAlpha.h"
#include "ui/XLNFadedReason.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Members are initialised in the order the class declares them, so each view must stay declared
// before the widgets that take it as parent. Those parents delete their children, which is why the
// raw pointers are not freed here.
CashierProfileTableViewCell::CashierProfileTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_containerView(new XLNView(this))
    , m_infoView(new XLNView(m_containerView))
    , m_dateImageView(new XLNImageView(m_infoView))
    , m_timeImageView(new XLNImageView(m_infoView))
    , m_titleLabel(new XLNLabel(m_infoView))
    , m_dateLabel(new XLNLabel(m_infoView))
    , m_timeLabel(new XLNLabel(m_infoView))
    , m_cashierActionButton(new XLNButton(m_containerView))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_containerView);

    auto* info = new QVBoxLayout(m_infoView);
    info->setContentsMargins(0, 0, 0, 0);
    info->addWidget(m_titleLabel);
    auto* when = new QHBoxLayout;
    for (auto* image : {m_dateImageView, m_timeImageView})
        image->setFixedSize(20, 20);
    when->addWidget(m_dateImageView);
    when->addWidget(m_dateLabel);
    when->addSpacing(12);
    when->addWidget(m_timeImageView);
    when->addWidget(m_timeLabel);
    // The trailing stretch takes the spare width, keeping the icons and their texts packed to the
    // left.
    when->addStretch();
    info->addLayout(when);

    auto* row = new QHBoxLayout(m_containerView);
    row->setContentsMargins(16, 4, 16, 4);
    // The button keeps its whole text; the date and time give way on a narrow row.
    m_infoView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_infoView, 1);
    row->addWidget(m_cashierActionButton);
    m_cashierActionButton->setMinimumSize(160, XLNMinimumTouchSize);

    // The cell type is read when the queued action runs, not at the click, so a refresh in between
    // decides which operation is sent.
    connectDeferredTap(m_cashierActionButton, this, [this] { didCashierActionButtonTapped(m_cashierActionButton); });
    // A disabled button emits no clicked signal, so taps on a faded one need this separate path to
    // the delegate.
    XLNFadedReason::attach(m_cashierActionButton, [this] {
        if (auto* delegate = m_delegate.get(); delegate && m_cellType != NoType)
            delegate->cashierProfileTableViewCellDidTapFadedButton(this, m_cashierActionButton);
    });
}

void CashierProfileTableViewCell::awakeFromNib()
{
    XLNTableViewCell::awakeFromNib();
    // Only the register row depends on the opening; the shift row follows the cashier area's refresh.
    NotificationCenter::defaultCenter().addObserver(this, GlobalsRetail::UpdatePosTranMasterNotif,
                                                    [this](const Notification&) {
                                                        // The delegate already held is passed back in, so
                                                        // the row is derived again without changing whom it
                                                        // reports to. A null one still lets the row redraw,
                                                        // as refreshing makes no call on it.
                                                        if (!isShiftRow())
                                                            refreshViewWithDelegate(m_delegate.get());
                                                    });
}

void CashierProfileTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    m_containerView->applyThemeBackgroundColorName(QStringLiteral("startupCashierViewBackgroundColor"));
    m_titleLabel->applyThemeTextColorName(QStringLiteral("cashierMainViewTitleTextColor"));
    m_titleLabel->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    for (XLNLabel* label : {m_dateLabel, m_timeLabel}) {
        label->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
        label->applyThemeFontName(QStringLiteral("fontSmall"));
    }
    m_cashierActionButton->applyThemeBackgroundColorName(QStringLiteral("cashierActionButtonEnabledBackgroundColor"));
    m_dateImageView->applyImageName(QStringLiteral("dateImageView"));
    m_timeImageView->applyImageName(QStringLiteral("timeImageView"));
}

QString CashierProfileTableViewCell::actionTranslationKeyForCellType(int type)
{
    // Indexed by CellType, so the order must follow the enum's values 0 to 4: type 2 gives the
    // change-cashier caption, and 3 and 4 share one. NoType is the largest int, fails the range
    // check below and yields an empty key.
    static const QStringList keys{
        QStringLiteral("buttonAttendanceStartShift"), QStringLiteral("buttonEndAttendance"),
        QStringLiteral("labelChangeCashier"), QStringLiteral("labelCashRegister"),
        QStringLiteral("labelCashRegister"),
    };
    return type >= 0 && type < keys.size() ? keys.at(type) : QString();
}

void CashierProfileTableViewCell::refreshViewWithDelegate(CashierProfileTableViewCellDelegate* delegate)
{
    m_delegate = delegate;
    const auto opening = GlobalsRetail::activePosTranMaster();
    const auto cashier = GlobalsRetail::activeCashierAttendance();
    const auto current = GlobalsDelegateObject::currentAttendance();
    // The active cashier's attendance wins over the current one. When the two belong to different
    // users, the row describes the cashier's shift and mayAct turns its button off.
    const auto shown = cashier ? cashier : current;
    const bool openingIsOpen = opening && opening->isOpened();

    // Only the shift's own cashier acts on it; anyone may act while no cashier shift is active.
    const bool mayAct = !cashier || (current && current->iuser() == cashier->iuser());

    int type = NoType;
    if (shown) {
        if (isShiftRow()) {
            if (shown->isOpened()) {
                type = EndShift;
            } else {
                // Starting a shift is offered only to a user whose record is found with a non-zero
                // cashier value; otherwise the type stays NoType and the whole row is hidden.
                const auto iuser = Iuser::cachedIuserWithCode(shown->iuser());
                if (iuser && iuser->cashier().value_or(0) != 0)
                    type = StartShift;
            }
        } else {
            // An open register decides first, whatever attendance is shown. Only without one does
            // attid() choose between opening the register and changing the cashier.
            type = openingIsOpen ? CloseCashRegister : (shown->attid() ? OpenCashRegister : ChangeCashier);
        }
    }
    // Stored before the early return, so that a tap still queued from the earlier state finds
    // NoType and sends nothing.
    m_cellType = type;
    if (type == NoType) {
        applyViewAlpha(m_containerView, false);
        return;
    }
    applyViewAlpha(m_containerView, true);

    // Both dates can be read without another null check: EndShift is chosen only with an
    // attendance shown, and CloseCashRegister only when openingIsOpen, which already requires an
    // opening.
    if (type == EndShift)
        showInfo(QStringLiteral("labelAttendanceStartShiftUpper"), shown->start());
    else if (type == CloseCashRegister)
        showInfo(QStringLiteral("labelOpenRegisterUpper"), opening->start());
    else
        applyViewAlpha(m_infoView, false);

    // For the shift's own cashier with the register open, the shift row's button is disabled while
    // the register row's stays enabled, so the register has to be closed before the shift can end.
    bool enabled = mayAct;
    // No shift starts or ends while a register opening is active.
    if (isShiftRow() && mayAct)
        enabled = !openingIsOpen;
    m_cashierActionButton->setEnabled(enabled);
    m_cashierActionButton->applyTranslationKey(actionTranslationKeyForCellType(type));
}

void CashierProfileTableViewCell::showInfo(const QString& titleKey, const QDateTime& date)
{
    // Types without info fade this view out, so it has to be brought back when the same cell moves
    // on to a type that has some.
    applyViewAlpha(m_infoView, true);
    m_titleLabel->applyTranslationKey(titleKey);
    m_dateLabel->setText(GlobalFormatters::displayDateFormatter().stringFromDate(date));
    m_timeLabel->setText(GlobalFormatters::displayTimeFormatter().stringFromDate(date));
}

void CashierProfileTableViewCell::didCashierActionButtonTapped(XLNButton* button)
{
    CashierProfileTableViewCellDelegate* delegate = m_delegate.get();
    if (!delegate || m_cellType == NoType)
        return;
    // This is the type the last refresh also used for the caption, so the cases must stay in step
    // with the key list in actionTranslationKeyForCellType.
    switch (m_cellType) {
    case StartShift:
        delegate->cashierProfileTableViewCellDidStartShiftButtonTapped(this, button);
        break;
    case EndShift:
        delegate->cashierProfileTableViewCellDidEndShiftButtonTapped(this, button);
        break;
    case ChangeCashier:
        delegate->cashierProfileTableViewCellDidChangeChashierButtonTapped(this, button);
        break;
    case OpenCashRegister:
        delegate->cashierProfileTableViewCellDidOpenCashRegisterButtonTapped(this, button);
        break;
    case CloseCashRegister:
        delegate->cashierProfileTableViewCellDidCloseCashRegisterButtonTapped(this, button);
        break;
    default:
        break;
    }
}
