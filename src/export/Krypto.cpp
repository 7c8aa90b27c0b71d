/*
 * Wraps OpenSSL for the exports' self-checks: SHA-256, AES-256-CTR, ECDSA verification with a key
 * from a DER certificate or from a raw public point, and hand-built DER encoding of lengths,
 * integers and object identifiers. A signature arrives as raw r‖s, derSignatur turns it into DER,
 * and pruefen hands it with the key to EVP_DigestVerify. The two public checks differ only in how
 * they get the EVP_PKEY: es256Pruefen takes it from a certificate, plainPruefen builds it from a
 * curve name and a point. The unique_ptr aliases tie each OpenSSL object to its free function, so
 * every early return releases it.
 */
#include "export/Krypto.h"

#include <QStringList>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include <memory>

namespace exporte::krypto {

namespace {

// Deleter that calls the OpenSSL free function given as a template argument, so each unique_ptr
// alias owns its object without a separate lambda type.
template <typename T, void (*F)(T*)> struct Freigabe {
    void operator()(T* p) const { F(p); }
};
using Schluessel = std::unique_ptr<EVP_PKEY, Freigabe<EVP_PKEY, EVP_PKEY_free>>;
using Zertifikat = std::unique_ptr<X509, Freigabe<X509, X509_free>>;
using Kontext = std::unique_ptr<EVP_MD_CTX, Freigabe<EVP_MD_CTX, EVP_MD_CTX_free>>;

// d2i_X509 returns null on malformed input, and callers test that through the unique_ptr's bool.
// Only the first certificate is parsed, because p's advance is not looked at afterwards.
Zertifikat zertifikat(const QByteArray& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return Zertifikat(d2i_X509(nullptr, &p, long(der.size())));
}

// Raw r‖s as the DER ECDSA signature OpenSSL verifies.
QByteArray derSignatur(const QByteArray& rs) {
    // Empty or odd input cannot split into equal halves, so it yields empty, which pruefen treats
    // as a failed check. For P-256, 64 bytes give n = 32: bytes 0–31 become r and bytes 32–63
    // become s.
    if (rs.isEmpty() || rs.size() % 2 != 0) return {};
    const int n = int(rs.size() / 2);
    ECDSA_SIG* sig = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(rs.constData()), n, nullptr);
    BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(rs.constData()) + n, n, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s, so ECDSA_SIG_free below releases them as well.
    ECDSA_SIG_set0(sig, r, s);
    unsigned char* puffer = nullptr;
    // With puffer null, i2d allocates the output buffer itself. The bytes are copied into the
    // QByteArray before the buffer is freed.
    const int laenge = i2d_ECDSA_SIG(sig, &puffer);
    QByteArray der = laenge > 0 ? QByteArray(reinterpret_cast<const char*>(puffer), laenge) : QByteArray();
    OPENSSL_free(puffer);
    ECDSA_SIG_free(sig);
    return der;
}

// The text is hashed inside EVP_DigestVerify with the given digest. Only a result of exactly 1
// counts, so a null key, an empty DER signature, a bad signature (0) and OpenSSL errors (negative)
// all give false.
bool pruefen(EVP_PKEY* schluessel, const EVP_MD* hash, const QByteArray& text, const QByteArray& rs) {
    const QByteArray der = derSignatur(rs);
    if (!schluessel || der.isEmpty()) return false;
    Kontext k(EVP_MD_CTX_new());
    return EVP_DigestVerifyInit(k.get(), nullptr, hash, nullptr, schluessel) == 1 &&
           EVP_DigestVerify(k.get(), reinterpret_cast<const unsigned char*>(der.constData()), size_t(der.size()),
                            reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size())) == 1;
}

} // namespace

// The 32-byte buffer fits a SHA-256 digest, and n takes the length OpenSSL actually wrote.
QByteArray sha256(const QByteArray& daten) {
    unsigned char h[32];
    unsigned int n = 0;
    EVP_Digest(daten.constData(), size_t(daten.size()), h, &n, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(h), int(n));
}

QByteArray aes256Ctr(const QByteArray& schluessel, const QByteArray& iv, const QByteArray& daten) {
    // Needs a 32-byte key and a 16-byte IV, else returns empty. CTR is a stream mode, so the
    // output is as long as the input and the same call also decrypts. The 16 spare bytes only give
    // Final room; resize trims the result to n + rest.
    if (schluessel.size() != 32 || iv.size() != 16) return {};
    std::unique_ptr<EVP_CIPHER_CTX, Freigabe<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>> k(EVP_CIPHER_CTX_new());
    QByteArray aus(daten.size() + 16, '\0');
    int n = 0, rest = 0;
    if (EVP_EncryptInit_ex(k.get(), EVP_aes_256_ctr(), nullptr,
                           reinterpret_cast<const unsigned char*>(schluessel.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1 ||
        EVP_EncryptUpdate(k.get(), reinterpret_cast<unsigned char*>(aus.data()), &n,
                          reinterpret_cast<const unsigned char*>(daten.constData()), int(daten.size())) != 1 ||
        EVP_EncryptFinal_ex(k.get(), reinterpret_cast<unsigned char*>(aus.data()) + n, &rest) != 1)
        return {};
    aus.resize(n + rest);
    return aus;
}

bool es256Pruefen(const QByteArray& zertifikatDer, const QByteArray& text, const QByteArray& rs) {
    const Zertifikat z = zertifikat(zertifikatDer);
    // The signature must be exactly 64 bytes, two 32-byte halves. X509_get0_pubkey returns a key
    // borrowed from z, so it is not freed here.
    return z && rs.size() == 64 && pruefen(X509_get0_pubkey(z.get()), EVP_sha256(), text, rs);
}

QString seriennummerHex(const QByteArray& zertifikatDer) {
    const Zertifikat z = zertifikat(zertifikatDer);
    if (!z) return {};
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(z.get()), nullptr);
    char* hex = bn ? BN_bn2hex(bn) : nullptr;
    QString text = hex ? QString::fromLatin1(hex) : QString();
    OPENSSL_free(hex);
    BN_free(bn);
    // The hex text can start with zeros. All but the last character are stripped, so "0A1B"
    // becomes "A1B" and a lone "0" stays.
    while (text.size() > 1 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    return text.toUpper();
}

bool plainPruefen(const QByteArray& punkt, const QByteArray& text, const QByteArray& rs) {
    // The length of the uncompressed point picks the curve: 1 + 2×48 = 97 bytes is
    // brainpoolP384r1, and 1 + 2×32 = 65 bytes is P-256. Any other length, including a compressed
    // point, is rejected.
    const char* kurve = punkt.size() == 97 ? "brainpoolP384r1" : punkt.size() == 65 ? "prime256v1" : nullptr;
    if (!kurve) return false;
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, kurve, 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, punkt.constData(), size_t(punkt.size()));
    OSSL_PARAM* parameter = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* roh = nullptr;
    // On any failure roh is reset to null, so pruefen receives a null key and returns false.
    if (!ctx || EVP_PKEY_fromdata_init(ctx) != 1 || EVP_PKEY_fromdata(ctx, &roh, EVP_PKEY_PUBLIC_KEY, parameter) != 1)
        roh = nullptr;
    Schluessel schluessel(roh);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(parameter);
    OSSL_PARAM_BLD_free(bld);
    // The hash follows the curve: SHA-384 for the 97-byte brainpool point, SHA-256 for P-256.
    return pruefen(schluessel.get(), punkt.size() == 97 ? EVP_sha384() : EVP_sha256(), text, rs);
}

QByteArray derTlv(quint8 tag, const QByteArray& inhalt) {
    QByteArray aus(1, char(tag));
    const qsizetype n = inhalt.size();
    // Lengths under 128 use the short form. Longer ones use 0x80 ORed with the number of length
    // bytes, then the length big-endian. For example, n = 300 (0x012C) gives 0x82 0x01 0x2C.
    if (n < 0x80) {
        aus += char(n);
    } else {
        QByteArray laenge;
        for (qsizetype r = n; r > 0; r >>= 8)
            laenge.prepend(char(r & 0xff));
        aus += char(0x80 | laenge.size());
        aus += laenge;
    }
    return aus + inhalt;
}

// Writes the fewest big-endian bytes, with at least one, so zero encodes as 0x00. A leading byte
// with its top bit set would read as negative in DER, hence the extra zero: 200 becomes 0x00 0xC8.
// The tag lets callers use something other than INTEGER (0x02).
QByteArray derGanzzahl(quint64 wert, quint8 tag) {
    QByteArray b;
    do {
        b.prepend(char(wert & 0xff));
        wert >>= 8;
    } while (wert);
    if (quint8(b.at(0)) & 0x80) b.prepend('\0'); // stays positive
    return derTlv(tag, b);
}

// The first two arcs merge into first×40 + second, and each arc is then written in base 128 with
// the high bit set on every byte but its last. For "1.2.840" that gives 0x2A, then 840 = 6×128 +
// 72 → 0x86 0x48. Text with fewer than two parts gives empty, and a non-numeric part reads as 0.
QByteArray derOid(const QString& punkte) {
    const QStringList teile = punkte.split(QLatin1Char('.'));
    QByteArray b;
    if (teile.size() < 2) return {};
    auto basis128 = [&b](quint64 v) {
        QByteArray t(1, char(v & 0x7f));
        for (v >>= 7; v; v >>= 7)
            t.prepend(char(0x80 | (v & 0x7f)));
        b += t;
    };
    basis128(teile[0].toULongLong() * 40 + teile[1].toULongLong());
    for (qsizetype i = 2; i < teile.size(); ++i)
        basis128(teile[i].toULongLong());
    return derTlv(0x06, b);
}

} // namespace exporte::krypto
