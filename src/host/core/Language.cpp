#include "core/Language.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace {

QMutex& mutex()
{
    static QMutex m;
    return m;
}

QString& current()
{
    static QString code = QStringLiteral("el");
    return code;
}

const QHash<QString, QString>& table(const QString& code)
{
    static QHash<QString, QHash<QString, QString>> tables;
    auto it = tables.find(code);
    if (it == tables.end()) {
        QHash<QString, QString> t;
        QFile f(QStringLiteral(":/i18n/%1.json").arg(code));
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            for (auto i = o.begin(); i != o.end(); ++i)
                t.insert(i.key(), i.value().toString());
        }
        it = tables.insert(code, t);
    }
    return it.value();
}

} // namespace

QString Language::translate(const QString& key)
{
    QMutexLocker lock(&mutex());
    const auto& t = table(current());
    auto it = t.find(key);
    return it == t.end() ? key : it.value();
}

QString Language::currentLanguage()
{
    QMutexLocker lock(&mutex());
    return current();
}

void Language::setCurrentLanguage(const QString& code)
{
    QMutexLocker lock(&mutex());
    current() = code;
}

bool Language::hasKey(const QString& key, const QString& code)
{
    QMutexLocker lock(&mutex());
    return table(code).contains(key);
}
