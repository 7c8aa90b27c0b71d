#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace closing {

// Error correction of a QR code: L, M, Q, H.
enum class QrStufe { L, M, Q, H };

// The QR code of the data, black on white: modulPixel pixels per module and a
// quiet zone of rand modules. Drawn here with libqrencode, so a receipt needs
// no outside program while the database is locked. Throws basis::Fehler when
// the data do not fit a QR code.
QImage QrBild(const QByteArray& daten, QrStufe stufe, int modulPixel, int rand);

// What the QR code of an Austrian receipt holds: the machine-readable code
// (the JWS payload), "_", and the signature in standard base64. A text that is
// no compact JWS is taken as it is.
QByteArray QrInhaltRksv(const QString& jws);

// The same picture enlarged by whole pixels so that every module stays sharp
// when it is drawn into a box of a few centimetres.
QImage QrScharf(const QImage& bild, int mindestens = 600);

} // namespace closing
