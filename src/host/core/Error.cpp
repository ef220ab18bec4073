/*
 * Builds errors that carry either a translation key or a ready text, and makes the user's message
 * only when asked, so a key is translated into the language in force at that moment.
 */
#include "core/Error.h"

#include "core/Language.h"

Error Error::errorWithTranslationKey(const QString& key, qint64 code, const QString& domain, int type)
{
    Error e;
    e.m_key = key;
    e.m_code = code;
    e.m_domain = domain;
    e.m_type = type;
    return e;
}

Error Error::errorWithText(const QString& text, qint64 code, const QString& domain, int type)
{
    Error e;
    e.m_text = text;
    e.m_code = code;
    e.m_domain = domain;
    e.m_type = type;
    return e;
}

Error& Error::withArguments(const QStringList& arguments)
{
    m_arguments = arguments;
    return *this;
}

Error& Error::withDetail(const QString& detail)
{
    m_detail = detail;
    return *this;
}

QString Error::errorMessage() const
{
    // The key wins over the text; a key without a translation comes back as itself.
    QString text = m_key.isEmpty() ? m_text : Language::translate(m_key);
    // Each pass fills the lowest-numbered marker left: "%1 of %2" with "3" and "5" becomes "3 of
    // %2", then "3 of 5".
    for (const QString& a : m_arguments)
        text = text.arg(a);
    return text;
}
