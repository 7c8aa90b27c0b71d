/*
 * Builds QR code images with libqrencode and prepares the content of Austrian receipt codes.
 * QrBild encodes the bytes and paints each dark module as a square of pixels into a
 * black-and-white image with a white border. QrInhaltRksv rewrites a compact JWS as payload, "_"
 * and signature. QrScharf enlarges a small image by a whole-number factor.
 */
#include "closing/QrCode.h"

#include "basis/Fehler.h"

#include <qrencode.h>

#include <cerrno>
#include <memory>

namespace closing {

QImage QrBild(const QByteArray& daten, QrStufe stufe, int modulPixel, int rand) {
    // QRcode_encodeString reads a C string, so an embedded NUL would cut the data short. Empty
    // data are refused for the same reason.
    if (daten.isEmpty() || daten.contains('\0'))
        throw basis::Fehler(QStringLiteral("keine gültigen Daten für den QR-Code"));
    // Indexed by QrStufe, whose enumerators follow the same order L, M, Q, H.
    static const QRecLevel stufen[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // Cleared so that ERANGE after a null result can only come from this encode call.
    errno = 0;
    const std::unique_ptr<QRcode, void (*)(QRcode*)> qr(
        QRcode_encodeString(daten.constData(), 0, stufen[int(stufe)], QR_MODE_8, 1), QRcode_free);
    if (!qr)
        throw basis::Fehler(
            errno == ERANGE ? QStringLiteral("%1 Zeichen sind zu viel für einen QR-Code").arg(daten.size())
                            : QStringLiteral("QR-Code kann nicht erzeugt werden"));
    const int module = qr->width;
    const int px = std::max(1, modulPixel);
    // Side length, e.g. 25 modules, rand 4 and 3 pixels per module give (25 + 2·4)·3 = 99 pixels.
    const int seite = (module + 2 * std::max(0, rand)) * px;
    QImage bild(seite, seite, QImage::Format_Mono);
    // Index 0 is white and index 1 is black, so fill(0) starts a white image and setPixel(…, 1)
    // paints black.
    bild.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bild.fill(0);
    for (int y = 0; y < module; ++y)
        for (int x = 0; x < module; ++x) {
            // Bit 0 of each module byte marks a dark module; the other bits are ignored.
            if (!(qr->data[y * module + x] & 1)) continue;
            for (int dy = 0; dy < px; ++dy)
                for (int dx = 0; dx < px; ++dx)
                    bild.setPixel((x + rand) * px + dx, (y + rand) * px + dy, 1);
        }
    return bild;
}

QByteArray QrInhaltRksv(const QString& jws) {
    const QByteArray text = jws.trimmed().toLatin1();
    const QList<QByteArray> teile = text.split('.');
    // Without exactly three dot-separated parts, the text is not a compact JWS and is returned
    // unchanged.
    if (teile.size() != 3) return text;
    const auto opt = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                     QByteArray::AbortOnBase64DecodingErrors;
    const QByteArray::FromBase64Result payload = QByteArray::fromBase64Encoding(teile[1], opt);
    const QByteArray::FromBase64Result signatur = QByteArray::fromBase64Encoding(teile[2], opt);
    // If either part fails to decode as base64url, the whole text is returned unchanged.
    if (!payload || !signatur) return text;
    return payload.decoded + '_' + signatur.decoded.toBase64();
}

QImage QrScharf(const QImage& bild, int mindestens) {
    if (bild.isNull() || bild.width() >= mindestens) return bild;
    // Rounds the factor up, e.g. width 99 and minimum 600 give (600 + 98) / 99 = 7, so the result
    // is 693 pixels. Fast transformation keeps the module edges hard.
    const int faktor = (mindestens + bild.width() - 1) / bild.width();
    return bild.scaled(bild.size() * faktor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace closing
