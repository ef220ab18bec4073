/*
 * Runs batches of records through a view controller's save and delete calls and counts rows in a
 * temporary database after each step. One test carries the same two records through a failed save,
 * a retry, an edit and a delete, so its steps depend on their order.
 */
#include "UiTestSupport.h"

#include "support/TempDatabase.h"
#include "records/Store.h"

namespace {

class SavingScreen : public XLNViewController {
public:
    // Mutable because the const override below appends to it.
    mutable QStringList logged;
    void logUpdateError(const QString& text) const override
    {
        logged << text;
        XLNViewController::logUpdateError(text);
    }
};

class SaveTest : public UiTest {
protected:
    // A fixture member, so it outlasts the records and screen made in the test body.
    TempDatabase db;
};

TEST_F(SaveTest, FailedSaveWritesNothingKeepsMarksAndARetryWritesAll)
{
    auto* vc = newFromXib<SavingScreen>();
    auto good = Store::create();
    good->setCode(QStringLiteral("S10"));
    good->setDescr(QStringLiteral("Good"));
    auto bad = Store::create(); // no code: the key is missing
    bad->setDescr(QStringLiteral("Bad"));

    Error error;
    EXPECT_FALSE(vc->updateModelsArray({good, bad}, &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(vc->logged.size(), 1);
    // The valid record comes first in the list, so a count of 0 shows that the later failure left
    // no partial save.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM store WHERE code = 'S10'")), 0);
    // Still as before: new, with the typed values, so the screen may fix and retry or revert.
    EXPECT_TRUE(good->isNew());
    EXPECT_EQ(good->descr(), QStringLiteral("Good"));

    bad->setCode(QStringLiteral("S11"));
    EXPECT_TRUE(vc->updateModelsArray({good, bad}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM store WHERE code IN ('S10','S11')")), 2);
    EXPECT_FALSE(good->isNew());

    good->setDescr(QStringLiteral("Changed"));
    EXPECT_TRUE(vc->updateModelsArray({good}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM store WHERE descr = 'Changed'")), 1);

    EXPECT_TRUE(vc->deleteModelsArray({good, bad}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM store WHERE code IN ('S10','S11')")), 0);
    // No setParent call hands this screen to the window, so the test deletes it.
    delete vc;
}

} // namespace
