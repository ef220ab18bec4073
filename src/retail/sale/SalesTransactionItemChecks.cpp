// Checks on changes to a document: returned exchange-card items before they join it, and a change (of the
// amount, its sign or the document) that would leave the card charges the sale holds on less money taken in.
#include "retail/sale/SalesTransactionObject.h"

#include "records/ChangeCardScenario.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/sale/SaleHeldMoney.h"
#include "transaction/TransactionsObjectDelegate.h"

#include <QDateTime>

namespace {

const QString ItemReturnValidationTitle = QStringLiteral("itemReturnValidationTitle");

// The scanner gives the card's expiry as a date or as text ("yyyy-MM-dd" with or without a time).
QDateTime expiryDateOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!date.isValid())
        date = QDate::fromString(text, Qt::ISODate).startOfDay();
    return date;
}

Error itemError(int code, const char* key, int type)
{
    return Error::errorWithTranslationKey(QString::fromLatin1(key), code, TRANSACTION_ITEM_ERROR, type);
}

} // namespace

std::shared_ptr<ChangeCardScenarioPerDoc> SalesTransactionObject::changeCardScenarioPerDoc()
{
    const auto header = dt();
    if (!m_changeCardScenarioPerDoc && header && !header->doccode().isEmpty())
        m_changeCardScenarioPerDoc = ChangeCardScenarioPerDoc::cachedChangeCardScenariosForDocCode(header->doccode());
    return m_changeCardScenarioPerDoc;
}

bool SalesTransactionObject::shouldAddItemModels(const QList<std::shared_ptr<Pt>>& lines)
{
    const auto settings = changeCardScenarioPerDoc();
    if (!settings || settings->changecard_scenario().isEmpty())
        return true;

    const auto scenario = ChangeCardScenario::cachedChangeCardScenario();
    const auto header = dt();
    const QDateTime insdate = header ? header->insdate() : QDateTime();
    Error error;
    for (const auto& line : lines) {
        if (!line || !line->hasQrScanDictionary() || line->qrScanDictionary().contains(QStringLiteral("changeStatus")))
            continue;
        if (settings->allows_return().value_or(0) == 0) {
            error = itemError(3, "itemReturnValidationReturnNotAllowedErrorMessage", Error::Blocking);
            continue;
        }
        const qint64 check = scenario ? scenario->type_of_check().value_or(0) : 0;
        if (check == 0)
            continue;
        const QDateTime expiry = expiryDateOf(line->getValueForQrScanColumn(QStringLiteral("expirationdate")));
        if (!expiry.isValid() || !insdate.isValid() || expiry >= insdate)
            continue;
        if (check == 1)
            error = itemError(1, "itemReturnValidationExpiredDateWarningMessage", Error::Warning);
        else if (check == 2)
            error = itemError(2, "itemReturnValidationExpiredDateErrorMessage", Error::Blocking);
    }
    if (!error)
        return true;

    if (error.isWarning()) {
        delegateMethods().forEachDelegate([&](TransactionsObjectDelegate* d) {
            d->transactionsObjectDidAddReturnItemsWithErrorTitleAndErrorMessage(this, lines, ItemReturnValidationTitle,
                                                                               error.messageTranslationKey());
        });
    } else {
        logErrorMessageWithTitle(error, ItemReturnValidationTitle);
    }
    return false;
}

bool SalesTransactionObject::shouldAcceptTakenInChangedFrom(double takenInBefore, int paySignBefore, Error* error)
{
    const auto header = dt();
    if (!header)
        return true;
    // A document that stops taking money in (a return, one without a payment) cannot hold what the terminal
    // took, whatever its amount.
    const int sign = paySign();
    if (sign <= 0 && paySignBefore > 0)
        return SaleHeldMoney::installed().coversHeldAmount(header->map(), header->pda(), 0, error, false);
    // Otherwise only taking less in is asked about: a sale already under its charges may still be raised or
    // edited.
    const double takenIn = payValueTakenIn();
    if (qRound64(takenIn * 100) >= qRound64(takenInBefore * 100))
        return true;
    return SaleHeldMoney::installed().coversHeldAmount(header->map(), header->pda(), takenIn, error, sign > 0);
}
