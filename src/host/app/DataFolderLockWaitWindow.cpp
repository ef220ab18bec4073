#include "app/DataFolderLockWaitWindow.h"

#include "ui/XLNViewController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

DataFolderLockWaitWindow::DataFolderLockWaitWindow(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dataFolderLockWaitWindow"));
    setWindowTitle(QStringLiteral("Tameio"));
    XLNTheme::applyThemeBackgroundColorName(this, QStringLiteral("background"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(24);
    column->addStretch(1);
    m_text = new XLNLabel(this);
    m_text->setObjectName(QStringLiteral("dataFolderLockWaitText"));
    m_text->applyThemeFontName(QStringLiteral("fontTitle"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(text);
    column->addWidget(m_text);
    auto* bar = new QProgressBar(this);
    bar->setTextVisible(false);
    bar->setMinimumHeight(24);
    bar->setRange(0, 0);
    column->addWidget(bar);
    column->addStretch(1);
}

QString DataFolderLockWaitWindow::text() const
{
    return m_text->text();
}

void DataFolderLockWaitWindow::setText(const QString& text)
{
    m_text->setText(text);
}

std::unique_ptr<DataFolderLockWaitWindow> DataFolderLockWaitWindow::showNotice(const QString& text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto window = std::make_unique<DataFolderLockWaitWindow>(text);
    if (QCoreApplication::arguments().contains(QStringLiteral("--windowed"))) {
        window->resize(1024, 768);
        window->show();
    } else {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->setGeometry(screen->geometry());
        window->showFullScreen();
    }
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window;
}
