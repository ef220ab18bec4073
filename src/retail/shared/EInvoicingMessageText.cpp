/*
 * Puts the program's own words inside a stored message into the screen language, and builds and
 * recognises the messages for an unknown outcome. The language of a message is not passed along
 * with it, so the functions render known keys in Greek and English and look for those texts.
 * Recognition therefore rests on the current translations: after a rewording, messages stored with
 * the former words no longer match.
 */
#include "retail/shared/EInvoicingMessageText.h"

#include "core/Language.h"
#include "core/LanguageOverride.h"

#include <QRegularExpression>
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
    // A raw key belongs to no language, so it is resolved before the comparisons by language;
    // whatever follows it is kept.
    for (const QString& key : upgradeKeys) {
        if (stored.startsWith(key))
            return Language::translate(key) + stored.mid(key.size());
    }
    const QString screen = Language::currentLanguage();
    QString shown = stored;
    for (const QString& key : storedKeys) {
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            if (language == screen)
                continue;
            const QString written = LanguageOverride::translateIn(key, language);
            // A text equal to its key means there is no translation to look for.
            if (written != key && shown.startsWith(written)) {
                shown = Language::translate(key) + shown.mid(written.size());
                // Leaves only the language loop; the remaining keys are still tried against the
                // new start of the message.
                break;
            }
        }
    }
    // The parts of an unknown outcome's reason that follow its first words ("no answer came within %1
    // seconds", what settles it), wherever they stand.
    static const QStringList partKeys{QStringLiteral("alertMessageEInvoicingNoAnswerWithin"),
                                      QStringLiteral("alertMessageEInvoicingAnswerCut"),
                                      QStringLiteral("alertMessageEInvoicingAnswerTooLarge"),
                                      QStringLiteral("alertMessageEInvoicingConnectionEnded"),
                                      QStringLiteral("alertMessageEInvoicingAnswerNotRead"),
                                      QStringLiteral("alertMessageEInvoicingPostInterrupted"),
                                      QStringLiteral("messageEInvoicingMarkImpossible"),
                                      QStringLiteral("messageEInvoicingMarkOfAnotherDocument"),
                                      QStringLiteral("messageEInvoicingSuccessUnclear"),
                                      QStringLiteral("alertMessageEInvoicingOutcomeSettles")};
    for (const QString& key : partKeys) {
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            if (language == screen)
                continue;
            const QString written = LanguageOverride::translateIn(key, language);
            if (written == key)
                continue;
            if (!written.contains(QStringLiteral("%1"))) {
                // Without a placeholder the text can be swapped directly, wherever it occurs.
                shown.replace(written, Language::translate(key));
                continue;
            }
            // The words around %1 are escaped so that their punctuation matches literally, and the
            // group captures the value between them. From "no answer came within 30 seconds" it
            // takes 30, which then fills the %1 of the screen language's text. The capture is
            // lazy, so a translation needs words after %1: with nothing behind it, the group would
            // match an empty text.
            const QRegularExpression part(QRegularExpression::escape(written.section(QStringLiteral("%1"), 0, 0))
                                          + QStringLiteral("(.*?)")
                                          + QRegularExpression::escape(written.section(QStringLiteral("%1"), 1)));
            const QRegularExpressionMatch m = part.match(shown);
            // Unlike the plain replacement above, this changes the first occurrence only.
            if (m.hasMatch())
                shown.replace(m.capturedStart(), m.capturedLength(), Language::translate(key).arg(m.captured(1)));
        }
    }
    return shown;
}

QString eInvoicingOutcomeUnknownText(const QString& why)
{
    // The label has to come first, because isOutcomeUnknownMessage knows such a message by its
    // start.
    return Language::translate(QStringLiteral("labelEInvoicingOutcomeUnknown")) + QLatin1Char(' ') + why
        + QLatin1Char(' ') + Language::translate(QStringLiteral("alertMessageEInvoicingOutcomeSettles"));
}

bool isOutcomeUnknownMessage(const QString& stored)
{
    // The first words of the reason; an earlier build wrote the unreadable answer's text alone.
    static const QStringList keys{QStringLiteral("labelEInvoicingOutcomeUnknown"),
                                  QStringLiteral("alertMessageEInvoicingAnswerUnreadable")};
    if (stored.isEmpty())
        return false;
    for (const QString& key : keys) {
        // Both languages are tried, the screen's own included, since the message may have been
        // written in either.
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            const QString written = LanguageOverride::translateIn(key, language);
            if (written != key && stored.startsWith(written))
                return true;
        }
    }
    return false;
}
