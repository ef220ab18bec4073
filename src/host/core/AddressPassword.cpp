#include "core/AddressPassword.h"

namespace {

// Where the user part of a trimmed address starts; -1 when there is no "@" to end one.
qsizetype userPartStart(const QString& text, qsizetype at)
{
    if (at < 0)
        return -1;
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    return scheme >= 0 && scheme < at ? scheme + 3 : 0;
}

} // namespace

bool AddressPassword::isIn(const QString& address)
{
    const QString text = address.trimmed();
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    const qsizetype user = userPartStart(text, at);
    // A parser's password lies within the user part, so the part's colon finds it too.
    return user >= 0 && text.mid(user, at - user).contains(QLatin1Char(':'));
}

QString AddressPassword::removed(const QString& address)
{
    const QString text = address.trimmed();
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    const qsizetype user = userPartStart(text, at);
    if (user < 0)
        return text;
    const qsizetype colon = text.indexOf(QLatin1Char(':'), user);
    if (colon < 0 || colon > at)
        return text;
    return text.left(colon) + text.mid(at);
}
