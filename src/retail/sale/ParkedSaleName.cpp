/*
 * Builds a parked sale's label from its header and a count of its pt_temp rows, queried again at
 * each call.
 */
#include "retail/sale/ParkedSaleName.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"

#include <QDate>

namespace ParkedSaleName {

QString linesText(qint64 lines)
{
    // Only exactly 1 takes the singular text; 0 uses the plural one.
    return Language::translate(lines == 1 ? QStringLiteral("labelParkedSaleOneLine") : QStringLiteral("labelParkedSaleLines"))
        .arg(lines);
}

QString nameOf(const Dt& parked)
{
    // With neither date valid, the label starts at the line count.
    const QDateTime made = parked.curdate().isValid() ? parked.curdate() : parked.insdate();
    QString when;
    if (made.isValid()) {
        when = made.date() == QDate::currentDate() ? GlobalFormatters::displayTimeFormatter().stringFromDate(made)
                                                   : GlobalFormatters::displayDateTimeFormatter().stringFromDate(made);
    }
    qint64 lines = 0;
    // Without a map there is no key to count by, so the label says 0 lines, as it does when the
    // query returns no row.
    if (parked.map()) {
        const Rows rows = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT COUNT(*) FROM pt_temp WHERE map = ? AND pda = ?"), {*parked.map(), parked.pda()});
        if (!rows.isEmpty() && !rows.first().isEmpty())
            lines = rows.first().first().toLongLong();
    }
    QStringList parts;
    if (!when.isEmpty())
        parts << when;
    parts << linesText(lines) << GlobalFormatters::currencyFormatter().stringFromNumber(parked.totalvalue().value_or(0.0));
    return parts.join(QStringLiteral(" · "));
}

} // namespace ParkedSaleName
