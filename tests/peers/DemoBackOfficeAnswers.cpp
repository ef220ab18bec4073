/*
 * Answers EXEC statements from canned JSON instead of a database. answer() reads the procedure
 * name and the named parameters out of the statement text, takes the first entry whose conditions
 * match, turns relative dates into real ones and leaves out rows beyond the asked period. Stock
 * loaded from a packet then replaces the canned quantities of one procedure. Loading fills two
 * members that answering only reads, and no lock guards them, so load before statements arrive
 * from another thread.
 */
#include "peers/DemoBackOfficeAnswers.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

bool DemoBackOfficeAnswers::loadFile(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (problem)
            *problem = error.errorString();
        return false;
    }
    // A file without this key still loads; answer() then knows no procedure and returns false for
    // each statement.
    m_procedures = doc.object().value(QStringLiteral("procedures")).toObject();
    return true;
}

bool DemoBackOfficeAnswers::loadStockFromPacket(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll())
                                .object()
                                .value(QStringLiteral("tables"))
                                .toObject()
                                .value(QStringLiteral("item_balance_inventory"))
                                .toArray();
    // Cleared only once the file has opened, so a failed open keeps the earlier stock.
    m_stock.clear();
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        // Rows of the same item, batch and store add up: 3 and then 2 give 5, starting from the
        // zero that operator[] creates.
        m_stock[row.value(QStringLiteral("item")).toString()][row.value(QStringLiteral("batch_number")).toString()]
               [row.value(QStringLiteral("store")).toString()] += row.value(QStringLiteral("stock")).toDouble();
    }
    return true;
}

QString DemoBackOfficeAnswers::procedureName(const QString& statement)
{
    // Without a match the captured name is empty, which answer() treats as an unknown procedure.
    static const QRegularExpression exec(QStringLiteral("^\\s*EXEC\\s+([A-Za-z0-9_.]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return exec.match(statement).captured(1);
}

QMap<QString, QString> DemoBackOfficeAnswers::namedParameters(const QString& statement)
{
    // Group 2 is quoted text, where a doubled quote does not end the value; group 3 is a bare
    // value up to a comma or space. "@a = N'it''s, ok',@b = 12" gives a = "it's, ok" and b = "12".
    static const QRegularExpression parameter(QStringLiteral("@(\\w+)\\s*=\\s*(?:N'((?:[^']|'')*)'|([^,\\s]+))"));
    QMap<QString, QString> out;
    auto it = parameter.globalMatch(statement);
    while (it.hasNext()) {
        const auto m = it.next();
        // The start is -1 only when the quoted form did not take part, so N'' counts as an empty
        // value.
        QString value = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
        value.replace(QStringLiteral("''"), QStringLiteral("'"));
        // Keys are stored in lower case, so look them up that way; a repeated name keeps its last
        // value.
        out.insert(m.captured(1).toLower(), value);
    }
    return out;
}

namespace {

QString resolved(QString text, const QDate& today)
{
    // With today the 10th, "{days:-3 08:30}" becomes the 7th at 08:30:00.000. Only the first
    // placeholder of a text is replaced, and the text around it stays.
    static const QRegularExpression days(QStringLiteral("\\{days:(-?\\d+) (\\d\\d):(\\d\\d)\\}"));
    const auto m = days.match(text);
    if (!m.hasMatch())
        return text;
    const QDateTime at(today.addDays(m.captured(1).toInt()), QTime(m.captured(2).toInt(), m.captured(3).toInt()));
    text.replace(m.capturedStart(), m.capturedLength(), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    return text;
}

} // namespace

void DemoBackOfficeAnswers::storeStockInto(const QString& procedure, const QMap<QString, QString>& params,
                                          QStringList& row) const
{
    // A store the device holds stock for answers that stock (of the batch asked, or of all its batches).
    if (procedure != QLatin1String("spc_tavro_item_balance_per_store") || row.isEmpty())
        return;
    const auto batches = m_stock.value(params.value(QStringLiteral("item")));
    const QString store = row.first().startsWith(QStringLiteral("1[:]")) ? row.first().mid(4) : QString();
    const QString batch = params.value(QStringLiteral("batch_number"));
    double stock = 0;
    // Tells a held stock of zero, which is written, from no record at all, which leaves the canned
    // cells alone.
    bool found = false;
    for (auto it = batches.cbegin(); it != batches.cend(); ++it) {
        if ((batch.isEmpty() || it.key() == batch) && it.value().contains(store)) {
            stock += it.value().value(store);
            found = true;
        }
    }
    if (!found)
        return;
    for (QString& cell : row) {
        if (cell.startsWith(QStringLiteral("4[:]")) || cell.startsWith(QStringLiteral("5[:]")))
            cell = cell.left(4) + QString::number(stock);
    }
}

bool DemoBackOfficeAnswers::answer(const QString& statement, const QDate& today, QList<QStringList>* rows) const
{
    const QString procedure = procedureName(statement);
    if (procedure.isEmpty() || !m_procedures.contains(procedure))
        return false;
    const auto params = namedParameters(statement);
    rows->clear();
    // The first matching entry wins, so narrower entries must stand before broader ones; an entry
    // without conditions matches everything.
    for (const QJsonValue& entry : m_procedures.value(procedure).toArray()) {
        const QJsonObject when = entry.toObject().value(QStringLiteral("when")).toObject();
        bool matches = true;
        // Values compare as strings: a number has to be quoted in the file, as "12", to match @b =
        // 12.
        for (auto it = when.begin(); it != when.end() && matches; ++it)
            matches = params.value(it.key().toLower()) == it.value().toString();
        if (!matches)
            continue;
        // A missing or unreadable limit gives an invalid date, which leaves that side of the
        // period open.
        const QDate from = QDate::fromString(params.value(QStringLiteral("fdate")), Qt::ISODate);
        const QDate to = QDate::fromString(params.value(QStringLiteral("tdate")), Qt::ISODate);
        for (const QJsonValue& rowValue : entry.toObject().value(QStringLiteral("rows")).toArray()) {
            QStringList row;
            QDate date;
            for (const QJsonValue& cell : rowValue.toArray()) {
                row << resolved(cell.toString(), today);
                if (row.last().startsWith(QStringLiteral("5[:]")))
                    date = QDate::fromString(row.last().mid(4, 10), Qt::ISODate);
            }
            // Both limits are inclusive. A row whose cell 5 holds no date, such as "5[:]120", is
            // never filtered.
            if (date.isValid() && ((from.isValid() && date < from) || (to.isValid() && date > to)))
                continue;
            storeStockInto(procedure, params, row);
            rows->append(row);
        }
        return true;
    }
    // A known procedure without a matching entry is still answered, with the list cleared above.
    return true;
}
