#include "ui/CenteredForm.h"

#include "ui/XLNViewController.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The card's width and its fields' heights and text at 1024x768; a larger screen scales them all alike.
constexpr int kCardMinimumWidth = 400;
constexpr int kCardMaximumWidth = 480;
constexpr qreal kLargestScale = 1.6;
const char* const kBaseHeight = "centeredFormBaseHeight";
const char* const kBaseFontSize = "centeredFormBaseFontSize";

void scaleWidget(QWidget* widget, qreal scale)
{
    // The sizes it was given at 1024x768 are kept, so that scaling again never compounds.
    if (!widget->property(kBaseHeight).isValid()) {
        widget->setProperty(kBaseHeight, widget->minimumHeight());
        widget->setProperty(kBaseFontSize, widget->font().pointSizeF());
    }
    const int baseHeight = widget->property(kBaseHeight).toInt();
    if (baseHeight > 0)
        widget->setMinimumHeight(qRound(baseHeight * scale));
    // A kit button fits its text from its role's font each time it paints: it is told the scale instead.
    if (auto* button = qobject_cast<XLNButton*>(widget)) {
        button->setFontScale(scale);
        return;
    }
    const qreal baseFont = widget->property(kBaseFontSize).toReal();
    if (baseFont > 0) {
        QFont f = widget->font();
        f.setPointSizeF(baseFont * scale);
        widget->setFont(f);
    }
}

// Grows the title and the card with the screen, so the form reads as large on 1920x1080 as on 1024x768 and
// is not a small card in the middle of an empty screen.
class CenteredFormScaler : public QObject {
public:
    CenteredFormScaler(QWidget* view, const CenteredForm& form) : QObject(view), m_form(form)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Measured on the window: the form may sit in a card of its own (the first login) whose size is
        // already scaled.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            apply(static_cast<QWidget*>(watched)->window()->size());
        return QObject::eventFilter(watched, event);
    }

private:
    void apply(const QSize& size)
    {
        const qreal scale = std::clamp(std::min(size.width() / 1024.0, size.height() / 768.0), 1.0, kLargestScale);
        // Fields put into the card later (a screen of its own kind) are scaled at the next resize or show.
        m_form.card->setMinimumWidth(qRound(kCardMinimumWidth * scale));
        m_form.card->setMaximumWidth(qRound(kCardMaximumWidth * scale));
        scaleWidget(m_form.titleLabel, scale);
        for (QWidget* w : m_form.card->findChildren<QWidget*>()) {
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
                scaleWidget(w, scale);
        }
    }

    CenteredForm m_form;
};

} // namespace

CenteredForm makeCenteredForm(QWidget* view, const QString& titleKey)
{
    CenteredForm form;
    auto* outer = new QHBoxLayout(view);
    outer->addStretch(1);
    form.column = new QVBoxLayout;
    form.column->setSpacing(16);
    outer->addLayout(form.column, 0);
    outer->addStretch(1);

    form.column->addStretch(1);
    form.titleLabel = new XLNLabel(titleKey, view);
    form.titleLabel->setAlignment(Qt::AlignCenter);
    form.titleLabel->applyThemeFontName(QStringLiteral("fontTitle"));
    form.column->addWidget(form.titleLabel);

    form.card = new XLNView(view);
    form.card->setObjectName(QStringLiteral("centeredFormCard"));
    form.card->setAttribute(Qt::WA_StyledBackground, true);
    form.card->setMinimumWidth(kCardMinimumWidth);
    form.card->setMaximumWidth(kCardMaximumWidth);
    form.cardLayout = new QVBoxLayout(form.card);
    form.cardLayout->setContentsMargins(0, 0, 0, 0);
    form.column->addWidget(form.card);
    new CenteredFormScaler(view, form);
    return form;
}
