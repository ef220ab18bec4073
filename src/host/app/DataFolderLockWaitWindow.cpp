/*
 * Holds one line of notice text in a window that must appear while the start is busy waiting, so
 * showNotice paints it itself.
 */
#include "app/DataFolderLockWaitWindow.h"

#include "app/StartNotice.h"
#include "ui/XLNViewController.h"

#include <QApplication>

DataFolderLockWaitWindow::DataFolderLockWaitWindow(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dataFolderLockWaitWindow"));
    m_text = new XLNLabel(this);
    m_text->setObjectName(QStringLiteral("dataFolderLockWaitText"));
    // Characters such as < in the given text are shown as they are, not read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(text);
    StartNotice::layOut(this, m_text);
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
    StartNotice::showAsTheStartsWindow(window.get());
    // Painted without waiting for the event loop; user input is left in the queue meanwhile.
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window;
}
