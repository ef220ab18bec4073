/*
 * Checks PasswordDigest against digests it makes itself, digests computed elsewhere and held as
 * constants, and broken stored texts. A stored text has four fields parted by "$": scheme,
 * iteration count, salt and key, the last two in hex. The constants tie verify() to
 * PBKDF2-HMAC-SHA256 over the UTF-8 bytes of the password, which a round trip through make() alone
 * could not show.
 */
#include "core/PasswordDigest.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// Made by the demo data recipe: hashlib.pbkdf2_hmac('sha256', pw.encode('utf-8'), salt, 20000, 32).
const QString kDigestOf1234 = QStringLiteral(
    "pbkdf2-sha256$20000$000102030405060708090a0b0c0d0e0f$dfada071ff247e6bec37736dbed1ba93a58af89aa081176a1a026cac038223be");
// The Greek letters take two bytes each in UTF-8, so hashing the password in another encoding
// would not give the digest below.
const QString kGreekPassword = QStringLiteral("κωδικός-Ω9");
const QString kDigestOfGreek = QStringLiteral(
    "pbkdf2-sha256$20000$00ff10ee20dd30cc40bb50aa60997088$50e2504d1c42a2065e6f22349202d36f97100b1e9079ce3df938f4933d7b517f");
} // namespace

TEST(PasswordDigest, makesSaltedDigestsInTheStoredFormat)
{
    const QString a = PasswordDigest::make(QStringLiteral("1234"));
    const QString b = PasswordDigest::make(QStringLiteral("1234"));
    // Two hex digits a byte: a 16-byte salt gives 32 and a 32-byte key gives 64, in lower case.
    static const QRegularExpression format(QStringLiteral("^pbkdf2-sha256\\$20000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    EXPECT_TRUE(format.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b); // fresh salt each time
    EXPECT_FALSE(a.contains(QStringLiteral("1234$")));
    EXPECT_TRUE(PasswordDigest::verify(QStringLiteral("1234"), a));
    EXPECT_TRUE(PasswordDigest::verify(QStringLiteral("1234"), b));
    EXPECT_FALSE(PasswordDigest::verify(QStringLiteral("1235"), a));
    EXPECT_FALSE(PasswordDigest::verify(QString(), a));
}

TEST(PasswordDigest, verifiesDigestsOfTheDemoDataRecipe)
{
    EXPECT_TRUE(PasswordDigest::verify(QStringLiteral("1234"), kDigestOf1234));
    EXPECT_FALSE(PasswordDigest::verify(QStringLiteral("12345"), kDigestOf1234));
    EXPECT_TRUE(PasswordDigest::verify(kGreekPassword, kDigestOfGreek));
    EXPECT_FALSE(PasswordDigest::verify(kGreekPassword.toUpper(), kDigestOfGreek));
    // Hex digits may be upper case, the scheme name is put back: toUpper() changes both, and this
    // case is about the digits.
    EXPECT_TRUE(PasswordDigest::verify(QStringLiteral("1234"), kDigestOf1234.toUpper().replace(
                                                                   QStringLiteral("PBKDF2-SHA256"), QStringLiteral("pbkdf2-sha256"))));
}

TEST(PasswordDigest, malformedStoredTextsNeverVerify)
{
    const QString salt = QStringLiteral("000102030405060708090a0b0c0d0e0f");
    const QString key = QStringLiteral("dfada071ff247e6bec37736dbed1ba93a58af89aa081176a1a026cac038223be");
    // Where the salt or key is cut, 30 digits are 15 bytes and 62 are 31, one byte short; the
    // added "00" makes 33. The 'g' and the 64 spaces keep the right length, so the digits
    // themselves must be checked. The closing "$" opens a fifth field.
    const QString cases[] = {
        QString(),
        QStringLiteral("1234"),                                      // a clear-text password
        key,                                                         // a bare hash
        QStringLiteral("pbkdf2-sha1$20000$%1$%2").arg(salt, key),    // another scheme
        QStringLiteral("pbkdf2-sha256$$%1$%2").arg(salt, key),       // no count
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$-5$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$2e4$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$99999999$%1$%2").arg(salt, key), // would hang the login
        QStringLiteral("pbkdf2-sha256$20000$%1$%2").arg(salt.left(30), key),
        QStringLiteral("pbkdf2-sha256$20000$%1$%2").arg(salt, key.left(62)),
        QStringLiteral("pbkdf2-sha256$20000$%1$%2").arg(salt, key + QStringLiteral("00")),
        QStringLiteral("pbkdf2-sha256$20000$%1$%2").arg(salt.left(31) + QLatin1Char('g'), key),
        QStringLiteral("pbkdf2-sha256$20000$%1$%2$").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$20000$%1$%2").arg(salt, QString(64, QLatin1Char(' '))),
        QStringLiteral(" pbkdf2-sha256$20000$%1$%2").arg(salt, key),
    };
    for (const QString& stored : cases) {
        EXPECT_FALSE(PasswordDigest::isWellFormed(stored)) << stored.toStdString();
        // verify() must refuse by itself, without a caller asking isWellFormed() first.
        EXPECT_FALSE(PasswordDigest::verify(QStringLiteral("1234"), stored)) << stored.toStdString();
    }
    // The undamaged text must pass, or a check that refuses everything would satisfy the loop.
    EXPECT_TRUE(PasswordDigest::isWellFormed(kDigestOf1234));
}
