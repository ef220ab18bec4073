#include "RegisterContainerFixture.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "db/RefusedReads.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/FilePreviewObject.h"

#include <algorithm>
#include <optional>

namespace resume_unread {

// One row as the resume shows it: its caption's key (or a payment way's name) and its amount, none for words.
struct Shown {
    QString caption;
    std::optional<double> amount;
};
struct Section {
    qint64 key;
    QList<Shown> rows; // the total, when the section has one, last
    bool hasTotal;
};

// Every row of the resume's list as "caption | amount", a header line "[key]" before each section.
std::string shownTexts(CashierResumeViewController* resume)
{
    QStringList out;
    XLNTableView* table = resume->posTranResumeTableView();
    const QList<qint64> keys = resume->posTranResumeKeysArray();
    for (int s = 0; s < table->numberOfSections(); ++s) {
        out.append(QStringLiteral("[%1]").arg(keys.value(s)));
        for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto* cell = qobject_cast<CashRegisterDetailTableViewCell*>(table->cellForRowAtIndexPath({s, r}));
            out.append(cell ? cell->paywayTitleLabel()->text() + " | " + cell->paywayValueLabel()->text()
                            : QStringLiteral("<no cell>"));
        }
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

std::string expectedTexts(const QList<Section>& sections)
{
    QStringList out;
    for (const Section& section : sections) {
        out.append(QStringLiteral("[%1]").arg(section.key));
        for (const Shown& row : section.rows) {
            out.append(Language::translate(row.caption) + " | "
                       + (row.amount ? GlobalFormatters::currencyFormatter().stringFromNumber(*row.amount) : QString()));
        }
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

void dismissAll()
{
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        c->dismissWithReturnedObject();
}

// A read behind the resume that fails leaves no figure that depends on it: its sections say in words that they
// could not be read and show no total (one made of what was read is a wrong figure to count the drawer against);
// what does not depend on it keeps its figures. Opened again, the resume reads again. Each read in turn, in both
// languages, on the screen and in its report.
TEST_F(RegisterContainerTest, WhatTheResumeCouldNotReadIsSaidSoAndNoTotalIsMadeOfTheRest)
{
    struct Restore {
        QString language = Language::currentLanguage();
        ~Restore()
        {
            RefusedReads::clear();
            Language::setCurrentLanguage(language);
            dismissAll();
        }
    } restore;
    setRegisterSettings(100.0);
    addClosedOpeningWithTransfer(today(8), today(9));
    // A card sale cancelled: its rows count in no register sum, and 20 is left to refund on the terminal by hand.
    db->exec("INSERT INTO document (code, descr, is_opposite) VALUES ('CAN', 'Cancellation', 1)");
    db->exec("INSERT INTO dt (map, pda, store, doccode, cash_register, map_tran_pos, curdate) "
             "VALUES (7300, 'PDA1', 'S1', 'CAN', 'CR1', ?, ?)",
             {OpeningMap, today(8, 30)});
    addCt(7300, 1, "CARD", -1, -20, OpeningMap);
    db->exec("UPDATE ct SET canceled = 1 WHERE map = 7300");

    const Section cash{1,
                       {{"labelPreviousBalance", 30}, {"labelCashPayments", 180}, {"labelStated", 100},
                        {"labelPaymentsTransfered", -210}, {"labelNewBalance", 100}},
                       true};
    const Section cards{2, {{"Visa", 45.5}, {"labelCardRefundsByHand", 20}, {"labelTotals", 45.5}}, true};
    const Section unreadCash{1, {{"labelResumeUnread", std::nullopt}}, false};
    const struct {
        const char* read;
        const char* fragment;
        QList<Section> shown;
    } cases[] = {
        // Without them no section is known whole, nor which there are.
        {"the payment-way sums", "FROM ct INDEXED BY ct_register", {unreadCash}},
        {"the amount lines", "select type, SUM(amount) as amount from (select case when type = 4", {unreadCash, cards}},
        // The card total does not count them: it stands.
        {"the refunds by hand",
         "SELECT sum(ct.value) AS refunds FROM ct",
         {cash, {2, {{"Visa", 45.5}, {"labelCardRefundsByHandUnread", std::nullopt}, {"labelTotals", 45.5}}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
            SCOPED_TRACE(language.toStdString());
            Language::setCurrentLanguage(language);
            for (const char* key : {"labelResumeUnread", "labelCardRefundsByHandUnread"})
                ASSERT_NE(Language::translate(QString::fromLatin1(key)), QString::fromLatin1(key));

            dismissAll();
            auto* container = showContainer(0);
            RefusedReads::refuse(QString::fromLatin1(c.fragment), -1);
            CashierResumeViewController* resume = showPastClosing(container, loadOpening(), true);
            EXPECT_GE(RefusedReads::refusedCount(), 1) << "the read was reached";
            RefusedReads::clear();
            ASSERT_NE(resume, nullptr);
            EXPECT_EQ(shownTexts(resume), expectedTexts(c.shown));
            EXPECT_EQ(resume->deleteCashRegisterButton(), nullptr) << "unread or not, the opening has sales";

            // The report shows the same: no total for a section that could not be read.
            const QVariantMap report = container->getDictionaryForFilePreview();
            QStringList sectionKeys{QStringLiteral("collectionViewReport")};
            for (const Section& section : c.shown)
                sectionKeys.append(QString::number(section.key));
            sectionKeys.sort();
            EXPECT_EQ(report.keys(), sectionKeys);
            for (const Section& section : c.shown) {
                const QVariantMap part = report.value(QString::number(section.key)).toMap();
                const auto footer = FilePreviewObject::objectsFromValue(part.value(FilePreviewKeys::SectionFooter));
                EXPECT_EQ(footer.size(), section.hasTotal ? 1 : 0) << "section " << section.key;
                const auto rows = FilePreviewObject::objectsFromValue(part.value(FilePreviewKeys::MainCell));
                const qsizetype listed = section.rows.size() - (section.hasTotal ? 1 : 0);
                EXPECT_EQ(rows.size(), listed) << "section " << section.key;
                for (qsizetype i = 0; i < std::min(rows.size(), listed); ++i)
                    EXPECT_EQ(rows[i]->codeid(), section.rows[i].amount) << "section " << section.key << " row " << i;
            }

            // Readable again: opened again, the resume shows every figure.
            dismissAll();
            resume = showPastClosing(showContainer(0), loadOpening(), true);
            ASSERT_NE(resume, nullptr);
            EXPECT_EQ(shownTexts(resume), expectedTexts({cash, cards}));
        }
    }
}

} // namespace resume_unread
