#include "app/DeviceSettingsCopy.h"

#include "app/AppDelegate.h"
#include "app/GlobalsDelegateObject.h"
#include "app/IdleTimeMonitor.h"
#include "core/AddressPassword.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "print/ExternalAccessoryManager.h"
#include "print/PrintMethods.h"
#include "sync/BackOfficeSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>

namespace {

// The keys worth giving back: the shop's setup of the device that nobody would know to enter again. What
// is not named here (the moment's state, such as the last active date or salesman, a key of a later build
// or typed by hand) is not copied: given back stale it would date documents or pick a salesman.
const QStringList& keysGivenBack()
{
    static const QStringList keys{
        GlobalsDelegateObject::CashRegisterCodeKey,
        GlobalsDelegateObject::PinSecurityActiveKey,
        IdleTimeMonitor::IdleTimeMinutesKey,
        BackOfficeSettings::UrlKey,
        BackOfficeSettings::ReportUrlKey,
        BackOfficeSettings::ApiKeyKey, // by its name only: the start says it must be entered again
        BackOfficeSettings::TimeoutKey,
        BackOfficeSettings::MaxAnswerMegabytesKey,
        PrintMethods::PrintAssistantUrlKey,
        ExternalAccessoryManager::AccessoriesSettingKey,
        QStringLiteral("LanguageSelection"),
        QStringLiteral("NetworkPrinterURIs"),
        QStringLiteral("TerminalExchangeLimitSeconds"),
        QStringLiteral("AmountMaximum"),
        QStringLiteral("EInvoicingTimeoutSeconds"),
        QStringLiteral("EInvoicingResendMinutes"),
        QStringLiteral("shareFolder"),
        QStringLiteral("ItemImagesFolder"),
        QStringLiteral("DevicePosition"),
        QStringLiteral("Email/email"),
        QStringLiteral("Email/status"),
        QStringLiteral("Email/url"),
        QStringLiteral("Email/user"),
        QStringLiteral("Email/starttls"),
        QStringLiteral("Email/connectTimeoutSeconds"),
        QStringLiteral("Email/timeoutSeconds"),
    };
    return keys;
}

// A value with an address holding a user's password in it, or a list with one.
bool holdsPassword(const QVariant& value)
{
    const QStringList texts = value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList
        ? value.toStringList()
        : QStringList{value.toString()};
    for (const QString& text : texts) {
        if (AddressPassword::isIn(text))
            return true;
    }
    return false;
}

QString encoded(const QVariant& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact));
}

QVariant decoded(const QString& text)
{
    const QJsonArray wrapped = QJsonDocument::fromJson(text.toUtf8()).array();
    return wrapped.isEmpty() ? QVariant() : wrapped.first().toVariant();
}

// The register of the device's newest opening or document, for a copy made before the register was kept.
QString newestRegister(DatabaseConnection& db, const QString& pda)
{
    QString code;
    qint64 newest = -1;
    for (const QString& table : {QStringLiteral("pos_tran_master"), QStringLiteral("dt")}) {
        if (!db.columnsOfTable(table).contains(QStringLiteral("cash_register")))
            continue;
        Error e;
        const Rows rows = db.query(QStringLiteral("SELECT map, cash_register FROM %1 WHERE pda = ? "
                                                  "AND ifnull(cash_register, '') <> '' ORDER BY map DESC LIMIT 1")
                                       .arg(table),
                                   {pda}, &e);
        if (!rows.isEmpty() && rows.first().value(QStringLiteral("map")).toLongLong() > newest) {
            newest = rows.first().value(QStringLiteral("map")).toLongLong();
            code = rows.first().value(QStringLiteral("cash_register")).toString();
        }
    }
    return code;
}

} // namespace

bool DeviceSettingsCopy::isSecret(const QString& key)
{
    static const QRegularExpression secret(QStringLiteral("apikey|password|passkey|secret|token|credential"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(key).hasMatch();
}

bool DeviceSettingsCopy::keep(DatabaseConnection& db, Error* error)
{
    const QSettings settings(SettingsBundle::settingsFile(), QSettings::IniFormat);
    // A file without the device's code is not the device's whole settings (lost since the start, made anew
    // by hand): it must not replace the copy that would give them back.
    if (settings.value(AppDelegate::DeviceCodeKey).toString().trimmed().isEmpty())
        return true;
    return db.inTransaction(
        [&](Error* e) {
            if (db.execute(QStringLiteral("DELETE FROM device_setting"), {}, e) < 0)
                return false;
            for (const QString& key : keysGivenBack()) {
                if (!settings.contains(key))
                    continue;
                const QVariant held = settings.value(key);
                // A secret, and an address with a password in it, is kept by its name only.
                const QVariant value = isSecret(key) || holdsPassword(held) ? QVariant() : QVariant(encoded(held));
                if (db.execute(QStringLiteral("INSERT INTO device_setting (key, value) VALUES (?, ?)"), {key, value}, e) < 0)
                    return false;
            }
            return true;
        },
        error);
}

DeviceSettingsCopy::Restored DeviceSettingsCopy::restore(DatabaseConnection& db, const QString& pda, Error* error)
{
    Restored out;
    const Rows rows = db.query(QStringLiteral("SELECT key, value FROM device_setting ORDER BY key"), {}, error);
    for (const Row& r : rows) {
        const QString key = r.value(QStringLiteral("key")).toString();
        // A settings file made again by hand keeps what it says.
        if (SettingsBundle::readFromSettingsValueForKey(key).isValid())
            continue;
        const QVariant stored = r.value(QStringLiteral("value"));
        if (stored.isNull()) {
            out.lost << key;
            continue;
        }
        const QVariant value = decoded(stored.toString());
        if (key == GlobalsDelegateObject::CashRegisterCodeKey) {
            // Through the globals, whose copy of the register must not keep what the lost file said.
            GlobalsDelegateObject::applyCashRegisterCode(value.toString());
            out.taken << key;
        } else if (SettingsBundle::writeToSettingsValueForKey(value, key, error))
            out.taken << key;
        else
            out.lost << key;
    }
    const QString registerKey = GlobalsDelegateObject::CashRegisterCodeKey;
    if (!SettingsBundle::readFromSettingsValueForKey(registerKey).isValid()) {
        const QString code = newestRegister(db, pda);
        if (!code.isEmpty()) {
            GlobalsDelegateObject::applyCashRegisterCode(code);
            out.taken << registerKey;
        }
    }
    return out;
}
