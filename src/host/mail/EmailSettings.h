#pragma once

#include "core/Error.h"

#include <QString>
#include <QVariantMap>

// How receipts leave by e-mail: the sender's address and whether mail is on ("email", "status"), the relay
// (smtp:// or smtps:// URL), its login name, STARTTLS and the time limits, all in settings.ini [Email].
// Settings without an [Email] group are the demo's: the loopback catcher on port 18025.
// The relay password is never in settings.ini: it lives alone in <data folder>/smtp-password, readable by
// its owner only, and is read when a message is sent.
struct EmailSettingsValues {
    QString email;
    int status = 0;
    QString relayUrl;
    QString user;
    bool startTls = false;
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 60000;
};

class EmailSettings {
public:
    // `getEmailSettingsMutableDictionary`: "email", "status", "url", "user", "starttls",
    // "connectTimeoutSeconds", "timeoutSeconds".
    static QVariantMap getEmailSettingsMutableDictionary();
    static EmailSettingsValues current();
    // Whether e-mail is offered at all: a sender's address and a status other than 0.
    static bool isEnabled();

    static QString passwordFile();
    // The relay password: empty when no login is set up. False, with an error the user can act on, when the
    // file is missing while a login is set, cannot be read, or can be read by others than its owner.
    static bool readPassword(const EmailSettingsValues& settings, QString* password, Error* error);
};
