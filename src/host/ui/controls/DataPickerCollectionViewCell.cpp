#include "ui/controls/DataPickerCollectionViewCell.h"

#include "core/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kTileMargin = 10;
constexpr int kCompactTileMargin = 6;

// The relative luminance of a colour, as contrast ratios are reckoned.
qreal luminance(const QColor& c)
{
    const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

qreal contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The fill of a tile that takes no tap now: its own colour washed out towards a pale grey, so it reads as
// not available while a dark caption on it stays readable.
QColor fadedFill(const QColor& fill)
{
    // Towards a light grey, not white: a white tile (a plain action) fades too.
    const QColor page = Theme::color(QStringLiteral("separatorColor"));
    constexpr qreal kept = 0.3;
    return QColor::fromRgbF(fill.redF() * kept + page.redF() * (1 - kept), fill.greenF() * kept + page.greenF() * (1 - kept),
                            fill.blueF() * kept + page.blueF() * (1 - kept));
}

// On a tile of its own colour (a document type, a destructive verb) the caption and icon take the text
// colour that reads best on it: light on a dark fill, dark on a light one.
QString textColorNameOn(const QString& background, bool faded = false)
{
    const QColor fill = faded ? fadedFill(Theme::color(background)) : Theme::color(background);
    const QString light = QStringLiteral("textOnPrimary");
    const QString dark = QStringLiteral("text");
    return contrast(Theme::color(light), fill) >= contrast(Theme::color(dark), fill) ? light : dark;
}
} // namespace

DataPickerCollectionViewCell::DataPickerCollectionViewCell(QWidget* parent)
    : XLNCollectionViewCell(parent)
    , m_imageView(new XLNImageView(this))
    , m_titleLabel(new XLNLabel(this))
    , m_bubbleLabel(new XLNLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kTileMargin, kTileMargin, kTileMargin, kTileMargin);
    layout->setSpacing(8);
    m_imageView->setFixedSize(40, 40);
    m_imageView->hide();
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_titleLabel->applyThemeFontName(QStringLiteral("fontButton"));
    // The image sits just above the middle, the caption just below, however many lines it takes.
    layout->addWidget(m_imageView, 1, Qt::AlignHCenter | Qt::AlignBottom);
    layout->addWidget(m_titleLabel, 1);
    m_bubbleLabel->setAlignment(Qt::AlignCenter);
    m_bubbleLabel->setFixedSize(26, 26);
    m_bubbleLabel->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
    m_bubbleLabel->applyThemeTextColorName(QStringLiteral("accentTextColor"));
    m_bubbleLabel->hide();
}

void DataPickerCollectionViewCell::updateUI()
{
    XLNCollectionViewCell::updateUI();
    if (!m_entry)
        return;
    m_titleLabel->setText(m_entry->displayText());
    // A tile that is not available looks it: its fill washed out and its frame dashed, whatever colour its
    // caption has (a red verb included); the caption turns dark so it still reads. It still takes a tap, so
    // that its owner can say why it does nothing now.
    m_faded = m_entry->isProtectedEntry();
    const QString onFill = m_entry->imageBackgroundColorName().isEmpty()
        ? (m_faded ? QStringLiteral("text") : QString())
        : textColorNameOn(m_entry->imageBackgroundColorName(), m_faded);
    if (m_faded)
        m_titleLabel->applyThemeTextColorName(onFill);
    else if (!m_entry->labelTextColorName().isEmpty())
        m_titleLabel->applyThemeTextColorName(m_entry->labelTextColorName());
    else if (!onFill.isEmpty())
        m_titleLabel->applyThemeTextColorName(onFill);
    const bool withImage = !m_entry->imageName().isEmpty() && !m_compact;
    // Without an image the caption alone sits in the middle of the tile, not at the top of an empty card.
    m_titleLabel->setAlignment(Qt::AlignHCenter | (withImage ? Qt::AlignTop : Qt::AlignVCenter));
    if (withImage) {
        m_imageView->applyImageName(m_entry->imageName());
        if (!m_entry->imageTintColorName().isEmpty())
            m_imageView->applyTintColorName(m_entry->imageTintColorName());
        else if (!onFill.isEmpty())
            m_imageView->applyTintColorName(onFill);
        m_imageView->show();
    } else {
        m_imageView->hide();
    }
    // The entry's background colour fills the tile's card (paintEvent).
    update();
    const int bubble = m_entry->getBubbleNumber();
    m_bubbleLabel->setText(bubble > 0 ? QString::number(bubble) : QString());
    m_bubbleLabel->setVisible(bubble > 0);
    m_bubbleLabel->raise();
}

void DataPickerCollectionViewCell::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    const int margin = compact ? kCompactTileMargin : kTileMargin;
    layout()->setContentsMargins(margin, margin, margin, margin);
    m_titleLabel->setAlignment(Qt::AlignHCenter | (compact ? Qt::AlignVCenter : Qt::AlignTop));
    updateUI();
}

int DataPickerCollectionViewCell::captionWidthInTile(int width, bool compact)
{
    return width - 2 * (compact ? kCompactTileMargin : kTileMargin);
}

void DataPickerCollectionViewCell::applyLanguage()
{
    XLNCollectionViewCell::applyLanguage();
    if (m_entry)
        m_titleLabel->setText(m_entry->displayText());
}

void DataPickerCollectionViewCell::resizeEvent(QResizeEvent* event)
{
    XLNCollectionViewCell::resizeEvent(event);
    // The icon grows with the tile: a large screen gets large tiles with large icons.
    const int side = qBound(40, qMin(width(), height()) * 2 / 5, 128);
    m_imageView->setFixedSize(side, side);
    m_bubbleLabel->move(width() - m_bubbleLabel->width() - 4, 4);
}

void DataPickerCollectionViewCell::paintEvent(QPaintEvent* event)
{
    // A framed card, so a tile reads as something to tap; the kit paints the pressed and selected states.
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        QColor fill = m_entry && !m_entry->imageBackgroundColorName().isEmpty()
            ? Theme::color(m_entry->imageBackgroundColorName())
            : Theme::color(QStringLiteral("surface"));
        if (m_faded)
            fill = fadedFill(fill);
        p.fillPath(card, fill);
        QPen frame(Theme::color(m_faded ? QStringLiteral("secondaryTextColor") : QStringLiteral("border")), 1.5);
        if (m_faded)
            frame.setStyle(Qt::DashLine);
        p.setPen(frame);
        p.drawPath(card);
    }
    XLNCollectionViewCell::paintEvent(event);
}
