/*
 * Checks the rules that decide whether a document is valid and which of its values may be changed.
 * Errors are asked for by module and type, covering missing header columns, faulty lines,
 * discounts and general errors. Several tests break a value, look at the errors it causes, repair
 * it and see the document become valid again. Quantity limits and edit policies come from database
 * rows, which the tests insert before they create the document that has to obey them.
 */
#include "TransactionFixture.h"

#include "core/PasswordDigest.h"
#include "records/DocumentViewPolicy.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/TranScenarioPerDoc.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "transaction/ReqTranScenarioPerDocMethods.h"

namespace {

// Requires a column of its own and adds an error of a module of its own, as a subclass does.
class StricterTransaction : public RecordingTransaction {
public:
    // Extends the base list instead of replacing it, so the columns the base class requires stay
    // required.
    QStringList requiredTransactionColumns() const override
    {
        return TransactionsObject::requiredTransactionColumns() << QStringLiteral("seq_nr");
    }
    // Takes the base class's errors first and appends its own only if the request covers that
    // module and type. Without the filter the general error would also turn up when only header
    // errors, discount errors or warnings are asked for.
    QList<Error> validateTransactionForModulesAndErrorTypes(const QStringList& modules, const QList<int>& types) override
    {
        QList<Error> errors = TransactionsObject::validateTransactionForModulesAndErrorTypes(modules, types);
        const Error sequence = Error::errorWithTranslationKey("alertMessageDocumentSequenceNotFound", 0,
                                                              TRANSACTION_GENERAL_ERROR);
        if (shouldAddErrorForModulesAndErrorTypes(sequence, modules, types))
            errors.append(sequence);
        return errors;
    }
};

// Reduces errors to their keys, so a whole list can be compared at once, order included, whatever
// the current language is.
QStringList keys(const QList<Error>& errors)
{
    QStringList out;
    for (const Error& e : errors)
        out << e.messageTranslationKey();
    return out;
}

} // namespace

TEST_F(TransactionTest, ErrorsAreSortedByModuleAndType)
{
    StricterTransaction tran;
    ASSERT_TRUE(tran.createTransactionWithDocCode(QStringLiteral("RCP")));
    add(tran, "A");
    // Nothing has filled seq_nr yet, so the one header error names that column in its custom info.
    const auto header = tran.getValidationErrorsForModule(TRANSACTION_DT_ERROR);
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header.first().customInfoObject(TRANSACTION_CHECK_COLUMN_NAME).toString(), QStringLiteral("seq_nr"));
    EXPECT_EQ(header.first().errorType(), int(Error::Blocking));
    EXPECT_EQ(keys(tran.getValidationErrorsForModule(TRANSACTION_GENERAL_ERROR)),
              QStringList{"alertMessageDocumentSequenceNotFound"});
    EXPECT_FALSE(tran.isValidTransaction());
    // The subclass adds a blocking header error and a general error, so a request for discount
    // errors and a request for warnings must both come back empty.
    EXPECT_TRUE(tran.validateTransactionForModulesAndErrorTypes({TRANSACTION_DISC_ERROR}, {}).isEmpty());
    EXPECT_TRUE(tran.validateTransactionForModulesAndErrorTypes({}, {int(Error::Warning)}).isEmpty());

    // Filling the column removes the header error only. The sequence error is added whatever the
    // column holds, so the test asks for the header module here and not whether the document is
    // valid.
    ASSERT_TRUE(tran.refreshTransactionValueForColumn(7, QStringLiteral("seq_nr")));
    EXPECT_TRUE(tran.getValidationErrorsForModule(TRANSACTION_DT_ERROR).isEmpty());
}

TEST_F(TransactionTest, LineErrors)
{
    db->exec("INSERT INTO tran_scenario_per_doc (doccode, tbname, column_name, min_value, max_value) "
             "VALUES ('RCP', 'pt', 'qty', 0, 5)");
    auto tran = newReceipt();
    auto line = add(*tran, "A");
    EXPECT_TRUE(tran->validatePtModel(line).isEmpty());

    struct Case {
        const char* column;
        QVariant value;
        const char* key;
    };
    // Each case breaks one column and expects exactly one error. A quantity of -6 is judged by its
    // size, since 6 is above the maximum of 5, and the stored minimum of 0 adds no error of its
    // own. A discount fails at 120 percent, or at 20.00 on a line worth 12.40.
    const QList<Case> cases = {
        {"qty", 0.0, "alertMessageTransactionLineZeroQuantity"},
        {"qty", 6.0, "alertMessageTransactionLineQuantityAboveMaximum"},
        {"qty", -6.0, "alertMessageTransactionLineQuantityAboveMaximum"},
        {"price", -1.0, "alertMessageTransactionLineNegativePrice"},
        {"disc_perc", 120.0, "alertMessageTransactionLineInvalidDiscount"},
        {"disc_value", 20.0, "alertMessageTransactionLineInvalidDiscount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(line, c.value, QString::fromLatin1(c.column)));
        const auto errors = tran->validatePtModel(line);
        ASSERT_EQ(keys(errors), QStringList{QString::fromLatin1(c.key)});
        EXPECT_EQ(errors.first().customInfoObject(TRANSACTION_PT_LINE).toLongLong(), 1);
        // A faulty line also shows up at document level as one general error, which points to the
        // lines without repeating what is wrong with them.
        EXPECT_EQ(keys(tran->getValidationErrorsForModule(TRANSACTION_GENERAL_ERROR)),
                  QStringList{"alertMessageTransactionHasInvalidLines"});
        EXPECT_FALSE(tran->isValidTransaction());
        // Back to a good line before the next case.
        line->setQty(1.0);
        line->setPrice(12.40);
        line->setDisc_perc(std::nullopt);
        line->setDisc_value(std::nullopt);
        // The setters above put back every field a case can change; the values that depend on
        // those fields are then worked out again before validity is checked.
        ASSERT_TRUE(tran->refreshValuesForTransactionModel(line));
        EXPECT_TRUE(tran->isValidTransaction());
    }
    // Null or 0 bounds are no bounds.
    EXPECT_EQ(ReqTranScenarioPerDocMethods::getMinValueForDoccodeAndColumnNameAndTransactionsObject("RCP", "qty", tran.get()), 0.0);
    // Only RCP has a scenario row, so INV yields no maximum, and the lookup accepts a null
    // document.
    EXPECT_FALSE(ReqTranScenarioPerDocMethods::getMaxValueForDoccodeAndColumnNameAndTransactionsObject("INV", "qty", nullptr));
}

TEST_F(TransactionTest, DocumentDiscountRules)
{
    auto tran = newReceipt();
    add(*tran, "A");
    add(*tran, "B", 2);
    // The largest discount is the full 15.00 of the lines. The bounds are inclusive: 100 percent
    // and 15.00 pass, while 100.01 and 15.01 do not.
    EXPECT_DOUBLE_EQ(tran->maxDtDiscValue(), 15.00);
    EXPECT_TRUE(tran->shouldApplyDiscPerc(100));
    EXPECT_FALSE(tran->shouldApplyDiscPerc(100.01));
    EXPECT_FALSE(tran->shouldApplyDiscPerc(-1));
    EXPECT_TRUE(tran->shouldApplyDiscValue(15.00));
    EXPECT_FALSE(tran->shouldApplyDiscValue(15.01));
    Error error;
    EXPECT_FALSE(tran->applyDiscValue(20.00, &error));
    EXPECT_EQ(error.domain(), TRANSACTION_DISC_ERROR);
    // A refused discount must leave the total as it was.
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 15.00);

    // Paying 12.00 of 15.00 is a discount of 3.00, spread over both rates.
    ASSERT_TRUE(tran->calculateDiscValueForPayValue(12.00));
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 12.00);
    EXPECT_DOUBLE_EQ(*tran->valueAnalysis()->disc_value(), 3.00);
    EXPECT_DOUBLE_EQ(tran->totalDiscValue(), 3.00);
    double sum = 0;
    for (const auto& row : tran->vatAnalysisArray())
        sum += *row->netvalue() + *row->vatvalue();
    EXPECT_NEAR(sum, 12.00, 1e-9);
    // Paying 16.00 for 15.00 would need a discount of -3.00 + 2.00, that is -1.00, so it is
    // refused.
    EXPECT_FALSE(tran->calculateDiscValueForPayValue(16.00));

    // A fixed amount that the lines no longer cover is an error of the discount module.
    ASSERT_TRUE(tran->applyDiscValue(14.00));
    ASSERT_TRUE(tran->removePtModels({tran->ptModelsArray().first()}));
    EXPECT_EQ(keys(tran->getValidationErrorsForModule(TRANSACTION_DISC_ERROR)),
              QStringList{"alertMessageTransactionInvalidDiscount"});
    // The lines left are worth less than the 14.00 taken off, and the total stops at zero instead
    // of going negative.
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 0.00);
    EXPECT_FALSE(tran->isValidTransaction());
    // Clearing the percentage also takes away the fixed amount, which makes the document valid
    // again.
    ASSERT_TRUE(tran->applyDiscPerc(std::nullopt));
    EXPECT_TRUE(tran->isValidTransaction());
}

TEST_F(TransactionTest, ViewPolicyUnlocksWithItsPassword)
{
    // The table holds a digest of the password, not the password itself. The price policy can be
    // unlocked, while the one for qty has no password.
    db->exec("INSERT INTO document_view_policy (doccode, column_name, no_edit, password) VALUES ('RCP', 'price', 2, ?), "
             "('RCP', 'qty', 1, NULL)",
             {PasswordDigest::make("2468")});
    db->exec("INSERT INTO tran_scenario_per_doc (doccode, tbname, column_name, is_visible) VALUES ('RCP', 'pt', 'notes', 0)");
    auto tran = newReceipt();
    auto first = add(*tran, "A");
    auto second = add(*tran, "B");
    ASSERT_EQ(tran->viewTranScenarioPerDocArray().size(), 1);
    EXPECT_EQ(tran->viewTranScenarioPerDocArray().first()->is_visible(), 0);

    auto price = tran->getDocumentViewPolicyForColumn("price");
    ASSERT_TRUE(price);
    EXPECT_FALSE(price->isEditableForPtModel(first));
    EXPECT_FALSE(price->unlockWithPasswordForPtModel("1357", first));
    ASSERT_TRUE(price->unlockWithPasswordForPtModel("2468", first));
    EXPECT_TRUE(price->isEditableForPtModel(first));
    // One password serves every line of the document, those added after it too.
    EXPECT_TRUE(price->isEditableForPtModel(second));
    EXPECT_TRUE(price->isEditableForPtModel(add(*tran, "C")));
    // The unlock belongs to this document's copy of the policy.
    EXPECT_TRUE(tran->getDocumentViewPolicyForColumn("price")->isEditableForPtModel(first));
    EXPECT_FALSE(newReceipt()->getDocumentViewPolicyForColumn("price")->isEditableForPtModel(first));
    // Unlocking price leaves the qty policy locked, and a column without a policy row gives a null
    // policy.
    EXPECT_FALSE(tran->getDocumentViewPolicyForColumn("qty")->isEditableForPtModel(first));
    EXPECT_FALSE(tran->getDocumentViewPolicyForColumn("disc_perc"));
}
