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
