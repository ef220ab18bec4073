#pragma once

#include "app/AppDelegate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class Error;

// Starts of a device on a data folder of its own, without demo documents and in English, for as long as it
// lives; then the process's folder, language, database and device are put back. `closeJournal` closes the
// journal the test looks at, as the next process finds it.
class StartOnOwnFolder {
public:
    explicit StartOnOwnFolder(std::function<void()> closeJournal);
    ~StartOnOwnFolder();
    StartOnOwnFolder(const StartOnOwnFolder&) = delete;
    StartOnOwnFolder& operator=(const StartOnOwnFolder&) = delete;

    bool valid() const { return m_dataDir.isValid(); }
    // The next process's start on the same folder: what memory held goes.
    bool startAgain(QList<AppDelegate::StartNotice>* notices, Error* error);

private:
    void forget();

    std::function<void()> m_closeJournal;
    QTemporaryDir m_dataDir;
    QByteArray m_previousDataDir;
    QByteArray m_previousDemoDocuments;
    QString m_previousLanguage;
};

// The messages of the notices with that title.
QStringList noticesTitled(const QList<AppDelegate::StartNotice>& notices, const QString& titleKey);
