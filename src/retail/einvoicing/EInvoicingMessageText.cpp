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
                                        QStringLiteral("alertMessageEInvoicingAnswerUnreadable")};
    const QString screen = Language::currentLanguage();
    for (const QString& key : storedKeys) {
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            if (language == screen)
                continue;
            const QString written = LanguageOverride::translateIn(key, language);
            if (written != key && stored.startsWith(written))
                return Language::translate(key) + stored.mid(written.size());
        }
    }
    return stored;
}
