/*
 * Derives a key from a password and random salt and stores both, with the iteration count, as one
 * text. Verifying parses that text strictly, repeats the derivation with the stored salt and
 * count, and compares the keys. Making and verifying share one derivation helper, so a change
 * there would make existing digests fail.
 */
#include "core/PasswordDigest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// A stored count above this is refused rather than letting one login run for minutes.
constexpr int kMaxIterations = 1000000;

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool isHex(const QString& s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Checked before decoding because QByteArray::fromHex skips invalid characters instead of
        // reporting them.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

std::optional<Parsed> parse(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Empty parts are kept by the split, so a trailing "$" makes a fifth part and the text is
    // refused.
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return std::nullopt;
    const QString& count = parts.at(1);
    // At most seven ASCII digits keeps toInt from overflowing; the range test below then narrows
    // the count to 1 through 1000000.
    if (count.isEmpty() || count.size() > 7 || !std::all_of(count.begin(), count.end(), [](QChar c) {
            return c.unicode() >= '0' && c.unicode() <= '9';
        }))
        return std::nullopt;
    Parsed p;
    p.iterations = count.toInt();
    if (p.iterations < 1 || p.iterations > kMaxIterations)
        return std::nullopt;
    if (parts.at(2).size() != kSaltBytes * 2 || parts.at(3).size() != kKeyBytes * 2 || !isHex(parts.at(2))
        || !isHex(parts.at(3)))
        return std::nullopt;
    p.salt = QByteArray::fromHex(parts.at(2).toLatin1());
    p.key = QByteArray::fromHex(parts.at(3).toLatin1());
    return p;
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyBytes);
}

// Time independent of where the first difference lies.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences from all bytes gather in one value and the loop has no early exit; a single
    // unequal bit leaves it nonzero.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QString PasswordDigest::make(const QString& password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The generator fills 32-bit words, four of them for 16 bytes, so the salt size must stay a
    // multiple of four.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray key = derive(password, salt, kIterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool PasswordDigest::verify(const QString& password, const QString& stored)
{
    const std::optional<Parsed> p = parse(stored);
    if (!p)
        return false;
    // Uses the stored count, not kIterations, so digests made with another count still verify
    // after that constant changes.
    const QByteArray key = derive(password, p->salt, p->iterations);
    return key.size() == kKeyBytes && constantTimeEquals(key, p->key);
}

bool PasswordDigest::isWellFormed(const QString& stored)
{
    return parse(stored).has_value();
}
