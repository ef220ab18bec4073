#include "ui/XLNViewController.h"

#include "core/Language.h"
#include "core/Theme.h"

#include <QHash>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>

// ---- XLNLabel

XLNLabel::XLNLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
    applySkin();
}

XLNLabel::XLNLabel(const QString& translationKey, QWidget* parent)
    : XLNLabel(parent)
{
    applyTranslationKey(translationKey);
}

void XLNLabel::applyTranslationKey(const QString& key)
{
    m_translationKey = key;
    applyLanguage();
}

void XLNLabel::applyThemeTextColorName(const QString& colorName)
{
    m_textColorName = colorName;
    applySkin();
}

void XLNLabel::applyThemeBackgroundColorName(const QString& colorName)
{
    m_backgroundColorName = colorName;
    applySkin();
}

void XLNLabel::applyThemeFontName(const QString& fontRole)
{
    m_fontRole = fontRole;
    // An amount is one line that shrinks to fit, unless the screen chose otherwise.
    if (m_adjusts < 0 && fontRole == QStringLiteral("fontAmount"))
        setWordWrap(false);
    applySkin();
}

void XLNLabel::applySkin()
{
    XLNTheme::applyThemeTextColorName(this, m_textColorName.isEmpty() ? QStringLiteral("labelTextColor")
                                                                       : m_textColorName);
    XLNTheme::applyThemeBackgroundColorName(this, m_backgroundColorName);
    XLNTheme::applyThemeFontName(this, m_fontRole.isEmpty() ? QStringLiteral("fontBody") : m_fontRole);
}

void XLNLabel::applyLanguage()
{
    if (!m_translationKey.isEmpty())
        setText(Language::translate(m_translationKey));
}

void XLNLabel::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjusts = adjusts ? 1 : 0;
    if (adjusts)
        setWordWrap(false);
    updateGeometry();
    update();
}

namespace {

// An amount, a date or a time: digits with separators and signs, no words. Such a text is never broken
// over lines or cut; it shrinks.
bool looksLikeNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 40)
        return false;
    bool digit = false;
    for (const QChar c : text) {
        if (c.isLetter())
            return false;
        digit = digit || c.isDigit();
    }
    return digit;
}

} // namespace

bool XLNLabel::adjustsFontSizeToFitWidth() const
{
    if (m_adjusts >= 0)
        return m_adjusts == 1;
    // An amount is one line that shrinks rather than wraps or clips.
    return m_fontRole == QStringLiteral("fontAmount") || looksLikeNumber(text());
}

void XLNLabel::setElidesAtEnd(bool elides)
{
    m_elides = elides;
    if (elides)
        setWordWrap(false);
    setProperty("elidesOnPurpose", elides);
    updateGeometry();
    update();
}

bool XLNLabel::drawsItself() const
{
    if (text().isEmpty() || textFormat() == Qt::RichText || !pixmap().isNull())
        return false;
    return adjustsFontSizeToFitWidth() || (m_elides && !wordWrap());
}

QFont XLNLabel::fittedFont() const
{
    if (!adjustsFontSizeToFitWidth() || text().isEmpty())
        return font();
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return XLNTouch::fittedFont(font(), text(), area.size(), m_minimumScale);
}

QSize XLNLabel::minimumSizeHint() const
{
    const QSize base = QLabel::minimumSizeHint();
    if (m_elides)
        return {0, base.height()};
    if (!drawsItself())
        return base;
    // A label that shrinks its text may be given less than its text needs, down to the smallest size.
    QFont smallest = font();
    if (smallest.pixelSize() > 0)
        smallest.setPixelSize(qMax(6, qRound(smallest.pixelSize() * m_minimumScale)));
    else
        smallest.setPointSizeF(qMax<qreal>(6.0, smallest.pointSizeF() * m_minimumScale));
    const QFontMetrics fm(smallest);
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    const QMargins m = contentsMargins();
    return {widest + 2 * margin() + m.left() + m.right() + 1, base.height()};
}

void XLNLabel::paintEvent(QPaintEvent* event)
{
    if (!drawsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFont f = fittedFont();
    p.setFont(f);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    QString shown = text();
    // Only a text that does not fit ends in "…": elidedText rounds up and would cut one that just fits.
    if (m_elides && QFontMetricsF(f).horizontalAdvance(shown) > area.width())
        shown = QFontMetrics(f).elidedText(shown, Qt::ElideRight, area.width());
    p.drawText(area, static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())), shown);
}

// ---- XLNButton

XLNButton::XLNButton(QWidget* parent)
    : QPushButton(parent)
{
    XLNTapGuard::lastReleaseTimestamp(); // starts watching taps before the first button shows
    setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    applySkin();
}

XLNButton::XLNButton(const QString& translationKey, QWidget* parent)
    : XLNButton(parent)
{
    applyTranslationKey(translationKey);
}

void XLNButton::applyTranslationKey(const QString& key)
{
    m_translationKey = key;
    applyLanguage();
}

void XLNButton::applyThemeTextColorName(const QString& colorName)
{
    m_textColorName = colorName;
    applySkin();
}

void XLNButton::applyThemeBackgroundColorName(const QString& colorName)
{
    m_backgroundColorName = colorName;
    applySkin();
}

void XLNButton::applyThemeFontName(const QString& fontRole)
{
    m_fontRole = fontRole;
    applySkin();
}

void XLNButton::applyImageName(const QString& imageName)
{
    m_imageName = imageName;
    applySkin();
}

QFont XLNButton::baseFont() const
{
    QFont f = Theme::font(m_fontRole);
    if (m_fontScale != 1.0)
        f.setPointSizeF(f.pointSizeF() * m_fontScale);
    return f;
}

void XLNButton::setFontScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_fontScale))
        return;
    m_fontScale = scale;
    applySkin();
    updateGeometry();
}

void XLNButton::setTextAlignedRight(bool right)
{
    m_textRight = right;
    applySkin();
}

void XLNButton::applyButtonStyle(Style style)
{
    m_style = style;
    switch (style) {
    case Secondary:
        m_backgroundColorName = QStringLiteral("buttonSecondaryBackground");
        m_textColorName = QStringLiteral("buttonSecondaryText");
        break;
    case Destructive:
        m_backgroundColorName = QStringLiteral("buttonDestructiveBackground");
        m_textColorName = QStringLiteral("buttonText");
        break;
    case Primary:
        // Back to the primary fill: a button that was secondary (a marked row, a filter that is on) shows
        // the change instead of keeping the colours it had.
        m_backgroundColorName = QStringLiteral("buttonBackgroundColor");
        m_textColorName = QStringLiteral("buttonTextColor");
        break;
    }
    applySkin();
}

void XLNButton::applySkin()
{
    // Pressed and disabled states must be visible without hover: the counter has no mouse. The frame, a
    // darker edge of the fill, shows a light button is something to tap.
    const QColor fill = Theme::color(m_backgroundColorName);
    const QColor edge = fill.lightnessF() > 0.85 ? Theme::color(QStringLiteral("border")) : fill.darker(125);
    const QColor pressed = fill.lightnessF() > 0.85 ? Theme::color(QStringLiteral("selection")) : fill.darker(135);
    auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %6;"
                                 " border-radius: 8px; padding: 6px 12px; %7}"
                                 "QPushButton:pressed { background-color: %3; border: 2px solid %6; }"
                                 "QPushButton:disabled { background-color: %4; color: %5; border-color: %4; }")
                      .arg(Theme::cssColor(m_backgroundColorName), Theme::cssColor(m_textColorName), css(pressed),
                           Theme::cssColor(m_backgroundColorName + QStringLiteral("||35")),
                           Theme::cssColor(m_textColorName + QStringLiteral("||60")), css(edge),
                           m_textRight ? QStringLiteral("text-align: right; padding-right: 16px; ") : QString()));
    setFont(baseFont());
    if (!m_imageName.isEmpty()) {
        setIcon(Theme::image(m_imageName));
        setIconSize(QSize(28, 28));
    } else {
        setIcon(QIcon());
    }
}

void XLNButton::applyLanguage()
{
    if (!m_translationKey.isEmpty())
        setText(Language::translate(m_translationKey));
}

QSize XLNButton::textArea() const
{
    // The padding and frame of the style sheet, and the icon beside the text.
    int w = width() - 2 * 12 - 2 * 2;
    if (!icon().isNull())
        w -= iconSize().width() + 6;
    return {w, height() - 2 * 2};
}

QFont XLNButton::fittedFont() const
{
    const QFont base = baseFont();
    if (text().isEmpty())
        return base;
    return XLNTouch::fittedFont(base, text(), textArea(), 0.6);
}

QSize XLNButton::sizeHint() const
{
    // Asked with the role's own font, so that a shrunk text does not shrink the room it is given.
    QSize hint = QPushButton::sizeHint();
    const QFont base = baseFont();
    if (font() != base && !text().isEmpty()) {
        int wide = 0, narrow = 0;
        for (const QString& line : text().split(QLatin1Char('\n'))) {
            wide = qMax(wide, QFontMetrics(base).horizontalAdvance(line));
            narrow = qMax(narrow, QFontMetrics(font()).horizontalAdvance(line));
        }
        hint.rwidth() += wide - narrow;
    }
    return hint.expandedTo(QSize(XLNMinimumTouchSize, XLNMinimumTouchSize));
}

void XLNButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    m_tapGuard.shown();
}

void XLNButton::mousePressEvent(QMouseEvent* event)
{
    if (m_tapGuard.ignorePress(event)) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void XLNButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tapGuard.ignoreRelease()) {
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void XLNButton::paintEvent(QPaintEvent* event)
{
    // A long text (a Greek verb, a big number) shrinks a little rather than being cut.
    const QFont fitted = fittedFont();
    if (fitted != font())
        setFont(fitted);
    QPushButton::paintEvent(event);
}

// ---- XLNTextField

XLNTextField::XLNTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setMinimumHeight(XLNMinimumTouchSize);
    applySkin();
}

void XLNTextField::applyPlaceholderTranslationKey(const QString& key)
{
    m_placeholderKey = key;
    applyLanguage();
}

void XLNTextField::applyThemeTextColorName(const QString& colorName)
{
    m_textColorName = colorName;
    applySkin();
}

void XLNTextField::applyThemeBackgroundColorName(const QString& colorName)
{
    m_backgroundColorName = colorName;
    applySkin();
}

void XLNTextField::applyThemeFontName(const QString& fontRole)
{
    m_fontRole = fontRole;
    applySkin();
}

void XLNTextField::setSecureTextEntry(bool secure)
{
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    // A secret is neither offered to input-method prediction nor kept in its history.
    setInputMethodHints(secure ? (Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
                               : Qt::ImhNone);
}

void XLNTextField::applySkin()
{
    setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 6px; padding: 4px 10px; }"
                                 "QLineEdit:focus { border: 2px solid %4; }")
                      .arg(Theme::cssColor(m_backgroundColorName), Theme::cssColor(m_textColorName),
                           Theme::cssColor(QStringLiteral("textFieldBorderColor")),
                           Theme::cssColor(QStringLiteral("accentColor"))));
    setFont(Theme::font(m_fontRole));
}

void XLNTextField::applyLanguage()
{
    if (!m_placeholderKey.isEmpty())
        setPlaceholderText(Language::translate(m_placeholderKey));
}

// ---- XLNImageView

XLNImageView::XLNImageView(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // The pixmap follows the view's size, never the other way round. (An ignored size policy would also
    // drop a fixed size in a row whose other items stretch.)
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
}

void XLNImageView::applyImageName(const QString& imageName)
{
    m_imageName = imageName;
    applySkin();
}

void XLNImageView::applyTintColorName(const QString& colorName)
{
    m_tintColorName = colorName;
    refreshPixmap();
}

void XLNImageView::setImage(const QPixmap& pixmap)
{
    // The same picture again (a list row filled anew) keeps what is shown.
    if (m_imageName.isEmpty() && !pixmap.isNull() && m_source.cacheKey() == pixmap.cacheKey())
        return;
    m_imageName.clear();
    m_source = pixmap;
    refreshPixmap();
}

void XLNImageView::showPictureOrImageName(const QPixmap& picture, const QString& imageName)
{
    if (picture.isNull()) {
        applyImageName(imageName);
        return;
    }
    m_tintColorName.clear();
    setImage(picture);
}

void XLNImageView::setImageNameForState(const QString& imageName, int state)
{
    m_stateImages.insert(state, imageName);
    if (state == m_state)
        setCurrentState(state);
}

void XLNImageView::setCurrentState(int state)
{
    m_state = state;
    const QString name = m_stateImages.value(state);
    if (name.isEmpty()) {
        m_imageName.clear();
        m_source = QPixmap();
        refreshPixmap();
        return;
    }
    applyImageName(name);
}

namespace {

// Rendered theme images, shared by every view that shows them (a long list's rows show the same few
// icons): one full-size rendering per image, one scaled copy per image, size and tint. A QPixmap is
// implicitly shared, so each view holds a reference, not a copy.
QHash<QString, QPixmap>& renderedImages()
{
    static QHash<QString, QPixmap> images;
    return images;
}

QPixmap renderedThemeImage(const QString& name)
{
    auto& images = renderedImages();
    const auto found = images.constFind(name);
    if (found != images.cend())
        return found.value();
    const QIcon icon = Theme::image(name);
    QSize best(256, 256);
    for (const QSize& s : icon.availableSizes()) {
        if (s.width() * s.height() > best.width() * best.height())
            best = s;
    }
    const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(best);
    images.insert(name, pixmap);
    return pixmap;
}

QPixmap scaledImage(const QPixmap& source, const QSize& size, qreal ratio, const QColor& tint)
{
    QPixmap scaled = source.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    if (tint.isValid()) {
        QPainter p(&scaled);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(scaled.rect(), tint);
    }
    return scaled;
}

} // namespace

void XLNImageView::applySkin()
{
    if (m_imageName.isEmpty())
        return;
    m_source = renderedThemeImage(m_imageName);
    refreshPixmap();
}

void XLNImageView::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refreshPixmap();
}

void XLNImageView::refreshPixmap()
{
    if (m_source.isNull() || width() <= 1 || height() <= 1) {
        setPixmap(m_source);
        return;
    }
    const QColor tint = m_tintColorName.isEmpty() ? QColor() : Theme::color(m_tintColorName);
    // A picture of its own (an item's, a user's) is held once by Pictures and handed out as copies of one
    // QPixmap: its cache key names it, so the views that show it share its scaled copies too.
    const QString key = QStringLiteral("%1|%2x%3@%4|%5")
                            .arg(m_imageName.isEmpty() ? QStringLiteral("picture|%1").arg(m_source.cacheKey()) : m_imageName)
                            .arg(width())
                            .arg(height())
                            .arg(devicePixelRatioF())
                            .arg(tint.isValid() ? tint.name(QColor::HexArgb) : QString());
    auto& images = renderedImages();
    auto found = images.constFind(key);
    if (found == images.cend()) {
        // Sizes passed through while a window is resized are not kept for ever.
        if (images.size() > 1000)
            images.clear();
        found = images.insert(key, scaledImage(m_imageName.isEmpty() ? m_source : renderedThemeImage(m_imageName),
                                               size(), devicePixelRatioF(), tint));
    }
    setPixmap(found.value());
}
