/*
 * Lays out one option row and fills it from a ModelDataPickerObject. setPickerObject() keeps the
 * row and refresh() copies image, title, count and button look from it; a language change runs the
 * same refresh(). A tap goes out through the delegate with the row's code id, by which the owner
 * picks the job.
 */
#include "retail/checkout/ui/completion/SalesCompletionTableViewCell.h"

#include "ui/controls/ModelDataPickerObject.h"

#include <QHBoxLayout>

SalesCompletionTableViewCell::SalesCompletionTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_optionView(new XLNView(this))
    , m_optionDetailsView(new XLNView(m_optionView))
    , m_optionImageView(new XLNImageView(m_optionDetailsView))
    , m_optionTitleLabel(new XLNLabel(m_optionDetailsView))
    , m_optionDataLabel(new XLNLabel(m_optionDetailsView))
    , m_actionButton(new XLNButton(m_optionView))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 3, 0, 3);
    outer->addWidget(m_optionView);
    auto* row = new QHBoxLayout(m_optionView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* details = new QHBoxLayout(m_optionDetailsView);
    details->setContentsMargins(12, 0, 12, 0);
    details->setSpacing(10);
    m_optionImageView->setFixedSize(28, 28);
    m_optionDataLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_optionTitleLabel->setElidesAtEnd(true);
    details->addWidget(m_optionImageView);
    details->addWidget(m_optionTitleLabel, 1);
    details->addWidget(m_optionDataLabel);
    m_actionButton->setMinimumSize(140, XLNMinimumTouchSize);
    // The details take the spare width, while the button keeps to its own size at the right edge.
    row->addWidget(m_optionDetailsView, 1);
    row->addWidget(m_actionButton);
    // The outer margins of 3 above and 3 below leave 48 of these 54 for the visible row.
    setFixedHeight(54);
    connect(m_actionButton, &QPushButton::clicked, this, [this] { didActionButtonTapped(m_actionButton); });
}

void SalesCompletionTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    m_optionDetailsView->applyThemeBackgroundColorName(QStringLiteral("salesCompletionCellBackgroundColor"));
    m_optionTitleLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_optionDataLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_actionButton->applyThemeFontName(QStringLiteral("fontButton"));
    m_actionButton->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
}

void SalesCompletionTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    refresh();
}

void SalesCompletionTableViewCell::setPickerObject(const std::shared_ptr<ModelDataPickerObject>& row)
{
    m_pickerObject = row;
    refresh();
}

void SalesCompletionTableViewCell::refresh()
{
    const auto& row = m_pickerObject;
    // Without a row the texts and the caption are blanked; the image and the button colour stay as
    // they were last set.
    if (!row) {
        m_optionTitleLabel->setText(QString());
        m_optionDataLabel->setText(QString());
        m_actionButton->applyTranslationKey(QString());
        return;
    }
    // A row without an image name leaves the current image in place.
    if (!row->imageName().isEmpty())
        m_optionImageView->applyImageName(row->imageName());
    m_optionTitleLabel->applyTranslationKey(row->translationKey());
    const QVariantMap details = row->object().toMap();
    // Only a map carries the caption and colour. For another kind of object the button loses its
    // caption, though the title and count are still shown.
    if (row->object().typeId() == QMetaType::QVariantMap) {
        m_actionButton->applyThemeBackgroundColorName(details.value(QStringLiteral("backgroundColor")).toString());
        m_actionButton->applyTranslationKey(details.value(QStringLiteral("translationKey")).toString());
    } else {
        m_actionButton->applyTranslationKey(QString());
    }
    m_optionDataLabel->setText(QStringLiteral("(%1)").arg(row->getBubbleNumber()));
}

void SalesCompletionTableViewCell::didActionButtonTapped(QObject* sender)
{
    // A tap before both a delegate and a row are set does nothing.
    if (m_delegate && m_pickerObject)
        m_delegate->salesCompletionTableViewCellDidButtonTappedForType(this, sender, m_pickerObject->codeid());
}
