#include "TransactionFixture.h"

#include "core/Language.h"
#include "db/RefusedReads.h"
#include "records/DiscLimit.h"
#include "records/Dt.h"
#include "records/Pt.h"

namespace {

// Limits L10 (10 %) and L20 (20 %); L10 covers item type T1, L20 covers T1 and T2, and item Z alone
// has a policy of L20. A is of T1, B of T2, C of no type.
class DiscLimitTest : public TransactionTest {
protected:
    void SetUp() override
    {
        TransactionTest::SetUp();
        db->exec("UPDATE item SET itemtype = 'T1' WHERE code = 'A'");
        db->exec("UPDATE item SET itemtype = 'T2' WHERE code = 'B'");
        db->exec("INSERT INTO disc_limit (code, descr, pcnt) VALUES ('L10', 'Ten', 10), ('L20', 'Twenty', 20), "
                 "('LX', 'Unused', 50)");
        db->exec("INSERT INTO disc_limit_policy_data (id, disc_limit, itemtype, item) VALUES "
                 "(1, 'L10', 'T1', NULL), (2, 'L20', 'T1', NULL), (3, 'L20', 'T2', NULL), (4, 'L20', NULL, 'Z'), "
                 "(5, 'GONE', 'T1', NULL)");
        DiscLimit::uncacheClassModelDictionary();
    }
    void TearDown() override { RefusedReads::clear(); }

    bool setDisc(TransactionsObject& tran, const std::shared_ptr<Pt>& line, double perc)
    {
        Error error;
        const bool ok = tran.refreshTransactionModelWithValueForColumn(line, perc, QStringLiteral("disc_perc"), &error);
        EXPECT_TRUE(ok) << error.messageTranslationKey().toStdString();
        return ok;
    }
};

} // namespace

TEST_F(DiscLimitTest, PoliciesAndLimitsOfADocument)
{
    auto tran = newReceipt();
    EXPECT_TRUE(TransactionsObject::isDiscLimitModuleActive());
    // The policy of a limit that does not exist takes no part.
    EXPECT_EQ(tran->getDiscLimitPolicyDataArray().size(), 4);
    QStringList codes;
    for (const auto& l : tran->discLimitMethods().getDiscLimitArray())
        codes << l->code();
    EXPECT_EQ(codes, (QStringList{"L10", "L20"}));

    auto a = add(*tran, "A");
    auto z = add(*tran, "Z");
    auto c = add(*tran, "C");
    const auto limits = tran->discLimitMethods();
    EXPECT_EQ(limits.getActiveDiscLimitPolicyDataIds(a), (QList<qint64>{1, 2}));
    EXPECT_EQ(limits.getActiveDiscLimitPolicyDataIds(z), (QList<qint64>{4}));
    EXPECT_TRUE(limits.getActiveDiscLimitPolicyDataIds(c).isEmpty());
    // No limit on the header, none chosen on the line: no cap.
    EXPECT_FALSE(limits.getSelectedDiscLimitPolicyDataId(a));
    EXPECT_FALSE(a->disc_limit_policy_data_id());

    db->exec("DELETE FROM disc_limit_policy_data");
    EXPECT_FALSE(TransactionsObject::isDiscLimitModuleActive());
}

// The header's limit reaches the lines of its item types and is stored on them; a line's own policy
// wins over the header's; a line of no covered kind has no cap.
TEST_F(DiscLimitTest, HeaderLimitAndLinePolicy)
{
    auto tran = newReceipt();
    auto a = add(*tran, "A");
    auto b = add(*tran, "B");
    auto c = add(*tran, "C");
    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("L10"), QStringLiteral("disc_limit")));
    EXPECT_EQ(a->disc_limit_policy_data_id(), 1);
    EXPECT_FALSE(b->disc_limit_policy_data_id()); // L10 does not cover T2
    EXPECT_FALSE(c->disc_limit_policy_data_id());
    EXPECT_EQ(count("SELECT disc_limit_policy_data_id FROM pt_temp WHERE item = 'A'"), 1);

    // A line put under its own policy (the line editor does this) keeps it.
    a->setDisc_limit_policy_data_id(2);
    ASSERT_TRUE(tran->refreshValuesForTransactionModel(a));
    EXPECT_EQ(a->disc_limit_policy_data_id(), 2);
    EXPECT_EQ(tran->discLimitMethods().discLimitForPt(a)->code(), QStringLiteral("L20"));

    // A policy that does not cover the line is replaced by the header's.
    a->setDisc_limit_policy_data_id(3);
    ASSERT_TRUE(tran->refreshValuesForTransactionModel(a));
    EXPECT_EQ(a->disc_limit_policy_data_id(), 1);

    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QVariant(), QStringLiteral("disc_limit")));
    EXPECT_FALSE(a->disc_limit_policy_data_id());
}

// A 20.00 line under a 10 % limit: 15 % is a blocking error naming the line and the document cannot be
// paid; 10 % (and an amount of 2.00) is allowed.
TEST_F(DiscLimitTest, DiscountAboveTheLimitBlocksTheDocument)
{
    db->exec("UPDATE item SET price = 20.00 WHERE code = 'A'");
    auto tran = newReceipt();
    auto a = add(*tran, "A");
    auto b = add(*tran, "B");
    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("L10"), QStringLiteral("disc_limit")));
    ASSERT_TRUE(tran->isValidTransaction());

    ASSERT_TRUE(setDisc(*tran, a, 15));
    const auto errors = tran->getValidationErrorsForModule(DISC_LIMIT_ERROR);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().messageTranslationKey(), QStringLiteral("alertMessageDiscLimitExceeded"));
    EXPECT_EQ(errors.first().errorType(), int(Error::Blocking));
    EXPECT_EQ(errors.first().customInfoObject(TRANSACTION_PT_LINE).toLongLong(), *a->line());
    EXPECT_TRUE(tran->discLimitMethods().isPtOverDiscLimit(a));
    EXPECT_FALSE(tran->discLimitMethods().isPtOverDiscLimit(b));
    EXPECT_TRUE(tran->discLimitMethods().isTransactionOverDiscLimit());
    EXPECT_FALSE(tran->isValidTransaction());

    ASSERT_TRUE(setDisc(*tran, a, 10));
    EXPECT_TRUE(tran->getValidationErrorsForModule(DISC_LIMIT_ERROR).isEmpty());
    EXPECT_TRUE(tran->isValidTransaction());

    // B is not under L10: any discount goes.
    ASSERT_TRUE(setDisc(*tran, b, 50));
    for (const Error& e : tran->getValidationErrorsForModule(DISC_LIMIT_ERROR))
        ADD_FAILURE() << e.errorMessage().toStdString();

    // An amount is measured against the line's value: 2.00 of 20.00 is 10 %, 2.01 is above.
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(a, 2.0, QStringLiteral("disc_value")));
    EXPECT_FALSE(tran->discLimitMethods().isPtOverDiscLimit(a));
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(a, 2.01, QStringLiteral("disc_value")));
    EXPECT_TRUE(tran->discLimitMethods().isPtOverDiscLimit(a));

    // Under L20 the 10.05 % of A goes, but B (of a type L20 covers) at 50 % does not.
    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("L20"), QStringLiteral("disc_limit")));
    const auto under20 = tran->getValidationErrorsForModule(DISC_LIMIT_ERROR);
    ASSERT_EQ(under20.size(), 1);
    EXPECT_EQ(under20.first().customInfoObject(TRANSACTION_PT_LINE).toLongLong(), *b->line());
}

// Limits that cannot be read cap nothing, so they must not pass for "no limits": a discount given or raised
// meanwhile is refused in the limits' own words and the line (in memory and stored) stays as it was; a
// discount given before keeps the document from being completed until they read again; a line keeps the
// policy it was put under. Both reads the limits are made of: the policies and the limits they name.
TEST_F(DiscLimitTest, ADiscountIsRefusedWhileTheLimitsCannotBeRead)
{
    db->exec("UPDATE item SET price = 20.00 WHERE code = 'A'");
    for (const char* fragment : {"FROM disc_limit_policy_data", "FROM disc_limit ORDER BY code"}) {
        SCOPED_TRACE(fragment);
        auto tran = newReceipt();
        auto a = add(*tran, "A");
        ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("L10"), QStringLiteral("disc_limit")));
        ASSERT_TRUE(setDisc(*tran, a, 5));
        const auto stored = [&] {
            return QList<qint64>{count("SELECT CAST(IFNULL(disc_perc, 0) * 100 AS INTEGER) FROM pt_temp WHERE item = 'A'"),
                                 count("SELECT IFNULL(disc_limit_policy_data_id, 0) FROM pt_temp WHERE item = 'A'")};
        };
        const QList<qint64> before{500, 1};
        ASSERT_EQ(stored(), before);

        RefusedReads::refuse(QString::fromLatin1(fragment), -1);
        Error error;
        EXPECT_FALSE(tran->refreshTransactionModelWithValueForColumn(a, 50.0, QStringLiteral("disc_perc"), &error));
        EXPECT_GE(RefusedReads::refusedCount(), 1) << "the read was reached";
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDiscLimitsUnread"));
        EXPECT_EQ(error.errorMessage(), Language::translate(QStringLiteral("alertMessageDiscLimitsUnread")));
        EXPECT_EQ(a->disc_perc(), 5.0);
        EXPECT_EQ(stored(), before);

        // A change that gives no discount goes on; the line keeps its policy, and the discount it holds
        // keeps the document from being completed.
        add(*tran, "B");
        EXPECT_EQ(a->disc_limit_policy_data_id(), 1);
        EXPECT_EQ(stored(), before);
        const auto errors = tran->getValidationErrorsForModule(DISC_LIMIT_ERROR);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.first().messageTranslationKey(), QStringLiteral("alertMessageDiscLimitsUnread"));
        EXPECT_FALSE(tran->isValidTransaction());

        // Readable again, the same discount is measured against the limit.
        RefusedReads::clear();
        EXPECT_TRUE(tran->refreshTransactionModelWithValueForColumn(a, 10.0, QStringLiteral("disc_perc")));
        EXPECT_TRUE(tran->isValidTransaction());
        Error deleted;
        ASSERT_TRUE(tran->deleteTransactionWithError(&deleted)) << deleted.detail().toStdString();
    }
}
