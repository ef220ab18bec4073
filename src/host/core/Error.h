#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// An error as the whole system passes it around: a translation key (or a plain text), a code, a domain
// and a type. Type 2 is a warning the user may accept; type 3 blocks. An error made without a type blocks.
class Error {
public:
    enum Type { Warning = 2, Blocking = 3 };

    Error() = default;

    static Error errorWithTranslationKey(const QString& key, qint64 code = 0, const QString& domain = {},
                                         int type = Blocking);
    // A ready text that must not go through the language tables (a peer's message, a SQLite message).
    static Error errorWithText(const QString& text, qint64 code = 0, const QString& domain = {},
                               int type = Blocking);

    bool isNull() const { return m_key.isEmpty() && m_text.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    int errorType() const { return m_type; }
    void setErrorType(int type) { m_type = type; }
    bool isWarning() const { return m_type == Warning; }
    qint64 code() const { return m_code; }
    QString domain() const { return m_domain; }
    QString messageTranslationKey() const { return m_key; }

    // Arguments replace %1, %2 ... in the translated text.
    Error& withArguments(const QStringList& arguments);
    QStringList arguments() const { return m_arguments; }

    // The text the user reads: the translation of the key with its arguments, or the plain text.
    QString errorMessage() const;
    // A technical detail (the database's own message) kept for the log, never instead of the message.
    QString detail() const { return m_detail; }
    Error& withDetail(const QString& detail);

    void applyCustomInfoObject(const QVariant& object, const QString& infoKey) { m_info.insert(infoKey, object); }
    QVariant customInfoObject(const QString& infoKey) const { return m_info.value(infoKey); }
    QVariantMap userInfo() const { return m_info; }

private:
    QString m_key;
    QString m_text;
    QString m_domain;
    QString m_detail;
    QStringList m_arguments;
    QVariantMap m_info;
    qint64 m_code = 0;
    int m_type = Blocking;
};

// Fills an error out-parameter when the caller gave one.
inline void setError(Error* out, const Error& error)
{
    if (out)
        *out = error;
}
