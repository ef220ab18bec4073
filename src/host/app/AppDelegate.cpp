#include "app/AppDelegate.h"

#include "app/DataFolder.h"
#include "db/Schema.h"

#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    delete m_window;
}

bool AppDelegate::applicationDidFinishLaunching()
{
    Error error;
    if (!Schema::openDatabase(DataFolder::databaseFile(), &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Tameio"), error.errorMessage() + QLatin1Char('\n') + error.detail());
        return false;
    }
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("Tameio"));
    w->resize(1024, 768);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(QStringLiteral("Tameio"), w), 0, Qt::AlignCenter);
    w->show();
    m_window = w;
    return true;
}
