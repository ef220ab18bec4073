#pragma once

#include "core/Error.h"
#include "mail/EmailSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>

// One SMTP conversation through libcurl, on the calling thread (never the GUI's): the relay of the
// settings (smtp:// or smtps://; STARTTLS required when set; certificates always checked), a login when the
// settings name a user, the connect and total limits of the settings (the total one also bounds each wait
// for a reply of the server, the one after the message's end among them). A refusal (4xx/5xx), a connection
// that fails or a time-out give an error carrying the server's last reply or libcurl's reason, never the
// password. `sender` and `recipient` must be checked addresses. `cancelled` is asked several times a
// second while the conversation lasts: once it answers true the transfer stops within a moment.
class SmtpTransfer {
public:
    static Error send(const EmailSettingsValues& settings, const QString& password, const QString& sender,
                      const QString& recipient, const QByteArray& message,
                      const std::function<bool()>& cancelled = {});
};
