#pragma once

#include <QByteArray>

// A self-signed certificate for 127.0.0.1 and localhost with its private key, both PEM, made fresh for each
// use so that no key is kept in the sources. A client is told to trust the certificate; a TLS peer serves
// with both.
struct LoopbackTlsIdentity {
    QByteArray certificatePem;
    QByteArray privateKeyPem; // an EC P-256 key, PKCS #8

    // Empty members when the certificate could not be made.
    static LoopbackTlsIdentity generate();
};
