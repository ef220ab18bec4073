#include "ui/XLNViewController.h"

#include "core/Language.h"
#include "core/Theme.h"

#include <QPainter>
#include <QResizeEvent>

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

// ---- XLNButton

XLNButton::XLNButton(QWidget* parent)
    : QPushButton(parent)
{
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

void XLNButton::applySkin()
{
    // Pressed and disabled states must be visible without hover: the counter has no mouse.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 8px;"
                                 " padding: 6px 16px; }"
                                 "QPushButton:pressed { background-color: %3; }"
                                 "QPushButton:disabled { background-color: %4; color: %5; }")
                      .arg(Theme::cssColor(m_backgroundColorName), Theme::cssColor(m_textColorName),
                           Theme::cssColor(m_backgroundColorName + QStringLiteral("||70")),
                           Theme::cssColor(m_backgroundColorName + QStringLiteral("||35")),
                           Theme::cssColor(m_textColorName + QStringLiteral("||60"))));
    setFont(Theme::font(m_fontRole));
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
    m_imageName.clear();
    m_source = pixmap;
    refreshPixmap();
}

void XLNImageView::applySkin()
{
    if (m_imageName.isEmpty())
        return;
    const QIcon icon = Theme::image(m_imageName);
    const QList<QSize> sizes = icon.availableSizes();
    QSize best(256, 256);
    for (const QSize& s : sizes) {
        if (s.width() * s.height() > best.width() * best.height())
            best = s;
    }
    m_source = icon.isNull() ? QPixmap() : icon.pixmap(best);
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
    QPixmap scaled = m_source.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatioF());
    if (!m_tintColorName.isEmpty()) {
        QPainter p(&scaled);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(scaled.rect(), Theme::color(m_tintColorName));
    }
    setPixmap(scaled);
}
