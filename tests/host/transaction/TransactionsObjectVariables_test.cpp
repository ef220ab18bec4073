/*
 * Checks documents whose lines are variables, such as expenses, instead of items. Lines are added
 * from cached variables, valued through the document, and mirrored in variable_tran_temp as they
 * change. Finishing moves them to variable_tran and counts them in the totals and the VAT
 * analysis. Around that path the tests cover the errors that block finishing, parking and
 * resuming, discarding, and cancelling into an opposite document. The fixture supplies the
 * document types and variables, and a listener records which changes the document announces.
 */
#include "TransactionFixture.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "transaction/TransactionConstants.h"

namespace {

// Hears which other records a document reports as added or changed.
class OtherModelsListener : public TransactionsObjectDelegate {
public:
    // One entry per notification, so a test can tell a single report of two lines from two reports
    // of one line each.
    QList<RecordList> reports;
    void transactionsObjectDidModifiedOtherTransactionModels(TransactionsObject*, const RecordList& models) override
    {
        reports.append(models);
    }
};

// A register document EXO takes variables of type "EXP" (E24 with 24 % VAT inside, E0 without VAT);
// CEXO cancels it. R1 is a variable of another type.
class VariableLinesTest : public TransactionTest {
protected:
    // The base set-up has to run first, since the statements below need its database and its
    // tables.
    void SetUp() override
    {
        TransactionTest::SetUp();
        db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, handwritten, "
                 "allows_variable_type) VALUES ('EXO', 'Expenses', 4, 0, 0, 0, 1, 0, 'EXP'), "
                 "('CEXO', 'Expenses cancellation', 4, 0, 1, 1, 0, 0, 'EXP')");
        db->exec("UPDATE document_setup SET allowed_doccodes_variable = 'EXO'");
        // This relation leads from EXO to CEXO; the cancellation test relies on it to get its
        // opposite document.
        db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
                 "VALUES ('', 2, 'EXO', 'CEXO')");
        // E0 has no VAT category at all, which is how a line without VAT is set up. R1 is there to
        // show that a variable of another type is left out of the list.
        db->exec("INSERT INTO variable (code, descr, variable_type, vat_category) VALUES "
                 "('E24', 'Cleaning', 'EXP', 1), ('E0', 'Postage', 'EXP', NULL), ('R1', 'Rent', 'OTHER', 7)");
        // The rows above were written by plain SQL, so models cached earlier could hide them; the
        // cache is emptied before a test reads anything.
        PersistentRecord::uncacheAllModels();
    }

    // Hands out a new EXO document and checks that it takes variable lines. EXPECT_TRUE is used
    // because ASSERT_TRUE cannot stand in a function that returns a value.
    std::shared_ptr<RecordingTransaction> expenses()
    {
        auto doc = newReceipt(QStringLiteral("EXO"));
        EXPECT_TRUE(doc->isVariableTransaction());
        return doc;
    }
    static QList<std::shared_ptr<Variable>> variables(const QStringList& codes)
    {
        QList<std::shared_ptr<Variable>> out;
        for (const QString& c : codes)
            out.append(Variable::cachedVariable(c));
        return out;
    }
    static QStringList keysOf(const QList<Error>& errors)
    {
        QStringList out;
        for (const Error& e : errors)
            out.append(e.messageTranslationKey());
        return out;
    }
};

} // namespace

TEST_F(VariableLinesTest, VariablesOfATypeAreListedByCode)
{
    QStringList codes;
    for (const auto& v : Variable::fetchVariblesForDocumentVariableType("EXP"))
        codes.append(v->code());
    // E24 was inserted before E0, so this order shows that the list is sorted by code. An empty
    // type matches nothing rather than everything.
    EXPECT_EQ(codes, QStringList({"E0", "E24"}));
    EXPECT_TRUE(Variable::fetchVariblesForDocumentVariableType(QString()).isEmpty());
}

TEST_F(VariableLinesTest, LinesAreAddedValuedWrittenToTheTemporaryTableAndSaved)
{
    auto doc = expenses();
    OtherModelsListener listener;
    doc->addDelegate(&listener);
    const qint64 map = *doc->dt()->map();

    Error error;
    ASSERT_TRUE(doc->addVariableModels(variables({"E24", "E0"}), &error)) << error.messageTranslationKey().toStdString();
    const auto lines = doc->variableTranModelsArray();
    ASSERT_EQ(lines.size(), 2);
    // Two lines added in one call are announced once, with both records in that single report.
    ASSERT_EQ(listener.reports.size(), 1);
    EXPECT_EQ(listener.reports.first().size(), 2);
    EXPECT_EQ(lines.at(0)->line(), 1);
    EXPECT_EQ(lines.at(1)->line(), 2);
    EXPECT_EQ(lines.at(0)->getVariableDescr(), "Cleaning");
    // The lines are in the temporary table as soon as they are added, before they have a value.
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ?", {map}), 2);
    // Without values the document cannot be completed.
    EXPECT_FALSE(doc->isValidTransaction());

    // A typed 10.005 is kept to the cent; the VAT is inside the value.
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(lines.at(0), 10.005, "linevalue", &error));
    // 10.005 becomes 10.01. The VAT inside it is 10.01 × 24 / 124 = 1.937, so 1.94, which leaves
    // 8.07 net. The parts are taken from the rounded value, so they add up to it exactly.
    EXPECT_DOUBLE_EQ(*lines.at(0)->linevalue(), 10.01);
    EXPECT_DOUBLE_EQ(*lines.at(0)->vat_value(), 1.94);
    EXPECT_DOUBLE_EQ(*lines.at(0)->netvalue(), 8.07);
    // An edit is announced once, with only the line it changed.
    EXPECT_EQ(listener.reports.size(), 2);
    EXPECT_EQ(listener.reports.last(), RecordList({lines.at(0)}));
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(lines.at(1), 5, "linevalue", &error));
    // Without a VAT category the whole 5.00 is net, so the document comes to 10.01 + 5.00 = 15.01.
    EXPECT_DOUBLE_EQ(*lines.at(1)->vat_value(), 0.0);
    EXPECT_DOUBLE_EQ(doc->totalPayValue(), 15.01);
    EXPECT_DOUBLE_EQ(number("SELECT linevalue FROM variable_tran_temp WHERE map = ? AND line = 1", {map}), 10.01);
    EXPECT_TRUE(doc->isValidTransaction());

    // A removed line leaves the temporary table too.
    doc->removeOtherTransactionModels({lines.at(1)});
    EXPECT_EQ(doc->variableTranModelsArray().size(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ?", {map}), 1);
    EXPECT_DOUBLE_EQ(doc->totalPayValue(), 10.01);

    // Finishing moves the remaining line: the temporary table is emptied for this map and the
    // final table holds one row with the same VAT.
    ASSERT_TRUE(doc->finalizeTransactionWithError(&error)) << error.messageTranslationKey().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ?", {map}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran WHERE map = ?", {map}), 1);
    EXPECT_DOUBLE_EQ(number("SELECT vat_value FROM variable_tran WHERE map = ?", {map}), 1.94);
    // The document's totals and VAT analysis count the lines.
    EXPECT_DOUBLE_EQ(number("SELECT totalvalue FROM dt WHERE map = ?", {map}), 10.01);
    EXPECT_DOUBLE_EQ(number("SELECT totalvalue FROM dt_values_analysis WHERE map = ?", {map}), 10.01);
    EXPECT_DOUBLE_EQ(number("SELECT vatvalue FROM dt_values_analysis WHERE map = ?", {map}), 1.94);
    EXPECT_DOUBLE_EQ(number("SELECT netvalue FROM dt_vat_analysis WHERE map = ? AND vat_perc = 24", {map}), 8.07);
    // Only the 24 % rate is left, because the line without VAT was removed before finishing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_vat_analysis WHERE map = ?", {map}), 1);

    // Read back with the document.
    RecordingTransaction shown;
    // A second object is used so that the line and the total must come from the stored rows.
    ASSERT_TRUE(shown.loadTransaction(Dt::loadWithMapAndPda(map, doc->dt()->pda()), &error));
    ASSERT_EQ(shown.variableTranModelsArray().size(), 1);
    EXPECT_EQ(shown.variableTranModelsArray().first()->variable(), "E24");
    EXPECT_DOUBLE_EQ(shown.totalPayValue(), 10.01);
    // The listener was declared after the document and is destroyed before it, so it is taken off
    // while both still exist.
    doc->removeDelegate(&listener);
}

TEST_F(VariableLinesTest, ALineWithoutVariableOrWithoutAPositiveValueBlocks)
{
    auto doc = expenses();
    struct Case {
        const char* name;
        QString variable;
        QVariant value;
        QStringList keys;
    };
    // Expected keys stand in the order they are reported, the variable's error before the value's.
    // The value is judged to the cent, so 0.004 counts as no value, just like zero and null, while
    // a negative value has an error of its own.
    const QList<Case> cases = {
        {"valued", "E24", 12.5, {}},
        {"no value", "E24", QVariant(), {"alertMessageVariableLineWithoutValue"}},
        {"zero", "E24", 0.0, {"alertMessageVariableLineWithoutValue"}},
        {"below a cent", "E24", 0.004, {"alertMessageVariableLineWithoutValue"}},
        {"negative", "E24", -5.0, {"alertMessageVariableLineValueMustBePositive"}},
        {"no variable", "", 3.0, {"alertMessageVariableLineWithoutVariable"}},
        {"unknown variable", "NOPE", 3.0, {"alertMessageVariableLineUnknownVariable"}},
        {"nothing", "", QVariant(), {"alertMessageVariableLineWithoutVariable", "alertMessageVariableLineWithoutValue"}},
    };
    for (const Case& c : cases) {
        // The line is built on its own and not added to the document, so one document can serve
        // every case without earlier lines getting in the way.
        auto line = VariableTran::create();
        line->setLine(1);
        line->setVariable(c.variable);
        // Set by column name with a QVariant, which lets a case pass a null value as well as a
        // number.
        line->setColumnValue("linevalue", c.value);
        const QList<Error> errors = doc->validateVariableTranModel(line);
        EXPECT_EQ(keysOf(errors), c.keys) << c.name;
        for (const Error& e : errors) {
            EXPECT_FALSE(e.isWarning()) << c.name;
            EXPECT_EQ(e.domain(), TRANSACTION_VARIABLE_ERROR) << c.name;
        }
    }
    // The message says its bound in money, in the user's language.
    const QList<QPair<QString, QString>> zeros = {{"el", "πάνω από 0,00 €"}, {"en", "above €0.00"}};
    for (const auto& [language, bound] : zeros) {
        Language::setCurrentLanguage(language);
        // A missing value and a negative one give different errors, but both messages have to
        // state the bound.
        for (const QVariant& value : {QVariant(), QVariant(-5.0)}) {
            auto line = VariableTran::create();
            line->setLine(1);
            line->setVariable("E24");
            line->setColumnValue("linevalue", value);
            const QList<Error> errors = doc->validateVariableTranModel(line);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.first().errorMessage().contains(bound))
                << language.toStdString() << ": " << errors.first().errorMessage().toStdString();
        }
    }
    // The language is set through a static call and outlasts the loop, so it is put to Greek again
    // for whatever runs next.
    Language::setCurrentLanguage("el");
    // A blocked line keeps the document from being finalised; nothing is saved.
    Error error;
    ASSERT_TRUE(doc->addVariableModels(variables({"E0"}), &error));
    // The document accepts -5 as an entry. It is finishing that refuses it, and then neither the
    // line nor the header reaches the final tables.
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(doc->variableTranModelsArray().first(), -5, "linevalue",
                                                               &error));
    EXPECT_FALSE(doc->finalizeTransactionWithError(&error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'EXO'"), 0);
}

TEST_F(VariableLinesTest, AParkedDocumentIsContinuedWithItsLinesAndNumbersGoOn)
{
    auto doc = expenses();
    Error error;
    ASSERT_TRUE(doc->addVariableModels(variables({"E24", "E0"}), &error));
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(doc->variableTranModelsArray().at(0), 4, "linevalue"));
    doc->removeOtherTransactionModels({doc->variableTranModelsArray().at(1)});
    // The map and the pda are copied before the object is released, because they are all that is
    // left to find the parked document by.
    const qint64 map = *doc->dt()->map();
    const QString pda = doc->dt()->pda();
    doc.reset();

    RecordingTransaction continued;
    ASSERT_TRUE(continued.editTransaction(DtTemp::loadWithMapAndPda(map, pda), &error))
        << error.messageTranslationKey().toStdString();
    ASSERT_EQ(continued.variableTranModelsArray().size(), 1);
    EXPECT_DOUBLE_EQ(*continued.variableTranModelsArray().first()->linevalue(), 4.0);
    ASSERT_TRUE(continued.addVariableModels(variables({"E0"}), &error));
    // Line 2 was removed before the document was parked: the new line takes the next free number.
    EXPECT_EQ(continued.variableTranModelsArray().last()->line(), 2);
    ASSERT_TRUE(continued.refreshTransactionModelWithValueForColumn(continued.variableTranModelsArray().last(), 1,
                                                                    "linevalue"));
    ASSERT_TRUE(continued.finalizeTransactionWithError(&error)) << error.messageTranslationKey().toStdString();
    // Both the resumed line and the one added afterwards are saved, and no temporary row stays
    // behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran WHERE map = ?", {map}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp"), 0);
}

TEST_F(VariableLinesTest, DiscardingTheDocumentTakesItsTemporaryLines)
{
    auto doc = expenses();
    ASSERT_TRUE(doc->addVariableModels(variables({"E24"})));
    const qint64 map = *doc->dt()->map();
    ASSERT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp WHERE map = ?", {map}), 1);
    Error error;
    // The document was not finished, so deleting it has to clear its temporary lines; the count
    // after it has no map filter and would show a leftover of any document.
    ASSERT_TRUE(doc->deleteTransactionWithError(&error)) << error.messageTranslationKey().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran_temp"), 0);
}

TEST_F(VariableLinesTest, ACancellationMarksTheLinesAndCopiesThemIntoTheOppositeDocument)
{
    auto doc = expenses();
    Error error;
    ASSERT_TRUE(doc->addVariableModels(variables({"E24", "E0"}), &error));
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(doc->variableTranModelsArray().at(0), 12.4, "linevalue"));
    ASSERT_TRUE(doc->refreshTransactionModelWithValueForColumn(doc->variableTranModelsArray().at(1), 3, "linevalue"));
    ASSERT_TRUE(doc->finalizeTransactionWithError(&error));
    const qint64 map = *doc->dt()->map();

    // Receives the opposite document made by the cancellation, which the checks below need for its
    // map and its total.
    std::shared_ptr<TransactionsObject> opposite;
    ASSERT_TRUE(doc->cancelTransactionWithErrorAndOppositeTransaction(&error, &opposite))
        << error.messageTranslationKey().toStdString() << " " << error.detail().toStdString();
    ASSERT_TRUE(opposite);
    // The original lines stay in the table and are only marked as canceled. The opposite document
    // gets two lines of its own, unmarked.
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran WHERE map = ? AND canceled = 1", {map}), 2);
    const qint64 oppositeMap = *opposite->dt()->map();
    EXPECT_EQ(count("SELECT COUNT(*) FROM variable_tran WHERE map = ? AND canceled = 0", {oppositeMap}), 2);
    // The copies keep their positive values, 12.40 + 3.00 = 15.40.
    EXPECT_DOUBLE_EQ(number("SELECT SUM(linevalue) FROM variable_tran WHERE map = ?", {oppositeMap}), 15.4);
    EXPECT_DOUBLE_EQ(opposite->totalPayValue(), 15.4);
}
