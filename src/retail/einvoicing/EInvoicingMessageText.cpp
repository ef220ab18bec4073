/*
 * Matches the start of a stored message against known texts and swaps only that start, leaving the
 * rest as it was. No language is stored with a message, so both functions try the Greek and
 * English wording of each key. The first match wins, so a key whose text begins another's must
 * come after it.
 */
#include "retail/einvoicing/EInvoicingMessageText.h"

#include "core/Language.h"
#include "core/LanguageOverride.h"

#include <QStringList>

QString eInvoicingMessageForScreen(const QString& stored)
{
    // The texts of ours a trace stores at the start of its message.
    static const QStringList storedKeys{QStringLiteral("alertMessageMyDataAuthWrongConfiguration"),
                                        QStringLiteral("messageEInvoicingMarkImpossible"),
                                        QStringLiteral("messageEInvoicingMarkOfAnotherDocument"),
                                        QStringLiteral("messageEInvoicingSuccessUnclear"),
                                        QStringLiteral("alertMessageEInvoicingAnswerUnreadable"),
                                        QStringLiteral("labelEInvoicingOutcomeUnknown"),
                                        QStringLiteral("messageEInvoicingRefusedWithoutReason")};
    // The upgrade of the database writes its reasons by their key, in no language.
    static const QStringList upgradeKeys{QStringLiteral("messageEInvoicingStoredNoMark"),
                                         QStringLiteral("messageEInvoicingStoredMarkTaken")};
    // These match on the key itself, whatever the screen's language:
    // "messageEInvoicingStoredNoMark: x" becomes the translated text followed by ": x".
    for (const QString& key : upgradeKeys) {
        if (stored.startsWith(key))
            return Language::translate(key) + stored.mid(key.size());
    }
    const QString screen = Language::currentLanguage();
    for (const QString& key : storedKeys) {
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            // A text already in the screen's language needs no change and falls through to the
            // final return.
            if (language == screen)
                continue;
            const QString written = LanguageOverride::translateIn(key, language);
            // A lookup that gives back the key itself is taken as no translation and is not
            // matched.
            if (written != key && stored.startsWith(written))
                return Language::translate(key) + stored.mid(written.size());
        }
    }
    return stored;
}

// Unlike the function above, this tries the screen's language too, since a message may have been
// written in it.
bool isOutcomeUnknownMessage(const QString& stored)
{
    // The first words of the reason; an earlier build wrote the unreadable answer's text alone.
    static const QStringList keys{QStringLiteral("labelEInvoicingOutcomeUnknown"),
                                  QStringLiteral("alertMessageEInvoicingAnswerUnreadable")};
    if (stored.isEmpty())
        return false;
    for (const QString& key : keys) {
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            const QString written = LanguageOverride::translateIn(key, language);
            if (written != key && stored.startsWith(written))
                return true;
        }
    }
    return false;
}
