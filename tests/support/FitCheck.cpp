#include "support/FitCheck.h"

#include "support/GuiTestApplication.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace {

const char* kElidesOnPurpose = "elidesOnPurpose";

QString describe(const QWidget* w, const QString& text, const QSize& needed, const QSize& has)
{
    return QStringLiteral("%1 '%2': \"%3\" needs %4x%5, has %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(60))
        .arg(needed.width())
        .arg(needed.height())
        .arg(has.width())
        .arg(has.height());
}

QString plainText(const QLabel* label)
{
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument doc;
        doc.setHtml(label->text());
        return doc.toPlainText();
    }
    return label->text();
}

bool elidesOnPurpose(const QWidget* w)
{
    return w->property(kElidesOnPurpose).toBool();
}

// A label's own room: its contents rectangle less margin and indent.
QRect textRoom(const QLabel* label)
{
    QRect r = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    if (label->indent() > 0) {
        const Qt::Alignment a = label->alignment();
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + label->indent());
        if (a & Qt::AlignRight)
            r.setRight(r.right() - label->indent());
    }
    return r;
}

std::optional<QString> checkLabel(const QLabel* label)
{
    const QString text = plainText(label);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    if (text.contains(QChar(0x2026)) && !elidesOnPurpose(label))
        return describe(label, text, {}, label->size()) + QStringLiteral(" (shortened with an ellipsis)");
    const QRect room = textRoom(label);
    const QFontMetrics fm(label->font());
    QSize needed;
    if (label->wordWrap()) {
        needed = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap | int(label->alignment()), text)
                     .size();
        // A single word longer than the line cannot wrap: it is cut.
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            needed.setWidth(std::max(needed.width(), fm.horizontalAdvance(word)));
    } else {
        int width = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            width = std::max(width, fm.horizontalAdvance(line));
        needed = QSize(width, fm.height() + (lines.size() - 1) * fm.lineSpacing());
    }
    if (needed.width() > room.width() + 1 || needed.height() > room.height() + 1)
        return describe(label, text, needed, room.size());
    return std::nullopt;
}

std::optional<QString> checkButton(const QAbstractButton* button)
{
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QFontMetrics fm(button->font());
    int textWidth = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    int iconWidth = 0;
    if (!button->icon().isNull()) {
        auto* tool = qobject_cast<const QToolButton*>(button);
        if (!tool || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            iconWidth = button->iconSize().width() + 4;
    }
    const QSize needed(textWidth + iconWidth, fm.height() + (lines.size() - 1) * fm.lineSpacing());
    const QSize has = button->contentsRect().size();
    if (needed.width() > has.width() || needed.height() > has.height())
        return describe(button, text, needed, has);
    return std::nullopt;
}

// A box that reaches past its parent is cut, unless the parent scrolls it into view.
std::optional<QString> checkCutByParent(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow())
        return std::nullopt;
    for (const QWidget* p = parent; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return std::nullopt;
    }
    const QRect inParent = w->geometry();
    const QRect room = parent->rect();
    if (!room.contains(inParent))
        return describe(w, QStringLiteral("(box)"), inParent.size(), room.intersected(inParent).size())
               + QStringLiteral(" (cut by its parent)");
    return std::nullopt;
}

} // namespace

QStringList FitCheck::clippedTexts(QWidget* root)
{
    QStringList problems;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        std::optional<QString> problem;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull())
            problem = checkLabel(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            problem = checkButton(button);
        else
            continue;
        if (!problem && !elidesOnPurpose(w))
            problem = checkCutByParent(w);
        if (problem)
            problems.append(*problem);
    }
    return problems;
}

QStringList FitCheck::clippedTextsAt(QWidget* root, const QSize& size)
{
    root->resize(size);
    root->show();
    GuiTestApplication::processEvents();
    GuiTestApplication::processEvents();
    return clippedTexts(root);
}
