/*
 * Makes five finalized DAP notes, one for each of the last five days before today, alternating
 * between two customers. The first failing step ends the run with false and leaves its note in
 * `made`; an empty item list is a success with nothing made.
 */
#include "retail/demo/DemoDeliveryNotes.h"

#include "retail/demo/DemoKeys.h"
#include "records/Dt.h"
#include "retail/sale/SalesTransactionObject.h"

bool DemoDeliveryNotes::makeDeliveryNotesWithError(const QDate& today, const QStringList& items,
                                                   QList<std::shared_ptr<SalesTransactionObject>>& made, Error* error)
{
    if (items.isEmpty())
        return true;
    const QStringList customers{QStringLiteral("C0001"), QStringLiteral("C0004")};
    for (int n = 0; n < Count; ++n) {
        auto note = std::make_shared<SalesTransactionObject>();
        made.append(note);
        note->setShouldCreateTempTransaction(false);
        if (!note->createTransactionWithDocCodeForCustomerCode(QStringLiteral("DAP"), customers.at(n % 2), error))
            return false;
        // One a day over the last days, in the morning, before the day's sales.
        const QDateTime when(today.addDays(-(Count - n)), QTime(8, 10 + n));
        note->dt()->setCurdate(when);
        note->dt()->setInsdate(when);
        note->dt()->setMap(demoDocumentKeyAt(when));
        for (int line = 0; line < 2; ++line) {
            // The multipliers spread the notes over the item list: with 10 items, note 4 takes
            // items 2 and 9 in quantities 3 and 4.
            if (!note->addItemWithCode(items.at((n * 3 + line * 7) % items.size()), 2 + line + n % 3, error))
                return false;
        }
        if (!note->finalizeTransactionWithError(error))
            return false;
    }
    return true;
}
