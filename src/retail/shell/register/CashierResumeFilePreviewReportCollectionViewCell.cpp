/*
 * Lays out and fills the cell that heads a cashier report. The constructor swaps the base cell's
 * row for a grid of captions and values. applyLanguage sets the captions and empties the values,
 * while loadWithFilePreviewObject unpacks the register opening from the preview object and writes
 * the values and the two marks. Because applyLanguage clears texts that loading wrote, a load has
 * to follow it for them to show. The static helpers for the title and the unpacking use no cell
 * state.
 */
#include "retail/shell/register/CashierResumeFilePreviewReportCollectionViewCell.h"

#include "core/DateTimeMethods.h"
#include "core/Language.h"
#include "records/Iuser.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranMaster.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace {

// The layout is returned without a parent, and the addLayout call that receives it takes
// ownership. The image keeps a fixed 20 by 20 box, so the label's stretch of 1 gives it the
// remaining width.
QHBoxLayout* markWithLabel(XLNImageView* image, XLNLabel* label)
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(6);
    image->setFixedSize(20, 20);
    layout->addWidget(image);
    layout->addWidget(label, 1);
    return layout;
}

} // namespace

// The labels and images get the cell as parent, so Qt deletes them with it and the raw member
// pointers need no cleanup.
CashierResumeFilePreviewReportCollectionViewCell::CashierResumeFilePreviewReportCollectionViewCell(QWidget* parent)
    : FilePreviewCollectionViewCell(parent)
    , m_cashierNameTitleLabel(new XLNLabel(this))
    , m_cashierNameLabel(new XLNLabel(this))
    , m_startDateTitleLabel(new XLNLabel(this))
    , m_finishDateTitleLabel(new XLNLabel(this))
    , m_startDateLabel(new XLNLabel(this))
    , m_finishDateLabel(new XLNLabel(this))
    , m_statusTitleLabel(new XLNLabel(this))
    , m_statusLabel(new XLNLabel(this))
    , m_hasSignTitleLabel(new XLNLabel(this))
    , m_hasSignLabel(new XLNLabel(this))
    , m_statusImageView(new XLNImageView(this))
    , m_hasSignImageView(new XLNImageView(this))
    , m_notesTitleLabel(new XLNLabel(this))
    , m_notesLabel(new XLNLabel(this))
{
    // The generic row gives way to the report's grid; its title label heads the grid.
    rowLayout()->removeWidget(titleLabel());
    // removeWidget takes a widget out of the layout but neither deletes nor hides it. These two
    // stay alive as hidden children, so the base accessors still return valid pointers.
    rowLayout()->removeWidget(descrLabel());
    rowLayout()->removeWidget(imageLabel());
    descrLabel()->hide();
    imageLabel()->hide();

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    titleLabel()->setAutoFillBackground(true);
    titleLabel()->setContentsMargins(8, 4, 8, 4);
    // Row 0 spans the four columns. Below it, columns 0 and 2 hold captions and columns 1 and 3
    // hold values, which is why the stretch goes to 1 and 3.
    grid->addWidget(titleLabel(), 0, 0, 1, 4);
    grid->addWidget(m_cashierNameTitleLabel, 1, 0);
    grid->addWidget(m_cashierNameLabel, 1, 1);
    grid->addWidget(m_statusTitleLabel, 1, 2);
    grid->addLayout(markWithLabel(m_statusImageView, m_statusLabel), 1, 3);
    grid->addWidget(m_startDateTitleLabel, 2, 0);
    grid->addWidget(m_startDateLabel, 2, 1);
    grid->addWidget(m_hasSignTitleLabel, 2, 2);
    grid->addLayout(markWithLabel(m_hasSignImageView, m_hasSignLabel), 2, 3);
    grid->addWidget(m_finishDateTitleLabel, 3, 0);
    grid->addWidget(m_finishDateLabel, 3, 1);
    grid->addWidget(m_notesTitleLabel, 4, 0, Qt::AlignTop);
    grid->addWidget(m_notesLabel, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Row 5 holds nothing and takes the spare height, which keeps the filled rows packed at the
    // top.
    grid->setRowStretch(5, 1);
    m_notesLabel->setWordWrap(true);
    rowLayout()->addLayout(grid, 1);
}

void CashierResumeFilePreviewReportCollectionViewCell::applySkin()
{
    // The base skin runs first so that the fonts and colours set below have the last word on the
    // shared title label.
    FilePreviewCollectionViewCell::applySkin();
    for (XLNLabel* label : {m_cashierNameTitleLabel, m_startDateTitleLabel, m_finishDateTitleLabel, m_statusTitleLabel,
                            m_hasSignTitleLabel, m_notesTitleLabel, titleLabel()})
        label->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    applyThemeBackgroundColorName(QStringLiteral("filePreviewReportCellBackroundColor"));
    titleLabel()->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(5));
    // Light text on the dark band.
    titleLabel()->applyThemeTextColorName(XLNTheme::themeColorNameForCode(0));
}

void CashierResumeFilePreviewReportCollectionViewCell::applyLanguage()
{
    FilePreviewCollectionViewCell::applyLanguage();
    m_cashierNameTitleLabel->applyTranslationKey(QStringLiteral("labelCashier"));
    m_startDateTitleLabel->applyTranslationKey(QStringLiteral("labelStart"));
    m_finishDateTitleLabel->applyTranslationKey(QStringLiteral("labelEnd"));
    m_statusTitleLabel->applyTranslationKey(QStringLiteral("labelStatus"));
    m_hasSignTitleLabel->applyTranslationKey(QStringLiteral("labelSignature"));
    m_notesTitleLabel->applyTranslationKey(QStringLiteral("labelNotes"));
    for (XLNLabel* label : {m_cashierNameLabel, m_startDateLabel, m_finishDateLabel, m_statusLabel, m_notesLabel,
                            m_hasSignLabel})
        label->clear();
}

QString CashierResumeFilePreviewReportCollectionViewCell::getReportTitleForCashRegister()
{
    // The text is translated here, not set as a key, because the register's description is joined
    // to it: a translation "Resume" and a register "Till 2" give "Resume - Till 2". Without
    // settings the translation stands alone.
    QString title = Language::translate(QStringLiteral("labelCashResume"));
    if (const std::shared_ptr<PosPerStore> settings = PosPerStore::globalPosPerStore())
        title += QStringLiteral(" - %1").arg(settings->descr());
    return title;
}

std::shared_ptr<PosTranMaster> CashierResumeFilePreviewReportCollectionViewCell::posTranMasterFromObject(
    const QVariant& object)
{
    // The opening may be stored under its own type or as a PersistentRecord pointer. In the second
    // case the dynamic cast yields nullptr for a record of another class.
    if (object.canConvert<std::shared_ptr<PosTranMaster>>())
        return object.value<std::shared_ptr<PosTranMaster>>();
    if (object.canConvert<std::shared_ptr<PersistentRecord>>())
        return std::dynamic_pointer_cast<PosTranMaster>(object.value<std::shared_ptr<PersistentRecord>>());
    return nullptr;
}

void CashierResumeFilePreviewReportCollectionViewCell::loadWithFilePreviewObject(
    const std::shared_ptr<FilePreviewObject>& object)
{
    if (!object)
        return;
    const std::shared_ptr<PosTranMaster> opening = posTranMasterFromObject(object->object());
    if (!opening)
        return;
    titleLabel()->setText(getReportTitleForCashRegister());
    m_cashierNameLabel->setText(Iuser::getDescrForIuserCode(opening->iuser()));
    m_notesLabel->setText(opening->notes());
    m_startDateLabel->setText(DateTimeMethods::getDisplayDateTimeStringFromDate(opening->start()));
    m_finishDateLabel->setText(DateTimeMethods::getDisplayDateTimeStringFromDate(opening->finish()));

    const std::optional<qint64> status = opening->status();
    // The status is optional, and an empty optional equals neither 1 nor 2, so such an opening
    // sets no mark and no text here.
    if (status == 1) {
        m_statusImageView->applyImageName(QStringLiteral("bubbleOkImage"));
        m_statusImageView->applyTintColorName(QStringLiteral("cashierResumeStatusSuccessBackgroundColor"));
        m_statusLabel->applyTranslationKey(QStringLiteral("labelSuccessClosing"));
    } else if (status == 2) {
        m_statusImageView->applyImageName(QStringLiteral("notifImportantIcon"));
        m_statusImageView->applyTintColorName(QStringLiteral("cashierResumeStatusWithDoubtBackgroundColor"));
        m_statusLabel->applyTranslationKey(QStringLiteral("labelWithDoubt"));
    }
    // A stored 0 and a missing value differ: 0 states that the signature is lacking, a missing
    // value states nothing.
    const std::optional<qint64> hasSign = opening->has_sign();
    if (hasSign == 1) {
        m_hasSignImageView->applyImageName(QStringLiteral("hasSignatureYes"));
        m_hasSignLabel->applyTranslationKey(QStringLiteral("labelHasSigned"));
    } else if (hasSign == 0) {
        m_hasSignImageView->applyImageName(QStringLiteral("hasSignatureNo"));
        m_hasSignLabel->applyTranslationKey(QStringLiteral("labelHasNotSigned"));
    }
}
