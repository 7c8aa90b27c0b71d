#pragma once
#include <QByteArray>
#include <QString>

// The few cryptographic checks the exports run over their own output before
// they hand it over, on OpenSSL.
namespace exporte::krypto {

QByteArray sha256(const QByteArray& daten);
// AES-256 in counter mode; empty on a wrong key or counter length.
QByteArray aes256Ctr(const QByteArray& schluessel, const QByteArray& iv, const QByteArray& daten);

// ES256 (P-256, SHA-256) with the key of a DER certificate; `rs` is the raw r‖s.
bool es256Pruefen(const QByteArray& zertifikatDer, const QByteArray& text, const QByteArray& rs);
// The certificate's serial number in upper-case hexadecimal; empty when unreadable.
QString seriennummerHex(const QByteArray& zertifikatDer);
// ECDSA with plain r‖s over a brainpoolP384r1 or P-256 point (0x04‖X‖Y), hash by the curve's size.
bool plainPruefen(const QByteArray& punkt, const QByteArray& text, const QByteArray& rs);

// DER pieces for rebuilding signed structures.
QByteArray derTlv(quint8 tag, const QByteArray& inhalt);
QByteArray derGanzzahl(quint64 wert, quint8 tag = 0x02);
QByteArray derOid(const QString& punkte);

} // namespace exporte::krypto
