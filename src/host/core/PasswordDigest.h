#pragma once

#include <QString>

// Password and PIN digests, so no secret is kept in the clear:
// "pbkdf2-sha256$<iterations>$<salt, 32 hex>$<key, 64 hex>", PBKDF2-HMAC-SHA256 over the UTF-8 password.
// The demo data is made with the same recipe elsewhere, so the text format must not change.
class PasswordDigest {
public:
    static constexpr int kIterations = 20000;

    // A new digest with 16 fresh random bytes of salt.
    static QString make(const QString& password);
    // Whether the password gives the stored digest. A stored text that is not a well-formed digest
    // never verifies.
    static bool verify(const QString& password, const QString& stored);
    static bool isWellFormed(const QString& stored);
};
