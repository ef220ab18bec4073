#include "retail/checkout/ui/CashPieceTile.h"

#include "core/Theme.h"

#include <QFontMetrics>

namespace {

// The badge's room from the tile's edges.
constexpr int kCashBadgeInset = 4;
constexpr int kCashTileTallest = 120;

} // namespace

CashPieceTile::CashPieceTile(QWidget* parent)
    : XLNButton(parent)
    , m_badge(new XLNLabel(this))
{
    // The tiles share the height the screen has (a larger target), up to a height where a row still reads
    // as a row of pieces; in a tall tile the badge stays clear of the picture's figure.
    setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    setMaximumHeight(kCashTileTallest);
    m_badge->setObjectName(QStringLiteral("cashPieceCountBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    // A count is one short line drawn in its own size: the badge grows to it, the text never shrinks.
    m_badge->setAdjustsFontSizeToFitWidth(false);
    m_badge->setWordWrap(false);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_badge->hide();
    applySkin();
}

void CashPieceTile::applySkin()
{
    XLNButton::applySkin();
    if (!m_badge)
        return; // the base constructor skins the tile before the badge exists
    m_badge->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
    // White on the primary colour, a pill that stands out of the light tile and of the piece's picture.
    m_badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: %3px; }")
                               .arg(Theme::cssColor(QStringLiteral("primary")),
                                    Theme::cssColor(QStringLiteral("textOnPrimary")))
                               .arg(badgeHeight() / 2));
    placeBadge();
}

void CashPieceTile::setCount(int count)
{
    m_count = count;
    m_badge->setText(count > 0 ? QStringLiteral("×%1").arg(count) : QString());
    m_badge->setVisible(count > 0);
    placeBadge();
}

void CashPieceTile::resizeEvent(QResizeEvent* event)
{
    XLNButton::resizeEvent(event);
    placeBadge();
}

int CashPieceTile::badgeHeight() const
{
    return QFontMetrics(m_badge->font()).height() + 4;
}

void CashPieceTile::placeBadge()
{
    const int height = badgeHeight();
    const int width = std::max(height, QFontMetrics(m_badge->font()).horizontalAdvance(m_badge->text()) + 12);
    m_badge->setGeometry(std::max(0, this->width() - width - kCashBadgeInset), kCashBadgeInset, width, height);
    m_badge->raise();
}
