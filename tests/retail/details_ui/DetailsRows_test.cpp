/*
 * Checks what the rows of a document's details screen show and that their texts stay readable. The
 * first tests hand a made-up row straight to a cell. The others store a sale, change its lines by
 * SQL where they need a state the sale does not give, open the screen through showDetails and read
 * the cells of its line table. SQL goes past the records held in memory, so it comes before the
 * screen is opened, and several tests also drop those records in between. Tests that open the
 * screen repeatedly dismiss the visible containers after each round, so that the next starts on a
 * clear window.
 */
#include "DetailsFixture.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "records/AttendanceSalesman.h"
#include "core/Language.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "retail/history/ui/details/TransactionHistoryInfoCells.h"
#include "retail/history/ui/details/TransactionHistoryItemTableViewCell.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "support/FitCheck.h"
#include "support/TestPictures.h"
#include "images/Pictures.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Loads the cell from its xib, then hands over the row, then fills the labels: updateUI comes
// after setModelObject because it has nothing to show before the row is there. The callers own the
// result and hold it in a unique_ptr. The fixed 520 x 60 gives the cell a size although no table
// lays it out.
template <class Cell>
Cell* cellFor(const std::shared_ptr<ModelDataPickerObject>& row)
{
    auto* cell = newFromXib<Cell>();
    cell->setModelObject(QVariant::fromValue(row));
    cell->updateUI();
    cell->resize(520, 60);
    return cell;
}

// The code carries the amount as text and the descr the number that goes beside it, so ("10.00",
// "2") is ten euro from two pieces. A row that is not protected is left as it was created instead
// of being set to 0.
std::shared_ptr<ModelDataPickerObject> detailRow(int codeid, const QString& code, const QString& descr, bool isProtected)
{
    auto row = ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, QStringLiteral("labelTotals"));
    row->setCode(code);
    row->setDescr(descr);
    if (isProtected)
        row->setIsProtected(1);
    return row;
}

} // namespace

// The same two texts are shown differently by codeid: descr "10" becomes "(10%)" on row 26, "2"
// becomes "(2)" on row 25, and "3" stays bare on row 27. The arrow goes with the rows that are not
// protected, the one without an amount included.
TEST_F(DetailsTest, DetailRowsShowTheirAmountBracketAndArrowAsTheRowSays)
{
    struct Case {
        const char* name;
        int codeid;
        QString code;
        QString descr;
        bool isProtected;
        QString value;
        QString bracket;
        bool arrow;
    };
    // The expected amount comes from the same formatter as the application's money texts, so the
    // test does not depend on the currency format in force.
    const QString tenEuro = GlobalFormatters::currencyFormatter().stringFromNumber(10.0);
    const QList<Case> cases{
        {"discount of ten per cent", 26, "10.00", "10", true, tenEuro, "(10%)", false},
        {"two vouchers", 25, "10.00", "2", false, tenEuro, "(2)", true},
        {"totals with their quantity", 27, "10.00", "3", true, tenEuro, "3", false},
        {"no amount", 24, "", "", false, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TransactionHistoryDetailsInfoTableViewCell> cell(
            cellFor<TransactionHistoryDetailsInfoTableViewCell>(detailRow(c.codeid, c.code, c.descr, c.isProtected)));
        EXPECT_EQ(cell->valueLabel()->text(), c.value);
        EXPECT_EQ(cell->qtyLabel()->text(), c.bracket);
        // A row without an arrow gives it no height at all, instead of only hiding the picture.
        EXPECT_EQ(cell->rightArrowHeight(), c.arrow ? 30 : 0);
        // The width counts only where an arrow is due; for a row without one the second half of
        // the condition is already true.
        EXPECT_EQ(cell->rightArrowImageView()->width() > 0 || !c.arrow, true);
    }
}

// A row that carries a list of payments shows them in a small table inside the cell, in place of
// its own description. A single payment gets a height of 60; with three, the last one is 40 high.
TEST_F(DetailsTest, ThePaymentsRowListsEachPaymentAtItsHeight)
{
    for (int payments : {1, 3}) {
        SCOPED_TRACE(payments);
        auto row = ModelDataPickerObject::create();
        ModelDataPickerObjectList entries;
        for (int i = 0; i < payments; ++i) {
            auto entry = ModelDataPickerObject::create();
            entry->setDescr(QStringLiteral("Cash %1").arg(i));
            // The amounts grow by 2.50 with each entry: three payments are 2.50, 5.00 and 7.50.
            // The last one is therefore 2.5 * payments, which the check below uses, and a cell
            // showing another entry's amount would fail.
            entry->setCodeidValue(2.5 * (i + 1));
            entries << entry;
        }
        row->setModelDataPickerObjectsArray(entries);
        std::unique_ptr<TransactionHistoryDetailsInfoTableViewCell> cell(
            cellFor<TransactionHistoryDetailsInfoTableViewCell>(row));
        ASSERT_EQ(cell->paywayMethodsTableView()->numberOfRowsInSection(0), payments);
        auto* last = dynamic_cast<TransactionHistoryPaywayTableViewCell*>(
            cell->paywayMethodsTableView()->cellForRowAtIndexPath({0, payments - 1}));
        // The cast gives null for a cell of another type, so this has to stop the test before the
        // labels are read.
        ASSERT_TRUE(last);
        EXPECT_EQ(last->height(), payments == 1 ? 60 : 40);
        EXPECT_EQ(last->descriptionLabel()->text(), QStringLiteral("Cash %1").arg(payments - 1));
        EXPECT_EQ(last->valueLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(2.5 * payments));
        // The cell is not shown on a screen here, so isVisible would be false for whatever it
        // holds. isVisibleTo asks instead whether the label would appear if the cell did.
        EXPECT_TRUE(cell->descriptionLabel()->isHidden() || !cell->descriptionLabel()->isVisibleTo(cell.get()));
    }
}

// Two lines that differ in everything checked: X has a discount and a salesman and no colour or
// size band, Y has colour and size and neither of the others. Each label is thus seen both filled
// and empty within one document.
TEST_F(DetailsTest, ALineRowShowsWhatItsLineHolds)
{
    db.exec("INSERT INTO iuser (code, descr, salesman) VALUES ('S1', 'Eleni', 1)");
    db.exec("UPDATE item SET item_mode = 1, colorcode = 'RED', colordescr = '', sizecode = 'M', sizedescr = 'Medium' "
            "WHERE code = 'Y'");
    // The payment covers the lines exactly: one X at 6.20 and two Y at 2.26 make 6.20 + 4.52 =
    // 10.72.
    auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}, {QStringLiteral("Y"), 2}},
                             {{QStringLiteral("01"), 10.72}}, QString(), 3001, QDateTime::currentDateTime());
    db.exec("UPDATE pt SET disc_perc = 10, salesman = 'S1' WHERE map = 3001 AND item = 'X'");
    db.exec("UPDATE pt SET canceled = 1 WHERE map = 3001 AND item = 'Y'");
    auto* screen = showDetails(rowFor(*sale));
    // Y was marked as cancelled above and still counts: the details list both lines.
    ASSERT_EQ(screen->itemsArray().size(), 2);
    auto line = [&](int i) {
        return dynamic_cast<TransactionHistoryItemTableViewCell*>(
            screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, i}));
    };
    auto* x = line(0);
    auto* y = line(1);
    ASSERT_TRUE(x && y);
    // The line stores its discount as 10, while the percent formatter takes a fraction, hence
    // 0.10.
    EXPECT_EQ(x->itemDiscountLabel()->text(), GlobalFormatters::percentFormatter().stringFromNumber(0.10));
    EXPECT_TRUE(y->itemDiscountLabel()->text().isEmpty()); // a fresh row without discount shows none
    EXPECT_TRUE(x->isSalesmanButtonShown());
    EXPECT_EQ(x->salesmanLabel()->text(), QStringLiteral("Eleni"));
    EXPECT_FALSE(y->isSalesmanButtonShown()); // no salesman on the line: no button to choose one
    EXPECT_FALSE(x->itemDetailsView()->isVisibleTo(x));
    EXPECT_TRUE(y->itemDetailsView()->isVisibleTo(y));
    EXPECT_EQ(y->itemDetailsView()->height(), 30);
    EXPECT_EQ(y->colorLabel()->text(), QStringLiteral("RED")); // the code stands in for an empty description
    EXPECT_EQ(y->sizeLabel()->text(), QStringLiteral("Medium"));
    // The row height follows the colour and size band: 90 without it, 120 with the 30 that the
    // band takes. If the band's height changes, these two figures have to change together.
    EXPECT_EQ(screen->heightForLine(screen->itemsArray().at(0)), 90);
    EXPECT_EQ(screen->heightForLine(screen->itemsArray().at(1)), 120);
    EXPECT_FALSE(x->itemBatchView()->isVisibleTo(x)); // no batch, no expiry band
}

// A line shows its quantity and unit price, its discount as it was given and what the line comes to: three
// breads of 2,26 € are 6,78 €, not 2,26 €. Every amount in money, as the sale screen shows it.
TEST_F(DetailsTest, ALineRowShowsQuantityPriceDiscountAndValue)
{
    // The sale is built by hand here because the lines need discounts. The steps depend on each
    // other: the document is created first, then it gets its map, its lines and its payment, and
    // only then is it finalized.
    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    Error error;
    ASSERT_TRUE(sale->createTransactionWithDocCode(QStringLiteral("ALP"), &error));
    sale->dt()->setMap(3050);
    const auto oil = Item::fetchItemWithCode(QStringLiteral("X"));
    const auto bread = Item::fetchItemWithCode(QStringLiteral("Y"));
    // The optional arguments after the quantity carry the discount: the fourth is a percentage
    // (10.0), the fifth an amount (1.50). The one before them stays empty for both kinds.
    ASSERT_TRUE(sale->addPtModels({sale->newPtModelForItem(bread, 3), sale->newPtModelForItem(oil, 2, std::nullopt, 10.0),
                                   sale->newPtModelForItem(oil, 1, std::nullopt, std::nullopt, 1.50)},
                                  &error))
        << error.errorMessage().toStdString();
    auto row = Ct::initWithDefaultValues();
    row->setLine(1);
    row->setPayway(QStringLiteral("01"));
    row->setPayway_doctype(QStringLiteral("SC"));
    row->setSign(1);
    // The sum of the three line values after discount: 6.78 + 11.16 + 4.70 = 22.64. Whoever
    // changes a line above has to change this payment as well.
    row->setValue(22.64);
    ASSERT_TRUE(sale->applyCtModelsWithError({row}, &error));
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.errorMessage().toStdString();

    auto* screen = showDetails(rowFor(*sale));
    ASSERT_EQ(screen->itemsArray().size(), 3);
    struct Case {
        const char* what;
        QString qty, price, discount, value;
    };
    // Prices and values are written out as literal text, comma and euro sign included, so a wrong
    // money format shows here instead of appearing on both sides of the comparison. The price
    // stays the undiscounted one: 2 x 6,20 is 12,40, less 10% gives 11,16.
    const Case cases[] = {
        {"3 x 2,26", "3", "2,26 €", "", "6,78 €"},
        {"2 x 6,20 less 10%", "2", "6,20 €", GlobalFormatters::percentFormatter().stringFromNumber(0.10), "11,16 €"},
        {"6,20 less 1,50", "1", "6,20 €", "-1,50 €", "4,70 €"},
    };
    // The rows come in the order in which the lines were added, which is what ties cases[i] to row
    // i.
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
            screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->itemQuantityLabel()->text(), c.qty);
        EXPECT_EQ(cell->itemPriceLabel()->text(), c.price);
        EXPECT_EQ(cell->itemDiscountLabel()->text(), c.discount);
        EXPECT_EQ(cell->itemValueLabel()->text(), c.value);
    }
}

// Choosing the salesman who is already on the line works as a switch: it takes him off. The choice
// is handed to the cell as the picker would do it, and the stored line is read back to show that
// it was saved without a further step.
TEST_F(DetailsTest, PickingTheLinesSalesmanAgainClearsItAndTheDetailsSaveIt)
{
    db.exec("INSERT INTO iuser (code, descr, salesman) VALUES ('S1', 'Eleni', 1), ('S2', 'Nikos', 1)");
    // The picker's entries carry attendance records, so a salesman needs one besides his user row.
    // Both start a minute ago on this till, which puts them in the past by the time the picker
    // asks.
    db.exec("INSERT INTO attendance_salesman (map, pda, iuser, store, start) VALUES (1, 'PDA01', 'S1', '001', ?), "
            "(2, 'PDA01', 'S2', '001', ?)",
            {DateTimeMethods::getDateTimeStringFromDate(QDateTime::currentDateTime().addSecs(-60)),
             DateTimeMethods::getDateTimeStringFromDate(QDateTime::currentDateTime().addSecs(-60))});
    auto sale = cashSale(3101);
    db.exec("UPDATE pt SET salesman = 'S1' WHERE map = 3101");
    auto* screen = showDetails(rowFor(*sale));
    auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
        screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    ModelDataPickerTableViewController* picker = cell->presentModelDataPickerVCForSalesPersonSelection();
    ASSERT_TRUE(picker);
    const auto entries = picker->modelDataPicker()->modelResultsArray();
    ASSERT_GE(entries.size(), 2);
    std::shared_ptr<ModelDataPickerObject> eleni;
    // The record is tested before it is read, since an entry may come without an attendance
    // record.
    for (const auto& entry : entries)
        if (entry->objectRecord<AttendanceSalesman>() && entry->objectRecord<AttendanceSalesman>()->iuser() == "S1")
            eleni = entry;
    ASSERT_TRUE(eleni);
    // Eleni has to be the selected entry beforehand; otherwise the next step would be a first
    // choice and not a repeated one.
    EXPECT_TRUE(picker->modelDataPicker()->isObjectSelected(eleni));
    cell->didModelDataPickerDoneButtonTappedWithSelectedItem(picker, eleni);
    // The column goes back to NULL, not to an empty text, so a query for lines without a salesman
    // finds this one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = 3101 AND salesman IS NULL"), 1);
    EXPECT_TRUE(cell->salesmanLabel()->text().isEmpty());
}

// A line of the history details shows its item's picture and its salesman's photo, where there are ones;
// the fixed images stand in for the others.
TEST_F(DetailsTest, ALineRowShowsTheItemsPictureAndTheSalesmansPhoto)
{
    db.exec("INSERT INTO iuser (code, descr, salesman) VALUES ('S1', 'Eleni', 1), ('S2', 'Nikos', 1)");
    // The item's picture is green and the salesman's photo magenta, so a picture that landed in
    // the wrong view would be told by its colour. Y and S2 get none and must show the fixed
    // images.
    TestPictures::giveItemPicture(QStringLiteral("X"), QColor(0, 150, 0));
    ASSERT_TRUE(TestPictures::giveUserPhoto(QStringLiteral("S1"), QColor(170, 0, 120)));
    auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}, {QStringLiteral("Y"), 2}},
                             {{QStringLiteral("01"), 10.72}}, QString(), 3011, QDateTime::currentDateTime());
    db.exec("UPDATE pt SET salesman = 'S1' WHERE map = 3011 AND item = 'X'");
    db.exec("UPDATE pt SET salesman = 'S2' WHERE map = 3011 AND item = 'Y'");
    auto* screen = showDetails(rowFor(*sale));
    auto line = [&](int i) {
        return dynamic_cast<TransactionHistoryItemTableViewCell*>(
            screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, i}));
    };
    auto* x = line(0);
    auto* y = line(1);
    ASSERT_TRUE(x && y);
    // An empty image name means that no fixed image is set; the colour at the centre then shows
    // that it is this item's picture.
    EXPECT_TRUE(x->itemImageView()->imageName().isEmpty());
    EXPECT_EQ(TestPictures::centreColour(x->itemImageView()), QColor(0, 150, 0));
    EXPECT_EQ(y->itemImageView()->imageName(), QStringLiteral("offerIcon"));
    // The photo lies on the button that chooses the salesman, which is found by its object name.
    auto* photo = x->findChild<XLNButton*>(QStringLiteral("salesmanButton"));
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->imageName().isEmpty()) << "the photo, not the fixed picture";
    EXPECT_EQ(TestPictures::centreColour(photo), QColor(170, 0, 120));
    EXPECT_EQ(y->findChild<XLNButton*>(QStringLiteral("salesmanButton"))->imageName(), QStringLiteral("user"));
    Pictures::forgetPictures(); // the next test starts without these pictures
}

namespace {

// A long Greek description wraps between whole words and takes the room the amounts do not need; a word
// longer than the whole line ends in an ellipsis instead of being cut through a letter.
TEST_F(DetailsTest, ALongLineDescriptionWrapsAtWordsAndIsNeverCutThroughALetter)
{
    struct Case {
        const char* name;
        QString descr;
        bool shortened;
    };
    // The last field says whether the text has to end in an ellipsis. The first breaks into two
    // lines at a blank, the second has no blank to break at, and the third has good places to
    // break but too many words for two lines.
    const QList<Case> cases = {
        {"words", QStringLiteral("Οδηγός πόλης - Εικονογραφημένος"), false},
        {"one over-long word", QStringLiteral("Αντιπυρικήπροστασίακαιασφάλειαεγκαταστάσεωνεμπορικούκαταστήματος").repeated(2),
         true},
        {"more than two lines",
         QStringLiteral("Ελαιόλαδο εξαιρετικά παρθένο από την Καλαμάτα σε γυάλινη φιάλη του ενός λίτρου με "
                        "καπάκι ασφαλείας και ετικέτα προέλευσης ")
             .repeated(4)
             .trimmed(),
         true},
    };
    const QSize sizes[] = {QSize(1024, 768), QSize(1920, 1080)};
    for (const QSize& size : sizes) {
        // The window takes its size before the screen is opened, so the cell is laid out for that
        // width from the start.
        window->resize(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()));
            db.exec("UPDATE item SET descr = ? WHERE code = 'X'", {c.descr});
            // Each round needs a document number of its own: the case's place in the list is added
            // to 3200, and 10 more on the wide window, giving 3200 to 3202 and then 3210 to 3212.
            auto sale = cashSale(3200 + (&c - cases.data()) + (size.width() > 1024 ? 10 : 0));
            // The description was changed by SQL, so an item record kept from an earlier round
            // would still show the old text.
            PersistentRecord::uncacheAllModels();
            auto* screen = showDetails(rowFor(*sale));
            ASSERT_FALSE(screen->itemsArray().isEmpty());
            auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
                screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, 0}));
            ASSERT_TRUE(cell);
            // Pending layout events have to run first, or the widths measured below would not be
            // the final ones.
            GuiTestApplication::processEvents();
            XLNLabel* descr = cell->itemDescriptionLabel();
            const QFontMetrics fm(descr->font());
            // The label holds its line breaks as newlines in the text itself, so the lines can be
            // measured one by one.
            const QStringList lines = descr->text().split(QLatin1Char('\n'));
            EXPECT_LE(lines.size(), 2);
            const QStringList words = c.descr.split(QLatin1Char(' '));
            for (const QString& line : lines) {
                EXPECT_LE(fm.horizontalAdvance(line), descr->contentsRect().width()) << line.toStdString();
                for (QString word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    // Each shown word is whole, or the start of a word followed by the ellipsis.
                    const bool elided = word.endsWith(QChar(0x2026));
                    word.remove(QChar(0x2026));
                    const bool whole = words.contains(word);
                    // A shortened word must be a true beginning of a word in the description:
                    // "Ελαι…" passes for "Ελαιόλαδο", while "λαιό…" does not. An ellipsis standing
                    // alone leaves an empty word, with which any word starts, so it passes too.
                    const bool start = elided && std::any_of(words.begin(), words.end(), [&](const QString& w) {
                                           return w.startsWith(word) && w != word;
                                       });
                    EXPECT_TRUE(whole || start) << "a word cut through: " << word.toStdString();
                }
            }
            EXPECT_EQ(descr->text().contains(QChar(0x2026)), c.shortened)
                << descr->text().toStdString() << " in " << descr->width();
            EXPECT_EQ(descr->toolTip().isEmpty(), !c.shortened) << "a shortened description shows whole on hover";
            // The amounts take what their texts need: the description has more room than quantity and value.
            EXPECT_GT(descr->width(), cell->itemValueLabel()->width() + cell->itemQuantityLabel()->width());
            // The value must never be the one that gives way: its label is at least as wide as its
            // text in its own font.
            EXPECT_GE(cell->itemValueLabel()->contentsRect().width(),
                      QFontMetrics(cell->itemValueLabel()->font()).horizontalAdvance(cell->itemValueLabel()->text()));
            const QStringList problems = FitCheck::unreadableTexts(cell);
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            // Without this the next round's details would be presented over these.
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        }
    }
}

// A line's salesman reads as on the sale screen: the name breaks onto a second line at a word and takes the
// room the row leaves ("Nikos Ge…" was cut with room beside it); only a name too long for two lines of a
// narrow sheet's row gives way, at the end of its second line.
TEST_F(DetailsTest, ALinesSalesmanBreaksOntoASecondLineBeforeItIsCut)
{
    db.exec("INSERT INTO iuser (code, descr, salesman) VALUES ('S1', 'Nikos Georgiou', 1), "
            "('M1', 'Διευθυντής καταστήματος', 1), ('M2', 'Αναπληρωτής διευθυντής καταστήματος Περιφέρειας', 1)");
    // Only the last name is expected to be cut, and only on the narrow window; the shorter ones
    // must stand whole at both sizes.
    const struct {
        const char* salesman;
        QString name;
        QSize size;
        bool whole;
    } cases[] = {
        {"S1", QStringLiteral("Nikos Georgiou"), QSize(1024, 768), true},
        {"S1", QStringLiteral("Nikos Georgiou"), QSize(1920, 1080), true},
        {"M1", QStringLiteral("Διευθυντής καταστήματος"), QSize(1024, 768), true},
        {"M1", QStringLiteral("Διευθυντής καταστήματος"), QSize(1920, 1080), true},
        {"M2", QStringLiteral("Αναπληρωτής διευθυντής καταστήματος Περιφέρειας"), QSize(1024, 768), false},
    };
    qint64 map = 3300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " at " + std::to_string(c.size.width()));
        window->resize(c.size);
        auto sale = cashSale(++map);
        // The map was raised when the sale was made, so it still names that sale here.
        db.exec("UPDATE pt SET salesman = ? WHERE map = ?", {QString::fromLatin1(c.salesman), map});
        PersistentRecord::uncacheAllModels();
        auto* screen = showDetails(rowFor(*sale));
        ASSERT_FALSE(screen->itemsArray().isEmpty());
        auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
            screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell);
        GuiTestApplication::processEvents();
        XLNLabel* label = cell->salesmanLabel();
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        // Even the short name stands on two lines, on the wide window too.
        ASSERT_EQ(lines.size(), 2) << label->text().toStdString();
        EXPECT_EQ(lines.first(), c.name.section(u' ', 0, 0)) << "the first word whole on the first line";
        // Joining the lines with one blank must give the name back, which proves that the break
        // took the place of a blank and that no letter was lost.
        if (c.whole)
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.name) << "in " << label->width() << " px of " << cell->width();
        else
            EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
        // The full name is there on hover for whole names too, unlike the description, whose
        // tooltip stays empty unless it was shortened.
        EXPECT_EQ(label->toolTip(), c.name);
        const QStringList problems = FitCheck::unreadableTexts(cell);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

// The details of a document whose line names a salesman by a long name stand whole in both languages and
// sizes: the name beside the line, its quantity and value, the bar.
TEST_F(DetailsTest, DetailsWithALongSalesmanStandWhole)
{
    db.exec("INSERT INTO iuser (code, descr, salesman) VALUES ('S1', 'Nikos Georgiou', 1)");
    auto sale = cashSale(3401);
    db.exec("UPDATE pt SET salesman = 'S1' WHERE map = ?", {qint64(3401)});
    PersistentRecord::uncacheAllModels();
    // The first callback opens the details and returns the view to be checked, the second clears
    // the window again. The screen is built anew on each call, so its texts and layout come from
    // the language and size of that moment.
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), QStringLiteral("details-long-salesman"),
        [&]() -> QWidget* {
            auto* screen = showDetails(rowFor(*sale));
            GuiTestApplication::processEvents();
            return screen->view();
        },
        [&] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// Five actions (cancel, e-mail, print, change cards, vouchers) share the bar's width at every size and in
// both languages: none runs past the right edge to be found only by a sideways drag.
TEST_F(DetailsTest, FiveActionsShareTheBarsWidth)
{
    auto sale = cashSale(1901);
    // The bar is filled by hand with all five actions, so the check does not depend on which of
    // them this document would offer.
    ModelDataPickerObjectList five;
    for (const auto& [codeid, key] :
         QList<std::pair<int, QString>>{{TransactionHistoryDetailsViewController::CancelAction, QStringLiteral("buttonCancelDocument")},
                                        {TransactionHistoryDetailsViewController::EmailAction, QStringLiteral("labelEmail")},
                                        {TransactionHistoryDetailsViewController::PrintAction, QStringLiteral("buttonPrint")},
                                        {TransactionHistoryDetailsViewController::ChangeCardsAction, QStringLiteral("labelChangeCards")},
                                        {TransactionHistoryDetailsViewController::VouchersAction, QStringLiteral("labelVouchers")}})
        five << ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, key);
    // Declared outside the callbacks because the check is handed only the shown widget, while it
    // also needs the bar of the screen that the first callback opened.
    TransactionHistoryDetailsViewController* screen = nullptr;
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("details_five_actions"),
        [&]() -> QWidget* {
            screen = showDetails(rowFor(*sale));
            DataPickerCollectionViewController* bar = screen->menuDataPickerCollectionView();
            bar->applyDataPickerArray(five);
            GuiTestApplication::processEvents();
            return screen->view();
        },
        [&] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        },
        [&](QWidget* shown) {
            QStringList out = FitCheck::unreadableTexts(shown);
            DataPickerCollectionViewController* bar = screen->menuDataPickerCollectionView();
            QWidget* viewport = bar->scrollArea()->viewport();
            // A missing action has to be reported on its own: the loop below looks only at the
            // tiles that exist and would find nothing wrong.
            if (bar->numberOfItems() != 5)
                out << QStringLiteral("%1 actions shown").arg(bar->numberOfItems());
            for (int i = 0; i < bar->numberOfItems(); ++i) {
                QWidget* tile = bar->cellForItemAtIndex(i);
                // The tile's place is taken relative to the viewport, so a tile that can be
                // reached only by scrolling falls outside its rectangle. In a viewport 1000 wide,
                // a tile 200 wide fits at 800 (right edge 999) and is reported at 801.
                const QRect inViewport(tile->mapTo(viewport, QPoint(0, 0)), tile->size());
                if (!viewport->rect().contains(inViewport))
                    out << QStringLiteral("action %1 at %2..%3 of %4").arg(i).arg(inViewport.left()).arg(inViewport.right())
                               .arg(viewport->width());
            }
            return out;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}
