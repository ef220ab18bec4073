// The main and detail rows of a document's details, built from its history row and the loaded document.
#include "retail/history/ui/details/TransactionHistoryDetailsViewController.h"

#include "core/DateTimeMethods.h"
#include "core/Globals.h"
#include "core/GlobalFormatters.h"
#include "records/Customer.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/Store.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranMaster.h"

namespace {

// The value goes into the row's descr and its code is left alone; detailsInfoRow is the variant
// that fills both.
std::shared_ptr<ModelDataPickerObject> detailsMainRow(int codeid, const QString& key, const QString& value)
{
    auto row = ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, key);
    row->setDescr(value);
    return row;
}

// The amount becomes the row's code as text with two decimals, so 12.5 reads "12.50", while the
// bracket text becomes its descr. Passing std::nullopt leaves the code unset, which is how a row
// can show a count without an amount. The protected flag is only ever switched on here, never
// cleared.
std::shared_ptr<ModelDataPickerObject> detailsInfoRow(int codeid, const QString& key, std::optional<double> amount,
                                                      const QString& bracket, bool isProtected)
{
    auto row = ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, key);
    if (amount)
        row->setCode(QString::number(*amount, 'f', 2));
    row->setDescr(bracket);
    if (isProtected)
        row->setIsProtected(1);
    return row;
}

// A missing value and an exact zero are treated alike, so neither earns a row; a negative amount
// does.
bool detailsIsSet(std::optional<double> value)
{
    return value.has_value() && *value != 0;
}

} // namespace

// Rows are appended in display order, and the warning rows are prepended at the end so that they
// land on top. Without a loaded document the method still works from the history row alone. A
// history row without a status counts as status 1, so its number is shown, provided it is not
// zero.
ModelDataPickerObjectList TransactionHistoryDetailsViewController::getMainTransactionInfoObjectsArray()
{
    ModelDataPickerObjectList rows;
    const RetailTransactionsObject& row = m_transactionObject;
    // Stays null until a transaction object with a document is present, so each use below has to
    // be guarded.
    const auto dt = m_salesTranObject ? m_salesTranObject->dt() : nullptr;
    // Only a finished document keeps its number; a parked one is numbered again when it is finished.
    if (row.seq_nr.value_or(0) != 0 && row.status.value_or(1) == 1)
        rows << detailsMainRow(SequenceNumberRow, QStringLiteral("labelSequenceNumber"), QString::number(*row.seq_nr));
    if (dt && dt->isFinalized() && !dt->tradecode().isEmpty())
        rows << detailsMainRow(TradeCodeRow, QStringLiteral("labelTradeCode"), dt->tradecode());
    // The register comes from the history row and is shown only while no document is loaded. If
    // the lookup finds nothing, or finds a register with an empty descr, the raw register code is
    // shown instead.
    if (!dt && !row.to_cash_register.isEmpty()) {
        const auto register_ = PosPerStore::cachedPosPerStoreForCashRegister(Globals::sharedSingletonInstance().storeCode(),
                                                                             row.to_cash_register);
        rows << detailsMainRow(CashRegisterRow, QStringLiteral("labelCashRegister"),
                               register_ && !register_->descr().isEmpty() ? register_->descr() : row.to_cash_register);
    }
    if (dt) {
        const auto customer = dt->customerModel();
        QString descr = customer ? customer->getCustomerDescr() : QString();
        // The default customer reads as the lists read it, in the screen's language (a tourist with the
        // nationality), not as the stored record's name; a register document names no customer.
        if (isAnonymousCustomer()) {
            // A temporary history row that exists only to borrow customer_descr(), so the wording
            // matches the lists. Just its customer_type is filled: empty for a variable
            // transaction doccode, otherwise the type derived from the document, with "Anonymous"
            // when that comes back empty.
            RetailTransactionsObject listed;
            listed.customer_type = DocumentSetup::isVariableTransactionDoccode(dt->doccode())
                ? QString()
                : RetailTransactionsObject::getCustomerTypeForDt(dt);
            if (listed.customer_type.isEmpty() && !DocumentSetup::isVariableTransactionDoccode(dt->doccode()))
                listed.customer_type = QStringLiteral("Anonymous");
            descr = listed.customer_descr();
        }
        // With no description there is no customer row at all, rather than a label with a blank
        // value.
        if (!descr.isEmpty()) {
            auto customerRow = detailsMainRow(CustomerRow, QStringLiteral("labelCustomer"), descr);
            // The arrow image is given only to a customer that is not the anonymous one.
            if (!isAnonymousCustomer()) {
                customerRow->setImageName(QStringLiteral("rightArrowButton"));
                customerRow->setImageBundlePath(1);
            }
            rows << customerRow;
        }
        if (!dt->mobile().isEmpty())
            rows << detailsMainRow(MobileRow, QStringLiteral("labelMobile"), dt->mobile());
    }
    const QString type = row.transactionDescr();
    if (!type.isEmpty())
        rows << detailsMainRow(TypeRow, QStringLiteral("labelType"), type);
    // Both dates must be valid, or neither date row appears. The day shown comes from insdate and
    // the time from curdate. With both on 5 March and curdate at 14:20, one row shows 5 March and
    // 14:20; with insdate on 3 March instead, the date row shows 3 March without a time, and a
    // second row shows 5 March 14:20.
    if (row.insdate.isValid() && row.curdate.isValid()) {
        // Either way round: a document dated days before (or after) its entry shows both.
        const bool sameDay = qAbs(DateTimeMethods::getDayDiffFromToDate(row.curdate, row.insdate)) < 1;
        QString date = GlobalFormatters::displayDateFormatter().stringFromDate(row.insdate);
        if (sameDay)
            date += QLatin1Char(' ') + GlobalFormatters::displayTimeFormatter().stringFromDate(row.curdate);
        rows << detailsMainRow(DateRow, QStringLiteral("labelDate"), date);
        if (!sameDay)
            rows << detailsMainRow(InputDateHourRow, QStringLiteral("labelInputDateHour"),
                                   DateTimeMethods::getDisplayDateTimeStringFromDate(row.curdate));
    }
    // The two store rows are tested separately, so a document that carries both codes shows both.
    if (dt && !dt->to_store().isEmpty())
        rows << detailsMainRow(ToStoreRow, QStringLiteral("labelToStore"), Store::getDescrForStoreCode(dt->to_store()));
    if (dt && !dt->from_store().isEmpty())
        rows << detailsMainRow(FromStoreRow, QStringLiteral("labelFromStore"), Store::getDescrForStoreCode(dt->from_store()));
    // A parked sale that holds a card charge names it first: the terminal took, or may have taken, that money.
    if (dt && !dt->isFinalized()) {
        const auto charges = CardChargesOfSale::of(dt->map(), dt->pda()).valueOrEmpty();
        if (!charges.isEmpty()) {
            auto held = detailsMainRow(StatusRow, QStringLiteral("labelParkedWithCardCharge"),
                                       CardChargesOfSale::describe(charges));
            held->setLabelTextColorName(QStringLiteral("transactionHistoryBottomMenuCancelTextTintColor"));
            // Prepending moves the row above everything gathered so far, although it is built
            // late.
            rows.prepend(held);
        }
    }
    // A cancelled document says so before anything else.
    if (dt && dt->canceled().value_or(0) != 0) {
        auto status = detailsMainRow(StatusRow, QStringLiteral("labelStatus"), tr_(QStringLiteral("labelCanceled")));
        status->setLabelTextColorName(QStringLiteral("transactionHistoryBottomMenuCancelTextTintColor"));
        // This must stay after the card charge block: the last row prepended ends up first. Both
        // rows carry the StatusRow id, so the id alone does not tell them apart.
        rows.prepend(status);
    }
    return rows;
}

// Returns an empty list until a document is loaded. Amount rows come first, in a fixed order, and
// the payments follow as one row that holds a nested list.
ModelDataPickerObjectList TransactionHistoryDetailsViewController::getTransactionInfoObjectsArray()
{
    ModelDataPickerObjectList rows;
    const auto tran = m_salesTranObject;
    const auto dt = tran ? tran->dt() : nullptr;
    if (!dt)
        return rows;
    // The analysis may be null, in which case the loyalty, voucher, discount and totals rows drop
    // out while gift cards and payments still appear. The totals row asks only that a total
    // exists, so a total of 0 is shown, unlike a zero discount. Its bracket adds one per variable
    // line: a quantity of 2 with one such line gives 3.
    const auto values = tran->valueAnalysis();
    // For the gift card type the row carries the document's gift card value and is protected. For
    // other types it carries only the number of gift card lines, so three cards give "3" in the
    // bracket and no amount, and the row stays unprotected.
    if (m_transactionType == GiftcardLines) {
        auto cards = detailsInfoRow(GiftcardsRow, QStringLiteral("labelGiftcards"), tran->giftCardDocumentValue(),
                                    QString(), true);
        cards->setLabelTextColorName(QStringLiteral("transactionHistoryTranInfoCellValueTextColor"));
        rows << cards;
    } else if (!tran->giftCardTranArray().isEmpty()) {
        rows << detailsInfoRow(GiftcardsRow, QStringLiteral("labelGiftcards"), std::nullopt,
                               QString::number(tran->giftCardTranArray().size()), false);
    }
    if (values && detailsIsSet(values->disc_loyal()))
        rows << detailsInfoRow(LoyaltyRow, QStringLiteral("labelLoyalty"), values->disc_loyal(), QString(), false);
    // The bracket holds the number of redeemed voucher lines, not a percentage as in the discount
    // row.
    if (values && detailsIsSet(values->disc_voucher()))
        rows << detailsInfoRow(VoucherRow, QStringLiteral("labelVoucher"), values->disc_voucher(),
                               QString::number(tran->redeemVoucherTranArray().size()), false);
    // The percentage is optional even when the discount amount is set; without it the bracket is
    // empty.
    if (values && detailsIsSet(values->disc_value())) {
        const auto perc = values->disc_perc();
        rows << detailsInfoRow(DiscountRow, QStringLiteral("labelDiscount"), values->disc_value(),
                               perc ? GlobalFormatters::numFormatter().stringFromNumber(*perc) : QString(), true);
    }
    // Counted as the paper counts: a register document's variable lines are one unit each.
    if (values && values->totalvalue().has_value())
        rows << detailsInfoRow(TotalsRow, QStringLiteral("labelTotals"), values->totalvalue(),
                               GlobalFormatters::numFormatter().stringFromNumber(
                                   tran->totalQty() + double(tran->variableTranModelsArray().size())),
                               true);
    const auto payments = tran->ctModelsArray();
    if (!payments.isEmpty()) {
        // Unlike the other rows, this one has no codeid or label key; its content is the nested
        // array of payment entries.
        auto row = ModelDataPickerObject::create();
        ModelDataPickerObjectList entries;
        for (const auto& ct : payments) {
            auto entry = ModelDataPickerObject::create();
            entry->setDescr(ct->paywayDescr());
            entry->setCodeidValue(ct->value());
            // Keeps the payment record itself on the entry, so whoever handles the entry can reach
            // it without searching by description or amount.
            entry->setObjectRecord(ct);
            entries << entry;
        }
        row->setModelDataPickerObjectsArray(entries);
        // Payments of another register opening, or of a cancelled document, are not edited here.
        const auto opening = GlobalsRetail::activePosTranMaster();
        // The has_value() test matters: without it, an active opening that has no map could
        // compare equal to a document that has none either. With no active opening the payments
        // are protected too.
        const bool editable = opening && opening->map().has_value() && opening->map() == dt->map_tran_pos()
            && dt->canceled().value_or(0) != 1;
        // The flag is set on the containing row, not on the single payment entries.
        if (!editable)
            row->setIsProtected(1);
        rows << row;
    }
    return rows;
}
