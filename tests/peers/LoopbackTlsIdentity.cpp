/*
 * Builds a key and a certificate in memory with OpenSSL and returns both as PEM text. The
 * certificate names itself as issuer and is signed with its own key. The signature comes last
 * because it covers the fields and extensions set before it.
 */
#include "peers/LoopbackTlsIdentity.h"

#include <QRandomGenerator>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// The free function is part of the type, so the pointer stores no deleter, and early returns
// release what was already made.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

bool addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands as both issuer and subject. The "hash" key identifier is computed
    // from the subject's public key, so the key must be set before the extensions are added.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copies the bytes, as the BIO owns them and frees them with itself.
    return QByteArray(data, qsizetype(size));
}

} // namespace

LoopbackTlsIdentity LoopbackTlsIdentity::generate()
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> certificate(X509_new());
    if (!key || !certificate)
        return {};
    X509* c = certificate.get();
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set_int64(X509_get_serialNumber(c), qint64(QRandomGenerator::global()->bounded(1, 1 << 30)));
    // Valid from an hour ago, so a clock slightly behind does not reject it as not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7L * 24 * 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(c, name);
    if (!addExtension(c, NID_basic_constraints, "critical,CA:TRUE")
        || !addExtension(c, NID_key_usage, "critical,digitalSignature,keyCertSign")
        || !addExtension(c, NID_subject_key_identifier, "hash")
        || !addExtension(c, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
        || X509_sign(c, key.get(), EVP_sha256()) <= 0)
        return {};

    Owned<BIO, BIO_free_all> certificateText(BIO_new(BIO_s_mem()));
    Owned<BIO, BIO_free_all> keyText(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_X509(certificateText.get(), c) != 1
        || PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return {bioText(certificateText.get()), bioText(keyText.get())};
}
