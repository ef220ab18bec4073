/*
 * Lays out and fills one row for a register closing, with its finish date and time, the cashier
 * and a tick for the outcome. Setting a closing stores it and refills the row at once. A language
 * change refills it from the same stored closing, so the formatted texts are made again without
 * the list's help. The skin sets fonts, colours and the fixed icons, while the tick's image and
 * tint depend on the closing and are chosen during the fill.
 */
#include "retail/shell/register/PosTranMasterTableViewCell.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/Theme.h"
#include "images/Pictures.h"
#include "records/Iuser.h"
#include "retail/shared/PosTranMaster.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

PosTranMasterTableViewCell::PosTranMasterTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_dateImageView(new XLNImageView(this))
    , m_dateDataLabel(new XLNLabel(this))
    , m_timeImageView(new XLNImageView(this))
    , m_timeDataLabel(new XLNLabel(this))
    , m_tickImageView(new XLNImageView(this))
    , m_cashierImageView(new XLNImageView(this))
    , m_cashierNameLabel(new XLNLabel(this))
    , m_arrowImageView(new XLNImageView(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    for (XLNImageView* image : {m_dateImageView, m_timeImageView, m_tickImageView, m_arrowImageView})
        image->setFixedSize(20, 20);
    m_cashierImageView->setFixedSize(36, 36);
    m_cashierNameLabel->setWordWrap(true);
    for (XLNLabel* label : {m_dateDataLabel, m_timeDataLabel})
        label->setWordWrap(false);
    // Two lines of the name in the font it is drawn in (the row's own font is smaller).
    m_cashierNameLabel->setMaximumHeight(2 * QFontMetrics(Theme::font(QStringLiteral("fontSmall"))).lineSpacing() + 4);
    // The date over the time, each whole, so that the closer's name has the rest of the row for two lines.
    auto* when = new QVBoxLayout;
    when->setSpacing(0);
    for (auto [image, label] :
         {std::pair{m_dateImageView, m_dateDataLabel}, std::pair{m_timeImageView, m_timeDataLabel}}) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(image);
        line->addWidget(label);
        line->addStretch(1);
        when->addLayout(line);
    }
    row->addLayout(when);
    row->addSpacing(4);
    row->addWidget(m_tickImageView);
    // This gap and the name both have a stretch of 1, so they share the width left over by the
    // other parts.
    row->addStretch(1);
    row->addWidget(m_cashierImageView);
    row->addWidget(m_cashierNameLabel, 1);
    row->addWidget(m_arrowImageView);
    setFixedHeight(RowHeight);
}

void PosTranMasterTableViewCell::setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    // Null is accepted and stored, but updateCellUI then returns early and the row keeps what it
    // was showing.
    m_posTranMaster = posTranMaster;
    updateCellUI();
}

void PosTranMasterTableViewCell::updateCellUI()
{
    if (!m_posTranMaster)
        return;
    const QDateTime finish = m_posTranMaster->finish();
    m_dateDataLabel->setText(DateTimeMethods::getDisplayDateMonthStringFromDate(finish));
    m_timeDataLabel->setText(GlobalFormatters::displayTimeFormatter().stringFromDate(finish));
    // The cashier is looked up in the cache only. When no match is found, the name and photo are
    // left untouched.
    if (const auto iuser = Iuser::cachedIuserWithCode(m_posTranMaster->iuser())) {
        m_cashierNameLabel->setText(Iuser::getDescrForIuser(iuser));
        m_cashierImageView->showPictureOrImageName(Pictures::userPhoto(iuser->code()), QStringLiteral("user"));
    }
    // A closing not signed yet keeps the tick as it is; one that owes a required signature is no success.
    const qint64 status = m_posTranMaster->status().value_or(0);
    // The pending signature is tested before the status, so a closing with status 1 that still
    // awaits its signature gets the doubt tick. A missing status was turned into 0, which matches
    // neither number below.
    if (m_posTranMaster->isAwaitingSignature())
        applyTickState(TickSignedWithDoubt);
    else if (status == 1)
        applyTickState(TickSignedSuccess);
    else if (status == 2)
        applyTickState(TickSignedWithDoubt);
}

void PosTranMasterTableViewCell::applyTickState(int state)
{
    // The state is kept for tickState(), which stays without a value until a tick has first been
    // applied. Any state other than success gets the warning look.
    m_tickState = state;
    if (state == TickSignedSuccess) {
        m_tickImageView->applyImageName(QStringLiteral("bubbleOkImage"));
        m_tickImageView->applyTintColorName(QStringLiteral("cashierResumeStatusSuccessBackgroundColor"));
    } else {
        m_tickImageView->applyImageName(QStringLiteral("notifImportantIcon"));
        m_tickImageView->applyTintColorName(QStringLiteral("cashierResumeStatusWithDoubtBackgroundColor"));
    }
}

void PosTranMasterTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    applyThemeBackgroundColorName(QStringLiteral("cashRegisterPosTranMasterCellBackgroundColor"));
    const QString textColor = XLNTheme::themeColorNameForCode(5);
    for (XLNLabel* label : {m_dateDataLabel, m_timeDataLabel, m_cashierNameLabel}) {
        label->applyThemeTextColorName(textColor);
        // Two lines of the name must fit the row.
        label->applyThemeFontName(QStringLiteral("fontSmall"));
    }
    m_dateImageView->applyImageName(QStringLiteral("dateImageView"));
    m_timeImageView->applyImageName(QStringLiteral("timeImageView"));
    m_arrowImageView->applyImageName(QStringLiteral("rightArrowButton"));
    m_arrowImageView->applyTintColorName(textColor);
    setSelectedBackgroundColorName(QString());
}

void PosTranMasterTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    // The fill sets the name only for a cashier it finds, so the old text is cleared first and
    // cannot outlast the language change.
    m_cashierNameLabel->clear();
    updateCellUI();
}
