/*
 * Feeds isValidEmail a table of texts and compares each answer with the one stored beside it.
 */
#include "core/TextMethods.h"

#include <gtest/gtest.h>

namespace {

// Only an address that is safe as it stands in a header and an SMTP command passes.
TEST(ValidEmailTest, AcceptsPlainAddressesAndRefusesEverythingElse)
{
    // The null string stands for missing input. The row ending in a bare newline matters because a
    // pattern closed with $ can match just before a final newline. The last row has no forbidden
    // character and is refused for its size: its domain label runs to 250 letters, where DNS
    // allows 63.
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {QStringLiteral("maria@example.gr"), true},
        {QStringLiteral("o'brien+receipts@mail.shop.example"), true},
        {QStringLiteral("first.last@sub-domain.example.com"), true},
        {QString(), false},
        {QStringLiteral("a@b.gr\r\nRCPT TO:<x@y.gr>"), false},
        {QStringLiteral("a@b.gr\n"), false},
        {QStringLiteral("a b@c.gr"), false},
        {QStringLiteral("a@b.gr,c@d.gr"), false},
        {QStringLiteral("<a@b.gr>"), false},
        {QStringLiteral("\"a\"@b.gr"), false},
        {QStringLiteral("a@@b.gr"), false},
        {QStringLiteral("a@b"), false},
        {QStringLiteral("@b.gr"), false},
        {QStringLiteral("a.@b.gr"), false},
        {QStringLiteral("a@-b.gr"), false},
        {QStringLiteral("a@b..gr"), false},
        {QStringLiteral("μαρία@example.gr"), false},
        {QStringLiteral("a@") + QString(250, QLatin1Char('b')) + QStringLiteral(".gr"), false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the text is printed to tell which rows
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(isValidEmail(c.text), c.valid) << c.text.toStdString();
}

} // namespace
