#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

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
