#include "retail/shell/startup/SalesmanCollectionViewCell.h"

#include "core/DateTimeMethods.h"
#include "core/Globals.h"
#include "records/AttendanceSalesman.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/startup/DeferredTap.h"
#include "ui/ViewAlpha.h"
#include "ui/XLNToggle.h"
#include "ui/controls/UserProfilePhotoObject.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A caption's size: a salesman's name never draws smaller.
constexpr qreal kSmallestNamePoints = 14.0;

} // namespace

SalesmanCollectionViewCell::SalesmanCollectionViewCell(QWidget* parent)
    : XLNCollectionViewCell(parent)
    , m_containerView(new XLNView(this))
    , m_salesmanUserButton(new XLNButton(m_containerView))
    , m_salesmanUserProfilePhotoObject(new UserProfilePhotoObject(m_salesmanUserButton))
    , m_salesmanLabel(new XLNLabel(m_containerView))
    , m_salesmanNameLabel(new XLNLabel(m_containerView))
    , m_dateTimeLabel(new XLNLabel(m_containerView))
    , m_closeSalesmanShiftButton(new XLNButton(m_containerView))
    , m_selectedSalesmanView(new XLNToggle(m_containerView))
    , m_selectedSalesmainImageView(new XLNImageView(m_selectedSalesmanView))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 4, 2, 4);
    outer->addWidget(m_containerView);

    // Three lines in a 100 px tile: each keeps to one line, so that a long name never wraps over its caption
    // or the date. A name too long for the tile shrinks to a caption's size first; only past that does it end
    // in "…" (the whole name is the tool tip).
    m_salesmanLabel->setWordWrap(false);
    m_salesmanNameLabel->setElidesAtEnd(true);
    m_salesmanNameLabel->setAdjustsFontSizeToFitWidth(true);
    m_dateTimeLabel->setWordWrap(false);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_salesmanLabel);
    texts->addWidget(m_salesmanNameLabel);
    texts->addWidget(m_dateTimeLabel);

    // The salesman the sales are made for is chosen with a switch a finger sees and hits, not a small mark.
    m_selectedSalesmanView->setObjectName(QStringLiteral("selectedSalesmanToggle"));
    m_selectedSalesmainImageView->hide();

    m_salesmanUserButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_closeSalesmanShiftButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);

    // Close spacing around the fixed-size photo, switch and ✕: the name gets the rest of the tile.
    auto* row = new QHBoxLayout(m_containerView);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    row->addWidget(m_salesmanUserButton);
    row->addLayout(texts, 1);
    row->addWidget(m_selectedSalesmanView);
    row->addWidget(m_closeSalesmanShiftButton);

    m_salesmanUserProfilePhotoObject->onPhotoChanged = [this](const QString& iuserCode) {
        if (SalesmanCollectionViewCellDelegate* delegate = m_delegate.get())
            delegate->shouldRefreshAttendanceWithUserProfilePhotoForIuser(iuserCode);
    };
    connectDeferredTap(m_selectedSalesmanView, this, [this] { didSelectSalesmanButtonTapped(); });
    connectDeferredTap(m_closeSalesmanShiftButton, this, [this] { didCloseSalesmanShiftButtonTapped(); });
}

void SalesmanCollectionViewCell::awakeFromNib()
{
    XLNCollectionViewCell::awakeFromNib();
    m_salesmanLabel->applyTranslationKey(QStringLiteral("labelSalesmanUpper"));
    m_dateTimeLabel->setText(QString());
    applyViewAlpha(m_closeSalesmanShiftButton, false);
}

void SalesmanCollectionViewCell::applySkin()
{
    XLNCollectionViewCell::applySkin();
    m_containerView->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(6));
    m_salesmanNameLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_salesmanNameLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    const qreal namePoints = QFontInfo(m_salesmanNameLabel->font()).pointSizeF();
    m_salesmanNameLabel->setMinimumScaleFactor(namePoints > kSmallestNamePoints ? kSmallestNamePoints / namePoints : 1.0);
    m_salesmanLabel->applyThemeTextColorName(QStringLiteral("salesmanCellTitleLabelTextColor"));
    m_salesmanLabel->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    m_dateTimeLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_dateTimeLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_closeSalesmanShiftButton->applyImageName(QStringLiteral("close"));
    m_closeSalesmanShiftButton->applyThemeBackgroundColorName(QStringLiteral("salesmanCloseShiftButtonBackgroundColor"));
    m_salesmanUserProfilePhotoObject->loadUserPhotoButtonImage();
    applySelectionMarkState(m_markState);
}

void SalesmanCollectionViewCell::setAttendanceSalesman(const std::shared_ptr<AttendanceSalesman>& attendance)
{
    m_attendanceSalesman = attendance;
    if (!attendance)
        return;
    if (!attendance->iuser().isEmpty()) {
        m_salesmanNameLabel->setText(Iuser::getDescrForIuserCode(attendance->iuser()));
        m_salesmanNameLabel->setToolTip(m_salesmanNameLabel->text());
    }
    if (attendance->start().isValid())
        m_dateTimeLabel->setText(DateTimeMethods::getDisplayDateTimeStringFromDate(attendance->start()));
    m_salesmanUserProfilePhotoObject->setIuser(attendance->iuser());
    m_salesmanUserProfilePhotoObject->loadUserPhotoButtonImage();

    // Attendances of another device, or not open to change, are closed where they were made.
    const bool closable = attendance->pda() == Globals::sharedSingletonInstance().pda()
                          && attendance->change_allowed().value_or(0) == 1;
    applyViewAlpha(m_closeSalesmanShiftButton, closable);

    const auto selected = GlobalsRetail::selectedSalesmanAttendance();
    applySelectionMarkState(selected && selected->isEqualToRecord(*attendance) ? MarkSelected : MarkNone);
}

void SalesmanCollectionViewCell::applySelectionMarkState(int state)
{
    m_markState = state;
    static_cast<XLNToggle*>(m_selectedSalesmanView)->setOn(state == MarkSelected);
}

void SalesmanCollectionViewCell::didSelectSalesmanButtonTapped()
{
    if (SalesmanCollectionViewCellDelegate* delegate = m_delegate.get())
        delegate->salesmanCollectionViewCellDidSelectAttendanceSalesman(this);
    // The device's selection feedback (a vibration) has no counterpart at this counter.
}

void SalesmanCollectionViewCell::didCloseSalesmanShiftButtonTapped()
{
    if (SalesmanCollectionViewCellDelegate* delegate = m_delegate.get())
        delegate->salesmanCollectionViewCellDidCloseShiftButtonTapped(this, m_closeSalesmanShiftButton);
}
