#include "core/TextMethods.h"

#include "core/NumberMethods.h"

#include <QRegularExpression>

bool isNullOrEmpty(const QString& text)
{
    return text.isEmpty();
}

bool isNullOrEmpty(const QVariant& value)
{
    return isNull(value) || value.toString().isEmpty();
}

QString getCheckedForNullOrEmpty(const QVariant& value)
{
    return isNull(value) ? QString(QLatin1String("")) : value.toString();
}

QString stringByStrippingHTML(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QString s = text;
    return s.remove(tag);
}

QString searchKey(const QString& text)
{
    // Decomposed, the accents are separate marks that can be dropped; case folding also makes the final
    // sigma an ordinary one.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.toCaseFolded();
}

bool isValidEmail(const QString& text)
{
    if (text.isEmpty() || text.size() > 254)
        return false;
    // The atom characters of a mail address; every other one (blanks, controls, specials) is refused.
    // Anchored at both ends: "$" alone would also match before a trailing line feed.
    static const QRegularExpression localPart(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*")));
    static const QRegularExpression domainPart(QRegularExpression::anchoredPattern(
        QStringLiteral("([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?")));
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != text.lastIndexOf(QLatin1Char('@')))
        return false;
    const QString local = text.left(at);
    const QString domain = text.mid(at + 1);
    return local.size() <= 64 && localPart.match(local).hasMatch() && domainPart.match(domain).hasMatch();
}
