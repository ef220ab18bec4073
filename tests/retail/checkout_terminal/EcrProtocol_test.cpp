/*
 * Checks, without a socket, the text exchanged with a card terminal in both directions. A sale
 * becomes a slash-separated request that is framed for sending; reply bytes, framed or bare,
 * become an EcrReply with a kind, an optional error and, for an approval, card fields. Those
 * fields are then written back into a sale, closing the circle from request to receipt. The
 * helpers supply the two ends: a sale whose values are known and a frame built independently of
 * the code under test. Error codes are matched as text, so leading zeros matter, and each error
 * must have a message in Greek and English.
 */
#include "core/Language.h"
#include "retail/checkout/terminal/EcrProtocol.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Prefixes a zero byte and a one-byte length. The length is narrowed to a char, so messages must
// stay below 256 bytes; the count-and-character constructor is used because a "\0" literal would
// be read as an empty string.
QByteArray framed(const QByteArray& message)
{
    return QByteArray(1, '\0') + QByteArray(1, static_cast<char>(message.size())) + message;
}

// The values reappear in the expected request: 12.34 with curExp 0 gives F1234:978:0, and the date
// gives D20261213174717. The card fields, finalAmount and confirmationDate stay unset, so a test
// can see what a reply filled in.
TcpSocketConnectionObject exampleSale()
{
    TcpSocketConnectionObject sale;
    sale.sessionNumber = 123456;
    sale.amount = 12.34;
    sale.curCode = 978;
    sale.curExp = 0;
    sale.paymentDate = QDateTime(QDate(2026, 12, 13), QTime(17, 47, 17));
    sale.ecrNumber = 1;
    sale.operatorNumber = 1;
    sale.receiptNumber = 42;
    return sale;
}

} // namespace

TEST(EcrRequest, SaleRequestIsFramedWithItsLength)
{
    const QString message = EcrProtocol::getInitialTcpConnectionMessageForTcpSocketConnectionObject(exampleSale());
    EXPECT_EQ(message, QStringLiteral("ECR0101A/S123456/F1234:978:0/D20261213174717/R1/H1/T42/"));
    const QByteArray frame = EcrProtocol::getMessageToSendForTCPConnectionFromString(message);
    // The message has 55 characters and the frame adds two bytes, the zero and the length.
    ASSERT_EQ(frame.size(), 57);
    EXPECT_EQ(frame.at(0), '\0');
    EXPECT_EQ(frame.at(1), char(55));
    EXPECT_EQ(frame.mid(2), message.toLatin1());

    // The link test uses the same framing: 13 characters plus two make 15 bytes.
    const QByteArray echo = EcrProtocol::getMessageToSendForTCPConnectionFromString(EcrProtocol::echoMessage());
    EXPECT_EQ(echo, framed("ECR0101X/echo"));
    EXPECT_EQ(echo.size(), 15);
}

TEST(EcrRequest, AmountsAreWholeCentsAndAbsentFieldsEmpty)
{
    // 0.29 * 100 is slightly below 29 in double precision, so cutting off the decimals would send
    // 28 cents; the conversion has to round.
    const struct { double amount; const char* text; } amounts[] = {
        {12.34, "1234"}, {8.02, "802"}, {10.23, "1023"}, {150000.00, "15000000"}, {0.29, "29"}, {1.0, "100"},
    };
    for (const auto& c : amounts) {
        TcpSocketConnectionObject sale;
        sale.amount = c.amount;
        EXPECT_EQ(sale.getStringAmountValueForTcpConnection(), QString::fromLatin1(c.text)) << c.amount;
    }
    // Absent values leave their letter and separators in place, so every field keeps its position
    // in the request.
    const TcpSocketConnectionObject blank;
    EXPECT_EQ(blank.getStringAmountValueForTcpConnection(), QString());
    EXPECT_EQ(blank.getStringDateForTcpConnection(), QString());
    EXPECT_EQ(EcrProtocol::getInitialTcpConnectionMessageForTcpSocketConnectionObject(blank),
              QStringLiteral("ECR0101A/S/F::/D/R/H/T/"));

    // The session number is the last six digits of the keydate: ...170000123 ends in 000123, which
    // is 123, and ...174717456 ends in 717456.
    EXPECT_EQ(TcpSocketConnectionObject::sessionNumberFromKeydate(20261213170000123LL), 123);
    EXPECT_EQ(TcpSocketConnectionObject::sessionNumberFromKeydate(20261213174717456LL), 717456);
}

TEST(EcrRequest, MessagesThatCannotBeFramedYieldNoBytes)
{
    // 127 characters is the longest message accepted. Longer, empty and non-ASCII texts give an
    // empty array, which a caller must take as "nothing to send"; é is refused although it would
    // fit in one Latin-1 byte.
    EXPECT_EQ(EcrProtocol::getMessageToSendForTCPConnectionFromString(QString(127, QLatin1Char('A'))).size(), 129);
    EXPECT_TRUE(EcrProtocol::getMessageToSendForTCPConnectionFromString(QString(128, QLatin1Char('A'))).isEmpty());
    EXPECT_TRUE(EcrProtocol::getMessageToSendForTCPConnectionFromString(QString()).isEmpty());
    EXPECT_TRUE(EcrProtocol::getMessageToSendForTCPConnectionFromString(QStringLiteral("ECR0101A/Sé/")).isEmpty());
}

// Every reply shape the terminal (or a broken link) may send, framed or bare.
TEST(EcrReplies, ReadAsTheTerminalMeansThem)
{
    using K = EcrReply::Kind;
    // The key and code columns count only where error is true. The code is the number read from
    // the text while the key depends on the exact text, so "003", "0003" and "3" share code 3 but
    // not the message.
    const struct {
        const char* name;
        QByteArray bytes;
        K kind;
        bool error;
        const char* key;
        qint64 code;
    } cases[] = {
        {"echo answer", "ECR0101X/echo", K::LinkResult, false, "", 0},
        {"framed echo answer", framed("ECR0101X/echo"), K::LinkResult, false, "", 0},
        {"other echo text", "ECR0101X/ok", K::LinkResult, true, "alertMessageTerminalUnknownCode", 0},
        {"echo with a code", "ECR0101X/999", K::LinkResult, true, "alertMessageBusy", 999},
        {"error answer", "ECR0101E/003", K::SaleResult, true, "alertMessageSyntaxErrorInRequest", 3},
        {"framed error answer", framed("ECR0101E/004"), K::SaleResult, true, "alertMessageInvalidCurrency", 4},
        {"error without code", "ECR0101E/", K::SaleResult, true, "alertMessageTerminalUnknownCode", 0},
        {"unknown error code", "ECR0101E/0003", K::SaleResult, true, "alertMessageTerminalUnknownCode", 3},
        {"code 3 is not 03", "ECR0101E/3", K::SaleResult, true, "alertMessageTerminalUnknownCode", 3},
        {"client time-out code", "ECR0101E/0000", K::SaleResult, true, "alertMessageNoConnectionWithPOS", 0},
        {"refusal by the bank", "ECR0101A/S123456/C05/", K::SaleResult, true, "alertMessageDeclinedByTheHost", 5},
        {"refusal, framed", framed("ECR0101A/S1/C33/"), K::SaleResult, true,
         "alertMessageTransactionDeclineForAnyReason", 33},
        {"approval", "ECR0101A/S123456/C00/Rcard:pan:1234:1234:1:2:3:4:5:6:20261213174717", K::SaleResult, false, "", 0},
        {"intermediate answer", "ECR0101A/S123456/F1234:978:0/", K::Ignored, false, "", 0},
        {"approval without card data", "ECR0101A/S123456/C00", K::Ignored, false, "", 0},
        {"no separator", "ECR0101A", K::Ignored, false, "", 0},
        {"empty", "", K::Ignored, false, "", 0},
        {"empty third field", "ECR0101A/S1//", K::Ignored, false, "", 0},
        {"third field of another kind", "ECR0101A/S1/Z00/", K::Ignored, false, "", 0},
        {"two fields, not echo nor error", "ECR0101A/S1", K::Ignored, false, "", 0},
        // A length byte equal to "/" must not split the frame into a field of its own.
        {"length byte is a slash", framed("ECR0101E/003/" + QByteArray(34, 'P')), K::SaleResult, true,
         "alertMessageSyntaxErrorInRequest", 3},
        // Hostile or broken bytes.
        {"length beyond what arrived", QByteArray("\0\x40" "ECR0101E/003", 14), K::Malformed, true,
         "alertMessageTerminalMalformedReply", 0},
        {"frame without length", QByteArray(1, '\0'), K::Malformed, true, "alertMessageTerminalMalformedReply", 0},
        {"not ASCII", "ECR0101A/S1/C00/R\xc3\xa9:pan", K::Malformed, true, "alertMessageTerminalMalformedReply", 0},
        {"not ASCII in length-cut frame", QByteArray("\0\x03\xff\xfe\xfd", 5), K::Malformed, true,
         "alertMessageTerminalMalformedReply", 0},
        {"zero byte inside", QByteArray("ECR0101E/0\x00" "3", 12), K::Malformed, true,
         "alertMessageTerminalMalformedReply", 0},
        {"result code cut short", "ECR0101A/S1/C0/", K::Malformed, true, "alertMessageTerminalMalformedReply", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EcrReply reply = EcrProtocol::getMessageFromConnection(c.bytes);
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(bool(reply.error), c.error);
        // A reply without an error has no key or code to compare.
        if (!c.error)
            continue;
        EXPECT_EQ(reply.error.messageTranslationKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(reply.error.code(), c.code);
    }
}

TEST(EcrReplies, ApprovalFillsTheCardFields)
{
    // R is followed by twelve parts where eleven are known; the surplus "extra" must neither fail
    // the approval nor spoil the date before it. The numbers 1 to 6 all differ, so two swapped
    // fields would show.
    const EcrReply reply = EcrProtocol::getMessageFromConnection(
        framed("ECR0101A/S123456/C00/Rcard:pan:1234:1234:1:2:3:4:5:6:20261213174717:extra"));
    ASSERT_TRUE(reply.isApproval());
    TcpSocketConnectionObject sale = exampleSale();
    sale.updateSocketConnectionObjectForTransactionDataArray(reply.cardFields);
    EXPECT_EQ(sale.cardType, QStringLiteral("card"));
    EXPECT_EQ(sale.cardpanMasked, QStringLiteral("pan"));
    // Stops here if either amount is missing, because reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(sale.amount && sale.finalAmount);
    EXPECT_FLOAT_EQ(float(*sale.amount), 12.34f);
    EXPECT_FLOAT_EQ(float(*sale.finalAmount), 12.34f);
    EXPECT_EQ(sale.acqId, 1);
    EXPECT_EQ(sale.terminalId, 2);
    EXPECT_EQ(sale.batchNum, 3);
    EXPECT_EQ(sale.rrn, 4);
    EXPECT_EQ(sale.stan, 5);
    EXPECT_EQ(sale.authCode, 6);
    EXPECT_EQ(sale.confirmationDate, QDateTime(QDate(2026, 12, 13), QTime(17, 47, 17)));
}

TEST(EcrReplies, ShortOrOddCardFieldsNeitherCrashNorFailTheApproval)
{
    // Fewer than eleven fields: what the terminal did not send stays as it was.
    TcpSocketConnectionObject sale = exampleSale();
    sale.updateSocketConnectionObjectForTransactionDataArray({QStringLiteral("VISA"), QStringLiteral("4***1")});
    EXPECT_EQ(sale.cardType, QStringLiteral("VISA"));
    // Still the 12.34 from exampleSale: a list that ends before the amount does not clear it.
    EXPECT_EQ(sale.amount, 12.34);
    EXPECT_FALSE(sale.confirmationDate.isValid());

    // Numbers that are not numbers stay absent; an amount that is not a number counts as 0; a bad date is absent.
    sale.updateSocketConnectionObjectForTransactionDataArray(
        {QString(), QString(), QStringLiteral("x"), QString(), QStringLiteral("a1"), QStringLiteral("007"),
         QString(), QStringLiteral("99999999999999999999999"), QString(), QString(), QStringLiteral("2026")});
    // The third field was sent, though unreadable, so 0 replaces the earlier 12.34; the empty
    // fourth field leaves finalAmount absent instead.
    EXPECT_EQ(sale.amount, 0.0);
    EXPECT_FALSE(sale.finalAmount);
    EXPECT_FALSE(sale.acqId);
    // "007" is read as a decimal number, without its leading zeros.
    EXPECT_EQ(sale.terminalId, 7);
    // The text has more digits than a 64-bit integer can hold, so it counts as no number at all.
    EXPECT_FALSE(sale.rrn);
    EXPECT_FALSE(sale.confirmationDate.isValid());

    // The closing slash creates an empty fourth field, and that is enough for an approval; the
    // same reply ending at C00 is ignored. Splitting the empty field yields one empty string, not
    // an empty list.
    EXPECT_TRUE(EcrProtocol::getMessageFromConnection("ECR0101A/S1/C00/").isApproval());
    EXPECT_EQ(EcrProtocol::getMessageFromConnection("ECR0101A/S1/C00/").cardFields, QStringList{QString()});
}

TEST(EcrErrors, CodesMapExactlyAndEveryKeyHasBothLanguages)
{
    EXPECT_FALSE(EcrProtocol::getErrorForCode(QString()));
    // "0003" has no message of its own although its numeric code equals that of "003".
    EXPECT_EQ(EcrProtocol::getTcpSocketErrorMessageForCode(QStringLiteral("0003")), QString());
    EXPECT_EQ(EcrProtocol::numericCodeForCode(QStringLiteral("0001")), 1);
    // Reading stops at the first character that is not a digit, so "12ab" gives 12 and "ab" gives
    // 0.
    EXPECT_EQ(EcrProtocol::numericCodeForCode(QStringLiteral("12ab")), 12);
    EXPECT_EQ(EcrProtocol::numericCodeForCode(QStringLiteral("ab")), 0);
    // Forty nines overflow any integer type used here; the result must still be positive, not
    // wrapped to zero or below.
    EXPECT_EQ(EcrProtocol::numericCodeForCode(QString(40, QLatin1Char('9'))) > 0, true);

    const char* codes[] = {"001", "002", "003", "004", "100", "999", "88", "03", "04",
                           "05", "06", "09", "33", "66", "0000", "0001", "77"};
    for (const char* code : codes) {
        const std::optional<Error> error = EcrProtocol::getErrorForCode(QString::fromLatin1(code));
        // The error is dereferenced below, so a code without one has to end the test here.
        ASSERT_TRUE(error) << code;
        for (const char* language : {"el", "en"})
            EXPECT_TRUE(Language::hasKey(error->messageTranslationKey(), QString::fromLatin1(language)))
                << code << " " << language;
    }
    // This key belongs to replies that could not be read, not to a terminal code, so the loop
    // above does not reach it.
    for (const char* language : {"el", "en"})
        EXPECT_TRUE(Language::hasKey(QStringLiteral("alertMessageTerminalMalformedReply"), QString::fromLatin1(language)));
}

// Reply amounts are whole cents read in double precision: a float would turn 15000001 into 150000.02.
TEST(EcrReplies, ReplyAmountsAreCentsInDoublePrecision)
{
    // An unreadable text counts as 0 but an empty one is absent. The comparison is exact, so a
    // value only close to the right cents fails.
    const struct { const char* text; std::optional<double> value; } cases[] = {
        {"1234", 12.34}, {"15000001", 150000.01}, {"1999", 19.99}, {"29", 0.29}, {"0", 0.0}, {"x", 0.0}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TcpSocketConnectionObject::getAmountValueFromTcpConnectionAmountString(QString::fromLatin1(c.text)), c.value)
            << c.text;
}
