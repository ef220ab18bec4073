#include "retail/checkout/ui/SalesPaymentCells.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Payway.h"
#include "retail/checkout/SalesPaywayObject.h"
#include "retail/shared/Ct.h"
#include "ui/ViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// By the type the row was read with, else by its way's record: a row read back without its way's type (a
// parked sale's after a restart) still wears its own way's image.
QString paymentRowImageName(const Ct& row)
{
    std::optional<qint64> type = row.paywayType();
    if (!type) {
        if (const auto payway = Payway::cachedPaywayForCode(row.payway()))
            type = payway->type();
    }
    return Payway::getImageNameForPaywayType(type);
}

} // namespace

SalesPaymentTableViewCell::SalesPaymentTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_imageView(new XLNImageView(this))
    , m_titleLabel(new XLNLabel(this))
    , m_valueLabel(new XLNLabel(this))
    , m_clearButton(new XLNButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(12);
    m_imageView->setFixedSize(32, 32);
    m_titleLabel->setWordWrap(true);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setMinimumWidth(140);
    m_clearButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_clearButton->applyImageName(QStringLiteral("closeButton"));
    m_clearButton->setAccessibleName(QStringLiteral("clear"));
    layout->addWidget(m_imageView);
    layout->addWidget(m_titleLabel, 1);
    layout->addWidget(m_valueLabel);
    layout->addWidget(m_clearButton);
    setMinimumHeight(60);
    connect(m_clearButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->salesPaymentTableViewCellDidClearButtonTapped(this);
    });
}

void SalesPaymentTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    m_titleLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_valueLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_clearButton->applyThemeBackgroundColorName(QStringLiteral("salesPaymentClearButtonBackgroundColor"));
}

void SalesPaymentTableViewCell::setCt(const std::shared_ptr<Ct>& row, bool removable)
{
    m_ct = row;
    if (!row)
        return;
    const double value = row->value().value_or(0);
    m_valueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(value));
    m_valueLabel->applyThemeTextColorName(value == 0 ? QStringLiteral("salesPaymentRemaingValueTextColor")
                                                     : QStringLiteral("themeColor5"));
    m_titleLabel->setText(row->paywayDescr());
    m_imageView->applyImageName(paymentRowImageName(*row));
    m_imageView->applyTintColorName(QStringLiteral("salesPaymentRowCellImageTintColor"));
    m_clearButton->setVisible(removable);
}

SalesPaywayCollectionViewCell::SalesPaywayCollectionViewCell(QWidget* parent)
    : XLNCollectionViewCell(parent)
    , m_imageView(new XLNImageView(this))
    , m_titleLabel(new XLNLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(8);
    m_imageView->setFixedSize(56, 56);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    layout->addStretch(1);
    layout->addWidget(m_imageView, 0, Qt::AlignHCenter);
    layout->addWidget(m_titleLabel);
    layout->addStretch(1);
}

void SalesPaywayCollectionViewCell::applyLanguage()
{
    XLNCollectionViewCell::applyLanguage();
    refresh();
}

void SalesPaywayCollectionViewCell::setSalesPaywayObject(const std::shared_ptr<SalesPaywayObject>& tile)
{
    m_tile = tile;
    refresh();
}

void SalesPaywayCollectionViewCell::refresh()
{
    if (!m_tile)
        return;
    // Greek capitals carry no accents: "Μετρητά" reads "ΜΕΤΡΗΤΑ" on the tile.
    QString caption = Language::translate(m_tile->translationKey).toUpper().normalized(QString::NormalizationForm_D);
    caption.remove(QChar(0x0301));
    m_titleLabel->setText(caption.normalized(QString::NormalizationForm_C));
    m_titleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    // A tile that takes no payment now (nothing remains) is washed out, its caption dark so it still reads:
    // a faded whole would have left light text on a pale fill.
    const QString textColor = m_tile->isDisabled ? QStringLiteral("text") : QStringLiteral("salesPaymentCellTextColor");
    m_titleLabel->applyThemeTextColorName(textColor);
    m_imageView->applyImageName(m_tile->imageName);
    m_imageView->applyTintColorName(textColor);
    applyThemeBackgroundColorName(m_tile->backgroundColorName + (m_tile->isDisabled ? QStringLiteral("||30") : QString()));
    // A faded tile still takes a tap: its screen says why it does nothing now.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setEnabled(!m_tile->isDisabled);
}
