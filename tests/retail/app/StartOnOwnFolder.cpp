/*
 * Repeats a device's start within one test process, on a temporary data folder. The constructor
 * saves the environment and language before it changes them; each start first drops what the
 * process holds in memory, and the destructor does so once more before it puts the saved values
 * back.
 */
#include "StartOnOwnFolder.h"

#include "support/GuiTestApplication.h"

#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/shell/ui/RetailModule.h"

#include <utility>

StartOnOwnFolder::StartOnOwnFolder(std::function<void()> closeJournal)
    : m_closeJournal(std::move(closeJournal))
{
    m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", m_dataDir.path().toUtf8());
    m_previousDemoDocuments = qgetenv("TAMEIO_NO_DEMO_DOCUMENTS");
    qputenv("TAMEIO_NO_DEMO_DOCUMENTS", "1");
    GuiTestApplication::ensure();
    registerRetailModule();
    m_previousLanguage = Language::currentLanguage();
    Language::setCurrentLanguage(QStringLiteral("en"));
}

StartOnOwnFolder::~StartOnOwnFolder()
{
    Language::setCurrentLanguage(m_previousLanguage);
    // Dropped while the variable still names the temporary folder, so nothing held from it is
    // carried over to the previous one.
    forget();
    qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    if (m_previousDemoDocuments.isNull())
        qunsetenv("TAMEIO_NO_DEMO_DOCUMENTS");
    else
        qputenv("TAMEIO_NO_DEMO_DOCUMENTS", m_previousDemoDocuments);
}

void StartOnOwnFolder::forget()
{
    // The function must not be empty: calling an empty one throws, and this also runs from the
    // destructor.
    m_closeJournal();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    Globals::sharedSingletonInstance().setPda(QString());
}

bool StartOnOwnFolder::startAgain(QList<AppDelegate::StartNotice>* notices, Error* error)
{
    forget();
    return AppDelegate::prepareDataWithError(error, nullptr, notices);
}

QStringList noticesTitled(const QList<AppDelegate::StartNotice>& notices, const QString& titleKey)
{
    QStringList out;
    for (const AppDelegate::StartNotice& n : notices) {
        if (n.titleKey == titleKey)
            out << n.message();
    }
    return out;
}
