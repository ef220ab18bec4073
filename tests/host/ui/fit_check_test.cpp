#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationBar.h"
#include "ui/XLNViewController.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each case's widget (named after it) is in the checker's report exactly when the case says it is flagged.
template <typename Cases>
void expectFlaggedExactly(const QString& report, const Cases& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(report.contains(QStringLiteral("'%1'").arg(QLatin1String(c.name))), c.flagged)
            << c.name << "\n" << report.toStdString();
}

} // namespace

// The checker itself: what it must flag and what it must pass.
TEST(FitCheck, flagsCutTextsAndPassesFittingOrDeliberatelyElidedOnes)
{
    GuiTestApplication::ensure();
    QWidget root;
    root.resize(300, 200);
    auto* fits = new QLabel(QStringLiteral("12,40 €"), &root);
    fits->setGeometry(0, 0, 200, 30);
    auto* cut = new QLabel(QStringLiteral("12.345.678,90 € and a long caption"), &root);
    cut->setObjectName(QStringLiteral("cut"));
    cut->setGeometry(0, 40, 40, 30);
    auto* wraps = new QLabel(QStringLiteral("a caption that wraps onto several lines"), &root);
    wraps->setWordWrap(true);
    wraps->setGeometry(0, 80, 120, 80);
    auto* elided = new QLabel(QStringLiteral("Κατάστη…"), &root);
    elided->setObjectName(QStringLiteral("elided"));
    elided->setGeometry(0, 170, 100, 25);
    auto* button = new QPushButton(QStringLiteral("Κλείσιμο ταμείου"), &root);
    button->setObjectName(QStringLiteral("button"));
    button->setGeometry(200, 0, 30, 30);
    auto* outside = new QLabel(QStringLiteral("x"), &root);
    outside->setObjectName(QStringLiteral("outside"));
    outside->setGeometry(290, 190, 40, 30);
    root.show();
    GuiTestApplication::processEvents();

    QStringList problems = FitCheck::clippedTexts(&root);
    const QString all = problems.join(QLatin1Char('\n'));
    EXPECT_EQ(problems.size(), 4) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("'cut'")));
    EXPECT_TRUE(all.contains(QStringLiteral("'elided'")));
    EXPECT_TRUE(all.contains(QStringLiteral("'button'")));
    EXPECT_TRUE(all.contains(QStringLiteral("'outside'")));

    elided->setProperty("elidesOnPurpose", true);
    cut->setGeometry(0, 40, 290, 30);
    button->setGeometry(100, 0, 190, 40);
    outside->setGeometry(250, 160, 40, 30);
    problems = FitCheck::clippedTexts(&root);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// Text under the smallest caption size is flagged, in the size a kit label actually draws: a label that
// shrinks a long amount into a narrow box below that size is as unreadable as one set small.
TEST(FitCheck, flagsTextDrawnUnderTheCaptionSize)
{
    GuiTestApplication::ensure();
    QWidget root;
    root.resize(400, 200);
    QFont caption = root.font();
    caption.setPointSizeF(FitCheck::kSmallestTextSize);
    root.setFont(caption);
    const QString text = QStringLiteral("1.234,56 €");
    struct Case {
        const char* name;
        qreal size;
        int width;
        bool shrinks;
        bool flagged;
    };
    const Case cases[] = {
        {"caption", FitCheck::kSmallestTextSize, 390, false, false},
        {"small", FitCheck::kSmallestTextSize - 2, 390, false, true},
        {"amountFits", 28, 390, true, false},
        // Four fifths of the text's width at the caption size: it fits only smaller than that.
        {"amountShrunkTooFar", 28, QFontMetrics(caption).horizontalAdvance(text) * 4 / 5, true, true},
    };
    int y = 0;
    for (const Case& c : cases) {
        auto* label = new XLNLabel(&root);
        label->setObjectName(QString::fromLatin1(c.name));
        label->setText(text);
        QFont f = caption;
        f.setPointSizeF(c.size);
        label->setFont(f);
        label->setAdjustsFontSizeToFitWidth(c.shrinks);
        label->setMinimumScaleFactor(0.3);
        label->setGeometry(0, y, c.width, 46);
        y += 48;
    }
    root.show();
    GuiTestApplication::processEvents();
    const QString all = FitCheck::smallTexts(&root).join(QLatin1Char('\n'));
    expectFlaggedExactly(all, cases);
}

// Text too faint for what lies behind it is flagged, whatever paints the fill (a style sheet, a parent's
// own painting); large bold text needs less; a faded (unavailable) widget and a disabled one are passed.
TEST(FitCheck, flagsTextTooFaintForItsFill)
{
    GuiTestApplication::ensure();
    QWidget root;
    root.resize(420, 360);
    root.setStyleSheet(QStringLiteral("QWidget { background: #ffffff; }"));
    const struct Case {
        const char* name;
        const char* fill;
        const char* ink;
        int size;
        bool bold;
        bool flagged;
    } cases[] = {
        {"darkOnBlue", "#2F6F8F", "#1F2A33", 17, true, true},
        {"whiteOnBlue", "#2F6F8F", "#FFFFFF", 17, true, false},
        {"greyOnWhite", "#FFFFFF", "#AAAAAA", 14, false, true},
        {"darkOnWhite", "#FFFFFF", "#1F2A33", 14, false, false},
        // 3.6:1: enough for large bold text, not for body text.
        {"whiteOnAmberLarge", "#B7791F", "#FFFFFF", 18, true, false},
        {"whiteOnAmberBody", "#B7791F", "#FFFFFF", 14, false, true},
    };
    int y = 0;
    for (const Case& c : cases) {
        auto* label = new QLabel(QStringLiteral("Τιμολόγιο"), &root);
        label->setObjectName(QString::fromLatin1(c.name));
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; }")
                                 .arg(QLatin1String(c.fill), QLatin1String(c.ink)));
        QFont f = label->font();
        f.setPointSize(c.size);
        f.setBold(c.bold);
        label->setFont(f);
        label->setGeometry(0, y, 300, 40);
        y += 44;
    }
    auto* disabled = new QLabel(QStringLiteral("Ανάκτηση"), &root);
    disabled->setObjectName(QStringLiteral("disabled"));
    disabled->setStyleSheet(QStringLiteral("QLabel { background: #2F6F8F; color: #1F2A33; }"));
    disabled->setGeometry(0, y, 300, 40);
    disabled->setEnabled(false);
    root.show();
    GuiTestApplication::processEvents();
    const QString all = FitCheck::lowContrastTexts(&root).join(QLatin1Char('\n'));
    expectFlaggedExactly(all, cases);
    EXPECT_FALSE(all.contains(QStringLiteral("'disabled'")));
}

// An amount shown without its currency sign is flagged, in either locale's format, and so is a sentence
// ending in one; quantities, rates, dates, times and codes are passed.
TEST(FitCheck, flagsAmountsShownWithoutTheCurrencySign)
{
    GuiTestApplication::ensure();
    QWidget root;
    root.resize(420, 900);
    const struct Case {
        const char* name;
        const char* text;
        bool flagged;
    } cases[] = {
        {"greekAmount", "24,80", true},
        {"englishAmount", "1,234.56", true},
        {"greekThousands", "1.234,56", true},
        {"bigWithoutSeparators", "12345,67", true},
        {"negative", "-1,50", true},
        {"inASentence", "Type an amount above 0,00.", true},
        {"greekWithSign", "24,80 €", false},
        {"englishWithSign", "-€1.50", false},
        {"quantityTimesPrice", "4 × 6,20 €", false},
        {"wholeQuantity", "4", false},
        {"threeDecimalQuantity", "2,500", false},
        {"rate", "24,00 %", false},
        {"date", "15.03.2024", false},
        {"time", "10:05", false},
        {"code", "ALP 12/2024", false},
    };
    int y = 0;
    for (const Case& c : cases) {
        auto* label = new QLabel(QString::fromUtf8(c.text), &root);
        label->setObjectName(QString::fromLatin1(c.name));
        label->setGeometry(0, y, 400, 40);
        y += 44;
    }
    auto* button = new QPushButton(QStringLiteral("Pay 12,40"), &root);
    button->setObjectName(QStringLiteral("button"));
    button->setGeometry(0, y, 400, 48);
    root.show();
    GuiTestApplication::processEvents();
    const QString all = FitCheck::amountsWithoutCurrency(&root).join(QLatin1Char('\n'));
    expectFlaggedExactly(all, cases);
    EXPECT_TRUE(all.contains(QStringLiteral("'button'")));
}

// A name printed over its caption, or a message over a field, is caught; texts side by side, stacked, or a
// button's own label inside it are not.
TEST(FitCheck, flagsTextsDrawnOverEachOther)
{
    GuiTestApplication::ensure();
    QWidget root;
    root.resize(400, 300);
    auto* caption = new QLabel(QStringLiteral("Salesman"), &root);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setGeometry(10, 10, 200, 30);
    auto* name = new QLabel(QStringLiteral("Nikos Georgiou"), &root);
    name->setObjectName(QStringLiteral("name"));
    name->setGeometry(20, 15, 200, 30); // over the caption
    auto* below = new QLabel(QStringLiteral("Cashier"), &root);
    below->setObjectName(QStringLiteral("below"));
    below->setGeometry(10, 50, 200, 30);
    auto* right = new QLabel(QStringLiteral("12,40 €"), &root);
    right->setObjectName(QStringLiteral("right"));
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->setGeometry(10, 50, 380, 30); // the same row, its text at the far end: not over "Cashier"
    auto* button = new QPushButton(&root);
    button->setObjectName(QStringLiteral("button"));
    button->setGeometry(10, 100, 200, 60);
    auto* inside = new QLabel(QStringLiteral("Payment"), button);
    inside->setObjectName(QStringLiteral("inside"));
    inside->setGeometry(8, 8, 150, 30);
    root.show();
    GuiTestApplication::processEvents();

    const QStringList problems = FitCheck::overlappingTexts(&root);
    EXPECT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
    const QString all = problems.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("'caption'")) && all.contains(QStringLiteral("'name'"))) << all.toStdString();
}

// A sheet (an alert) drawn over a page covers the page's texts: they are no pair. Two texts on the sheet
// itself drawn over each other still are.
TEST(FitCheck, aSheetOverTextsCoversThemButItsOwnTextsStillCount)
{
    GuiTestApplication::ensure();
    QWidget window;
    window.resize(1024, 768);
    auto* page = new QLabel(QStringLiteral("Quantity"), &window);
    page->setObjectName(QStringLiteral("page"));
    page->setGeometry(0, 0, 1024, 768);
    page->setAlignment(Qt::AlignCenter);
    window.show();
    auto* screen = newFromXib<XLNViewController>();
    auto* title = new QLabel(QStringLiteral("Not available now"), screen->view());
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    TopContainerViewController* sheet = TopContainerViewController::presentVCWithSizeFromVC(screen, 1, &window);
    GuiTestApplication::processEvents();
    title->setGeometry(screen->view()->rect());
    GuiTestApplication::processEvents();
    EXPECT_TRUE(FitCheck::overlappingTexts(&window).isEmpty()) << FitCheck::overlappingTexts(&window).join('\n').toStdString();

    auto* over = new QLabel(QStringLiteral("No signature yet"), screen->view());
    over->setObjectName(QStringLiteral("over"));
    over->setAlignment(Qt::AlignCenter);
    over->setGeometry(screen->view()->rect());
    over->show();
    GuiTestApplication::processEvents();
    const QString all = FitCheck::overlappingTexts(&window).join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("'title'")) && all.contains(QStringLiteral("'over'"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("'page'"))) << all.toStdString();
    sheet->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
}

// A pad or sheet whose bottom runs past the window is caught, wherever it hangs in the tree; one inside, or
// a row a scroll area brings into view, is not.
TEST(FitCheck, flagsSheetsAndPadsReachingPastTheWindow)
{
    GuiTestApplication::ensure();
    QWidget window;
    window.resize(1024, 768);
    auto* sheet = new QWidget(&window);
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setGeometry(200, 100, 600, 500);
    auto* pad = new QWidget(sheet);
    pad->setObjectName(QStringLiteral("pad"));
    pad->setGeometry(0, 300, 600, 400); // 100 + 300 + 400 = 800 > 768
    auto* fits = new QWidget(&window);
    fits->setObjectName(QStringLiteral("fits"));
    fits->setGeometry(0, 0, 1024, 768);
    window.show();
    GuiTestApplication::processEvents();

    const QString report = FitCheck::outsideWindow(sheet).join(QLatin1Char('\n'));
    EXPECT_TRUE(report.contains(QStringLiteral("'pad'"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("'sheet'"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("'fits'"))) << report.toStdString();

    pad->setGeometry(0, 100, 600, 400);
    EXPECT_TRUE(FitCheck::outsideWindow(sheet).isEmpty()) << FitCheck::outsideWindow(sheet).join(QLatin1Char('\n')).toStdString();
}

// A walk asked about what is not on screen fails rather than check what lies under it: no widget, one that is
// hidden, one gone before the check, one showing no text at all. What is shown is checked as asked.
TEST(FitCheck, aWalkFailsWhenWhatItWasToCheckIsNotShown)
{
    GuiTestApplication::ensure();
    QWidget window;
    auto* page = new QLabel(QStringLiteral("A page that reads whole"), &window);
    page->setGeometry(0, 0, 400, 40);
    auto* hidden = new QLabel(QStringLiteral("A sheet closed"), &window);
    hidden->hide();
    auto* blank = new QWidget(&window);
    blank->setGeometry(0, 50, 100, 100);
    const struct {
        const char* name;
        std::function<QWidget*()> show;
        bool fails;
    } cases[] = {
        {"nothing", [] { return static_cast<QWidget*>(nullptr); }, true},
        {"a hidden sheet", [&] { return static_cast<QWidget*>(hidden); }, true},
        {"a sheet closed before the check",
         [&] {
             auto* gone = new QLabel(QStringLiteral("Going"), &window);
             gone->show();
             gone->deleteLater();
             return static_cast<QWidget*>(gone);
         },
         true},
        {"a box without text", [&] { return blank; }, true},
        {"the page", [&] { return static_cast<QWidget*>(page); }, false},
        {"the window", [&] { return &window; }, false},
    };
    for (const auto& c : cases) {
        const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(&window, QStringLiteral("walk"), c.show);
        // Each language and size says so.
        EXPECT_EQ(problems.size(), c.fails ? 4 : 0) << c.name << "\n" << problems.join(QLatin1Char('\n')).toStdString();
    }
    // A single check asked about a sheet looked for and not found says so too.
    EXPECT_FALSE(FitCheck::notWholeOnScreen(nullptr).isEmpty());
    EXPECT_FALSE(FitCheck::clippedTexts(nullptr).isEmpty());
}

// A screen's title too long for its bar shrinks no further than a caption may, then ends in an ellipsis: it is
// drawn in a size the checker measures.
TEST(FitCheck, aLongScreenTitleIsMeasuredAndNeverDrawnUnderTheCaptionSize)
{
    GuiTestApplication::ensure();
    QWidget window;
    window.resize(1024, 768);
    window.show();
    auto* vc = newFromXib<XLNViewController>();
    vc->applyNavigationTitle(QStringLiteral("labelTitleSearchCustomer"));
    vc->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                     QStringLiteral("buttonCustomerAdd"));
    vc->addNavigationItemType(XLNNavigationItem::Close);
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Small, &window);
    GuiTestApplication::processEvents();
    for (const QString& title : {QStringLiteral("Αναζήτηση πελάτη"), QStringLiteral("Αναζήτηση πελάτη με όνομα, κινητό ή ΑΦΜ")}) {
        SCOPED_TRACE(title.toStdString());
        vc->xlnNavigationItem()->applyNavigationTitleText(title);
        GuiTestApplication::processEvents();
        XLNLabel* label = vc->navigationBar()->titleLabel();
        EXPECT_EQ(label->text(), title);
        EXPECT_GE(QFontInfo(label->fittedFont()).pointSizeF() + 0.01, FitCheck::kSmallestTextSize);
        const QStringList problems = FitCheck::unreadableTexts(container);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    container->dismissWithReturnedObject({});
}
