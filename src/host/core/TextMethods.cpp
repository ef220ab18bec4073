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
