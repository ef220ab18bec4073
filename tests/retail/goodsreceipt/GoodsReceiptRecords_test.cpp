/*
 * Checks the stored records behind a goods receipt: the header with its log, boxes, expected and
 * scanned lines, source documents and receipt policies. Rows go into the fixture's temporary
 * database through the record classes, the fixture's helpers or plain SQL, and are read back
 * through static fetch functions keyed by map and pda. Policies and stores are cached, so the test
 * that rewrites their rows by SQL empties the cache before it looks them up again.
 */
#include "GoodsReceiptFixture.h"

#include "app/GlobalsDelegateObject.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ReceiptTranBox.h"
#include "retail/goodsreceipt/ReceiptTranDoc.h"
#include "retail/goodsreceipt/ReceiptTranLines.h"

using Records = GoodsReceiptTest;

TEST_F(Records, NewHeaderIsOpenDatedAndSavedWithItsLog)
{
    // The working date is the day the register works on, not the clock's.
    const QDateTime workingDay = QDateTime::fromString("2026-12-10 00:00:00.000", "yyyy-MM-dd HH:mm:ss.zzz");
    // Set before the header is made, because insdate is taken from this date while startdate comes
    // from the clock.
    GlobalsRetail::applyLastActiveDate(workingDay);
    // The start between the moments before and after it was made (to the second), however long that took.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto header = ReceiptTranMaster::initWithDefaultValues();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(header->isNew());
    EXPECT_GT(header->map().value_or(0), 0);
    EXPECT_EQ(header->pda(), "PDA1");
    EXPECT_EQ(header->store(), "S1");
    EXPECT_EQ(header->iuser(), "U1");
    EXPECT_EQ(header->is_closed(), 0);
    EXPECT_EQ(header->insdate(), workingDay);
    EXPECT_GE(header->startdate(), before);
    EXPECT_LE(header->startdate(), after);
    header->setReceipt_policy("FREE");
    Error error;
    ASSERT_TRUE(header->save(&error)) << error.detail().toStdString();
    // Saving writes the log row too: one insert gives one 'I' entry with the same map.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master_log WHERE map = ? AND log_action = 'I'", {*header->map()}), 1);
}

TEST_F(Records, FetchesWithoutKeyAnswerNothingAndBoxesComeInTextOrder)
{
    // Box B holds no line, yet it is a stored box and counts as one of the three.
    auto header = makeReceipt("DOCS", {"2", "10", "B"}, {{"2", "A", 1}}, {{"10", "A", 1}});
    // A missing half of the key gives empty lists, not an error and not rows of other receipts.
    // The last case has both halves and shows that there were rows to find.
    struct Case {
        std::optional<qint64> map;
        QString pda;
        int details, scans, boxes;
    } cases[] = {{std::nullopt, "PDA1", 0, 0, 0}, {header->map(), QString(), 0, 0, 0}, {header->map(), "PDA1", 1, 1, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(ReceiptTranDetail::fetchWithMapAndPda(c.map, c.pda).size(), c.details);
        EXPECT_EQ(ReceiptTranDetail2::fetchWithMapAndPda(c.map, c.pda).size(), c.scans);
        EXPECT_EQ(ReceiptTranBox::fetchWithMapAndPda(c.map, c.pda).size(), c.boxes);
    }
    // Box numbers compare as text: "10" comes before "2" because '1' is less than '2', and digits
    // come before letters.
    EXPECT_EQ(boxNumbers(ReceiptTranBox::fetchWithMapAndPda(header->map(), "PDA1")), QStringList({"10", "2", "B"}));
}

TEST_F(Records, SourceDocumentsCarryTheirTranslatedTypeAndOnlyKnownCodes)
{
    auto header = makeReceipt("DOCS", {}, {{"", "A", 2, 501}, {"", "B", 1, 502}}, {});
    addSourceDocument(*header, 1, 501, "T-1", 7, "2026-12-01");
    addSourceDocument(*header, 2, 502, "T-2", 8, "2026-12-02");
    // A third row for the same receipt, but with a code that is not known: three are stored and
    // two come back.
    db.exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, synchronized) "
            "VALUES (?, 'PDA1', 3, 'GONE', 503, 'BO', '2026-12-03', 0)",
            {*header->map()});
    const auto docs = ReceiptTranDoc::fetchWithMapAndPda(header->map(), "PDA1");
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs.first()->doctype(), "SUP-Δελτίο προμηθευτή");
    // Each document owns one line, A for 501 and B for 502, so the answer is one and not the
    // receipt's two.
    EXPECT_EQ(ReceiptTranDetail::fetchReceiptTranDetailForReceiptTranDoc(docs.last()).size(), 1);
    // A document record without both keys reads nothing.
    auto partial = ReceiptTranDoc::create();
    partial->copyAllFromModel(*docs.first());
    // Zero means no document. Typed lines carry 0 as well, so it must not be used as a key to
    // match on.
    partial->setDoc_map(0);
    EXPECT_TRUE(ReceiptTranDetail::fetchReceiptTranDetailForReceiptTranDoc(partial).isEmpty());
    partial->setDoc_map(501);
    partial->setDoc_pda("");
    EXPECT_TRUE(ReceiptTranDetail::fetchReceiptTranDetailForReceiptTranDoc(partial).isEmpty());
    // The doctype is read, never written.
    Error error;
    EXPECT_TRUE(docs.first()->save(&error)) << error.detail().toStdString();
}

TEST_F(Records, IsFromDocsOnlyForAStoredPolicyOfType1)
{
    // Type 1 is what makes a policy work from documents. FREE is stored but of type 2, and a null
    // or unknown code answers false rather than failing.
    const std::pair<QString, bool> cases[] = {{QString(), false}, {"NOPE", false}, {"FREE", false}, {"DOCS", true}};
    for (const auto& [policy, expected] : cases) {
        auto header = ReceiptTranMaster::initWithDefaultValues();
        header->setReceipt_policy(policy);
        EXPECT_EQ(header->isFromDocs(), expected) << policy.toStdString();
    }
}

TEST_F(Records, CachedPolicyAnswersEveryCodeAndReadsAMissingOneAgain)
{
    EXPECT_EQ(ReceiptPolicy::cachedReceiptPolicyForCode(QString()), nullptr);
    EXPECT_EQ(ReceiptPolicy::cachedReceiptPolicyForCode(""), nullptr);
    // Stored before the first lookup, since the description is read together with the policy and
    // then kept with it.
    db.exec("INSERT INTO receipt_policy_lang_descr (code, language, descr) VALUES ('FREE', 'el', 'Ελεύθερη')");
    const auto free = ReceiptPolicy::cachedReceiptPolicyForCode("FREE");
    ASSERT_TRUE(free);
    EXPECT_EQ(free->descr(), "Ελεύθερη");
    // The same object comes back, not an equal copy, so the second lookup was answered from the
    // cache.
    EXPECT_EQ(ReceiptPolicy::cachedReceiptPolicyForCode("FREE"), free);

    // An unknown code gives an object with the code but no type, whereas an empty code gives null.
    // Callers have to allow for both.
    const auto late = ReceiptPolicy::cachedReceiptPolicyForCode("LATE");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->code(), "LATE");
    EXPECT_FALSE(late->type().has_value());
    // The row arrives with a later synchronisation: the next lookup finds it.
    db.exec("INSERT INTO receipt_policy (code, descr, type) VALUES ('LATE', 'Late', 2)");
    EXPECT_EQ(ReceiptPolicy::cachedReceiptPolicyForCode("LATE")->type(), 2);
}

TEST_F(Records, StorePoliciesForADocumentCode)
{
    db.exec("UPDATE receipt_policy SET documents = 'SUP,INV' WHERE code = 'DOCS'");
    // The doubled quote stores the value O'B, which the QUOTE case below asks for with a single
    // quote.
    db.exec("INSERT INTO receipt_policy (code, descr, type, documents) VALUES ('PCT', 'Percent', 1, 'X%Y'), "
            "('QUOTE', 'Quote', 1, 'O''B')");
    struct Case {
        QString scenario;
        QString policies;
        QString doccode;
        QStringList codes;
    } cases[] = {
        {"", "", "SUP", {}},                                  // the store names no scenario
        {"SC", "", "SUP", {}},                                // a scenario without policies
        {"SC", "DOCS,FREE", "SUP", {"DOCS"}},                 // documents begins with the code
        {"SC", "DOCS,FREE", "INV", {}},                       // the second code of documents does not match
        {"SC", "DOCS, FREE", "", {"DOCS"}},                   // " FREE" is a code of its own, unknown
        {"SC", "DOCS,FREE", "", {"FREE", "DOCS"}},            // no code: every policy, by description
        {"SC", "DOCS,QUOTE,PCT", "O'B", {"QUOTE"}},           // quotes are values
        {"SC", "DOCS,QUOTE,PCT", "X", {"PCT"}},
    };
    for (const Case& c : cases) {
        db.exec("UPDATE store SET receipt_policy_scenario = ?", {c.scenario});
        db.exec("UPDATE receipt_policy_scenario SET policies = ?", {c.policies});
        // The SQL updates above bypass the cache. Without this call a case could be answered with
        // the store or policies of the case before it.
        PersistentRecord::uncacheAllModels();
        QStringList codes;
        for (const auto& p : ReceiptPolicy::fetchStoreReceiptPoliciesForDoccode(c.doccode))
            codes << p->code();
        EXPECT_EQ(codes, c.codes) << c.policies.toStdString() << " / " << c.doccode.toStdString();
    }
}
