/*
 * Turns a JSON menu file into MenuItem objects, in file order. A file that cannot be opened or
 * parsed, or whose root is not an object, sets the error and gives an empty list, while a single
 * bad entry is skipped with a warning. Callers therefore tell a failed load from an empty menu by
 * the error, not by the list.
 */
#include "ui/controls/MenuItem.h"

#include "ui/XLNViewController.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<std::shared_ptr<MenuItem>> MenuItem::loadMenuItemsFromFile(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageMenuNotLoaded")).withDetail(path));
        return {};
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageMenuNotLoaded"))
                            .withDetail(path + QStringLiteral(": ") + parse.errorString()));
        return {};
    }
    QList<std::shared_ptr<MenuItem>> items;
    // A missing items value, or one that is not an array, becomes an empty array here, so such a
    // file loads as a menu without entries and without an error.
    const QJsonArray entries = document.object().value(QStringLiteral("items")).toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject o = value.toObject();
        auto item = std::make_shared<MenuItem>();
        item->itemId = o.value(QStringLiteral("id")).toString();
        item->menuLabel = o.value(QStringLiteral("translationKey")).toString();
        item->imageName = o.value(QStringLiteral("imageName")).toString();
        item->storyboardName = o.value(QStringLiteral("storyboard")).toString();
        item->identifier = o.value(QStringLiteral("identifier")).toString();
        item->topContainer = o.value(QStringLiteral("topContainer")).toBool(false);
        // Qt's toInt does not convert text, so a sizeCode written as "6" in quotes also gives 4.
        item->sizeCode = o.value(QStringLiteral("sizeCode")).toInt(4);
        item->access = o.value(QStringLiteral("access")).toString();
        if (item->itemId.isEmpty() || item->identifier.isEmpty()) {
            qWarning("menu %s: an entry without id or screen identifier is left out", qPrintable(path));
            continue;
        }
        items.append(item);
    }
    return items;
}
