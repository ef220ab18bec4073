/*
 * Collects the translation keys of the transaction errors and of the line checks into one list,
 * then asks the language table for each key in Greek and in English. A key lacking either
 * translation fails the test.
 */
#include "core/Language.h"
#include "transaction/TransactionErrors.h"

#include <gtest/gtest.h>

// Every message the document object can report reads in both languages.
TEST(TransactionTexts, EveryMessageHasBothTranslations)
{
    // The text given to the factories is only a filler, since just the key of each error is read.
    const QList<Error> errors = {TransactionErrors::noDocument(), TransactionErrors::isFinalized(),
                                 TransactionErrors::documentNotFound("X"), TransactionErrors::customerNotFound("X"),
                                 TransactionErrors::itemNotFound("X"), TransactionErrors::itemsNotAdded(),
                                 TransactionErrors::recordNotInDocument(), TransactionErrors::invalidDiscount(),
                                 TransactionErrors::hasNoLines(), TransactionErrors::cannotBeCanceled(),
                                 TransactionErrors::noCancelationDocument("X"), TransactionErrors::cannotBeDeleted()};
    QStringList keys;
    for (const Error& e : errors)
        keys << e.messageTranslationKey();
    // These keys are written out as literals, so renaming one elsewhere means changing it here
    // too.
    keys << "alertMessageTransactionHasInvalidLines" << "alertMessageTransactionRequiredColumn"
         << "alertMessageTransactionLineZeroQuantity" << "alertMessageTransactionLineQuantityBelowMinimum"
         << "alertMessageTransactionLineQuantityAboveMaximum" << "alertMessageTransactionLineNegativePrice"
         << "alertMessageTransactionLineZeroPrice" << "alertMessageTransactionLineWithoutVat"
         << "alertMessageTransactionLineInvalidDiscount";
    // EXPECT lets the loop go on, so one run names all the missing keys.
    for (const QString& key : keys) {
        EXPECT_TRUE(Language::hasKey(key, "el")) << key.toStdString();
        EXPECT_TRUE(Language::hasKey(key, "en")) << key.toStdString();
    }
}
