#include "ui/controls/PathButtonText.h"

#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Keeps the button's second line, the path, as wide as the button's room for text.
class PathLineFitter : public QObject {
public:
    PathLineFitter(QPushButton* button, const QString& name, const QString& path)
        : QObject(button)
        , m_button(button)
        , m_name(name)
        , m_path(QDir::toNativeSeparators(path))
    {
        button->installEventFilter(this);
    }

    void fit()
    {
        QStyleOptionButton option;
        option.initFrom(m_button);
        option.text = m_button->text();
        option.icon = m_button->icon();
        option.iconSize = m_button->iconSize();
        int room = m_button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, m_button).width();
        if (!m_button->icon().isNull())
            room -= m_button->iconSize().width() + 4;
        const QString text = m_name + QLatin1Char('\n') + shortened(QFontMetrics(m_button->font()), std::max(room, 0));
        if (text != m_button->text())
            m_button->setText(text);
    }

    // The path whole when it fits; else its last folder whole after as much of its start as fits ("/home/an…
    // /Documents"); a last folder too wide alone loses the middle of the whole path.
    QString shortened(const QFontMetrics& metrics, int room) const
    {
        if (metrics.horizontalAdvance(m_path) <= room)
            return m_path;
        const qsizetype cut = m_path.lastIndexOf(QDir::separator());
        if (cut > 0) {
            const QString last = m_path.mid(cut);
            const int left = room - metrics.horizontalAdvance(last);
            if (left > metrics.horizontalAdvance(QStringLiteral("/…"))) {
                const QString start = metrics.elidedText(m_path.left(cut), Qt::ElideRight, left);
                if (start.size() > 1)
                    return start + last;
            }
        }
        return metrics.elidedText(m_path, Qt::ElideMiddle, room);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
            fit();
        return false;
    }

private:
    QPushButton* m_button;
    QString m_name;
    QString m_path;
};

} // namespace

namespace PathButtonText {

void show(QPushButton* button, const QString& name, const QString& path)
{
    for (auto* old : button->findChildren<PathLineFitter*>(Qt::FindDirectChildrenOnly))
        delete old;
    // The width is the list's, not the path's: a long path would otherwise widen the sheet past the screen.
    QSizePolicy policy = button->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    button->setSizePolicy(policy);
    auto* fitter = new PathLineFitter(button, name, path);
    fitter->fit();
}

} // namespace PathButtonText
