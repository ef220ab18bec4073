/*
 * Checks how a document type finds the document_sequence row that numbers it, and how a reset
 * number is worked out from documents already issued. Tests seed document types, sequence rows and
 * issued documents, then ask DocumentSequence for the row, for an error or for a number. Links
 * between document types can redirect the search to another code, so the row returned may belong
 * to a different type than the one asked about. Lookups without an explicit store and register use
 * the current ones, which are shared state that a test can change midway.
 */
#include "ShellFixture.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "records/Document.h"
#include "retail/shared/DocumentSequence.h"

namespace {

class DocumentSequenceTest : public ShellTest {
protected:
    // An empty commonDoc or reproducedDoc is stored as NULL, meaning that the type has no such
    // link. commonDoc names a code whose numbering is shared. reproducedDoc moves the check to
    // another type, unless isReproduced is 1.
    void addDocument(const QString& code, const QString& descr, int handwritten = 0, int opposite = 0,
                     const QString& commonDoc = {}, const QString& reproducedDoc = {}, int isReproduced = 0)
    {
        db.exec("INSERT INTO document (code, descr, handwritten, is_opposite, common_doc, reproduced_doc, "
                "is_reproduced) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {code, descr, handwritten, opposite, commonDoc.isEmpty() ? QVariant() : QVariant(commonDoc),
                 reproducedDoc.isEmpty() ? QVariant() : QVariant(reproducedDoc), isReproduced});
    }
    // The store is fixed to S1, so only the register decides whether a row is visible to the
    // current session.
    void addSequence(const QString& doccode, qint64 seqNr, const QString& cashRegister = "CR1")
    {
        db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', ?, ?, ?)",
                {cashRegister, doccode, seqNr});
    }
};

TEST_F(DocumentSequenceTest, CheckDecidesWhichDocumentsNeedASequence)
{
    addDocument("REC", "Receipt");                                   // own sequence
    addDocument("HW", "Handwritten", 1);                             // needs none
    addDocument("HWC", "Handwritten cancellation", 1, 1);            // needs one, has none
    addDocument("INV", "Invoice", 0, 0, "REC");                      // draws on REC
    addDocument("RET", "Return", 0, 0, "NOSEQ");                     // common code without a row: its own
    addDocument("NOSEQ", "No sequence");
    addDocument("CRN", "Credit note", 0, 0, {}, "NOSEQ");            // reproduces a code without a sequence
    addDocument("CRR", "Credit note, reproduced", 0, 0, {}, "NOSEQ", 1);
    // These two types reproduce each other. The search must end instead of following the links in
    // circles, and LOOP1 is expected to get its own row.
    addDocument("LOOP1", "Loop 1", 0, 0, {}, "LOOP2");
    addDocument("LOOP2", "Loop 2", 0, 0, {}, "LOOP1");
    addSequence("REC", 41);
    addSequence("RET", 7);
    addSequence("CRN", 3);
    addSequence("CRR", 4);
    addSequence("LOOP1", 1);
    addSequence("LOOP2", 2);
    addSequence("NOSEQ", 5, "CR2");                                  // another register's row does not count

    // INV has no row of its own and gets the one of its common code REC. RET names NOSEQ as common
    // code, but that has no row for CR1, so RET falls back to its own. CRN does own a row, yet it
    // reproduces NOSEQ and fails because NOSEQ has none. CRR has the same link but is marked as
    // reproduced, so its own row counts.
    struct Case {
        const char* doccode;
        const char* sequenceOf;   // nullptr: no sequence
        bool error;
    } cases[] = {
        {"REC", "REC", false},  {"HW", nullptr, false}, {"HWC", nullptr, true}, {"INV", "REC", false},
        {"RET", "RET", false},  {"NOSEQ", nullptr, true}, {"CRN", nullptr, true}, {"CRR", "CRR", false},
        {"LOOP1", "LOOP1", false},
    };
    for (const Case& c : cases) {
        // The error starts out filled, so the cases that expect success also prove that the check
        // clears what an earlier call left behind.
        Error error = Error::errorWithText("left from before");
        const auto document = Document::cachedDocument(c.doccode);
        ASSERT_TRUE(document) << c.doccode;
        const auto sequence = DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(document, &error).value();
        EXPECT_EQ(sequence ? sequence->doccode() : QString(), c.sequenceOf ? QString(c.sequenceOf) : QString())
            << c.doccode;
        EXPECT_EQ(!error.isNull(), c.error) << c.doccode;
        if (c.error) {
            EXPECT_EQ(error.messageTranslationKey(), "alertMessageDocumentSequenceNotFound") << c.doccode;
            EXPECT_TRUE(error.customInfoObject(DocumentSequence::DocumentModelInfoKey).isValid()) << c.doccode;
        }
    }

    // The error carries the document that has no sequence: for a reproducing document, the reproduced one.
    Error error;
    // A missing sequence is not a failed result: the call succeeds with a null pointer and reports
    // through the error. Callers must look at both, since a null pointer without an error, as for
    // HW, means that no number is needed.
    ASSERT_FALSE(DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(Document::cachedDocument("CRN"), &error)
                     .failed());
    // The variant holds a pointer to the base record type and must be read as exactly that type
    // before casting down. Asking it for a Document pointer directly would yield null.
    const auto attached = std::dynamic_pointer_cast<Document>(
        error.customInfoObject(DocumentSequence::DocumentModelInfoKey).value<std::shared_ptr<PersistentRecord>>());
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->code(), "NOSEQ");
    EXPECT_TRUE(error.errorMessage().contains("No sequence")) << error.errorMessage().toStdString();
}

TEST_F(DocumentSequenceTest, LookupsNeedStoreRegisterAndCode)
{
    addDocument("REC", "Receipt");
    addSequence("REC", 41);
    EXPECT_EQ(DocumentSequence::getDocumentSequenceForDocumentCode("REC").value()->seq_nr(), 41);
    EXPECT_FALSE(DocumentSequence::getDocumentSequenceForDocumentCode("").value());
    EXPECT_FALSE(DocumentSequence::getDocumentSequenceForDocument(nullptr).value());
    Error noDocument;
    EXPECT_FALSE(DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(nullptr, &noDocument).value());
    EXPECT_EQ(noDocument.messageTranslationKey(), "alertMessageDocumentSequenceNotFound")
        << "an unknown document type is not taken for one that needs no number";
    EXPECT_FALSE(DocumentSequence::fetchDocumentSequenceForDoccode("REC' OR '1'='1").value());
    EXPECT_TRUE(DocumentSequence::fetchDocumentSequenceForDoccodeWithDbConnection(
        "REC", &DatabaseConnection::forCurrentThread()).value());
    // Store and register are passed in here. CR2 finds nothing although the current register CR1
    // has a row, which shows that the arguments are used and not the current values.
    EXPECT_TRUE(DocumentSequence::initWithStoreAndCashRegisterForDoccode("S1", "CR1", "REC").value());
    EXPECT_FALSE(DocumentSequence::initWithStoreAndCashRegisterForDoccode("S1", "CR2", "REC").value());

    // Clearing the register comes last because the lookups above need CR1. The REC row still
    // exists, but without a register it can no longer be found, and the check reports it as
    // missing.
    GlobalsDelegateObject::applyCashRegisterCode(QString());
    EXPECT_FALSE(DocumentSequence::fetchDocumentSequenceForDoccode("REC").value());
    Error error;
    EXPECT_FALSE(DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(Document::cachedDocument("REC"),
                                                                                    &error)
                     .value());
    EXPECT_EQ(error.messageTranslationKey(), "alertMessageDocumentSequenceNotFound");
}

TEST_F(DocumentSequenceTest, SavingAHandedOutNumberWritesTheLog)
{
    addDocument("REC", "Receipt");
    addSequence("REC", 41);
    auto sequence = DocumentSequence::fetchDocumentSequenceForDoccode("REC").value();
    sequence->prepareUpdate();
    sequence->setSeq_nr(42);
    ASSERT_TRUE(sequence->save());
    EXPECT_EQ(db.scalar("SELECT seq_nr FROM document_sequence"), 42);
    // The log must carry the new number 42, not the 41 the row was loaded with.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM document_sequence_log WHERE seq_nr = 42"), 1);
}

TEST_F(DocumentSequenceTest, RegisterListCarriesDocumentTextsInTheSelectedLanguage)
{
    addDocument("REC", "Απόδειξη");
    addDocument("INV", "Τιμολόγιο");
    db.exec("INSERT INTO document_lang_descr (code, language, descr) VALUES ('REC', 'en', 'Receipt')");
    addSequence("REC", 1);
    addSequence("INV", 2);
    addSequence("ZZ", 3);                    // a code the document table does not know
    addSequence("REC", 9, "CR2");

    // The language is chosen before the list is fetched. REC has an English text and shows it, INV
    // has none and keeps the text of its document row, and ZZ has no document row but stays in the
    // list with a null text.
    SettingsBundle::writeToSettingsValueForKey("en", "LanguageSelection");
    QMap<QString, QString> texts;
    for (const auto& s : DocumentSequence::fetchDocumentSequenceForStoreAndCashRegister().value())
        texts.insert(s->doccode(), s->document_descr());
    EXPECT_EQ(texts.value("REC"), "Receipt");
    EXPECT_EQ(texts.value("INV"), "Τιμολόγιο");
    EXPECT_TRUE(texts.contains("ZZ"));
    EXPECT_TRUE(texts.value("ZZ").isNull());
    EXPECT_EQ(texts.size(), 3);

    // The text is no column: an edited row saves without it.
    auto first = DocumentSequence::fetchDocumentSequenceForStoreAndCashRegister().value().first();
    first->prepareUpdate();
    first->setSeq_nr(5);
    Error error;
    ASSERT_TRUE(first->save(&error)) << error.detail().toStdString();
}

TEST_F(DocumentSequenceTest, ResetNumberIsTheHighestIssuedOverCodesSharingTheNumbering)
{
    addDocument("REC", "Receipt");
    addDocument("INV", "Invoice", 0, 0, "REC");
    addDocument("RET", "Return");
    addDt(1, "REC", 10);
    addDt(2, "INV", 12);
    addDt(3, "RET", 99);
    addDt(4, "REC", 50, {}, {}, "CR2");      // another register

    // INV shares the numbering of REC, so both codes look at the numbers 10 and 12 and give 12,
    // whichever of the two is asked for. The 99 belongs to RET, which is numbered separately, and
    // the 50 to register CR2.
    EXPECT_EQ(DocumentSequence::getDefaultSequenceNumberForDoccode("REC").value(), 12);
    EXPECT_EQ(DocumentSequence::getDefaultSequenceNumberForDoccode("INV").value(), 12);
    // With nothing issued the result is an empty optional and not 0, so a caller has to handle
    // that case before using the number.
    EXPECT_FALSE(DocumentSequence::getDefaultSequenceNumberForDoccode("NEW").value().has_value()) << "no dt row: nothing";
    EXPECT_FALSE(DocumentSequence::getDefaultSequenceNumberForDoccode("").value().has_value());
}

} // namespace
