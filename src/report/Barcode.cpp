/*
 * Encodes EAN-13 or extended Code 39 data with zint as vector output, then copies the bars and
 * human readable texts into a Strichcode. EAN-13 input is checked for thirteen digits before zint
 * runs. Any failure returns a Strichcode with only fehler set. balkenhoeheSetzen later stretches
 * the bars of a finished code and moves its text by the same amount.
 */
#include "report/Barcode.h"

#include <zint.h>

#include <memory>

namespace report {

namespace {
// Deleter so the zint symbol is freed on every return path, including the error returns after
// encoding.
struct ZintLoeschen {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
// Bar height handed to zint and recorded as balkenhoehe; balkenhoeheSetzen measures its changes
// from this value.
constexpr float kBalkenhoehe = 50;
} // namespace

void Strichcode::balkenhoeheSetzen(double h) {
    // d is the change from the current bar height: going from 50 to 30 gives d = -20, so each bar,
    // the text base lines and the total height all shrink or move up by 20.
    const double d = h - balkenhoehe;
    // Linear symbols are one row: every bar starts at the top and grows downwards.
    for (QRectF& b : balken)
        b.setHeight(b.height() + d);
    for (Klartext& t : texte)
        t.grundlinie += d;
    hoehe += d;
    balkenhoehe = h;
}

Strichcode strichcode(Symbologie symbologie, const QString& daten, bool klartext) {
    Strichcode r;
    if (symbologie == Symbologie::Ean13) {
        // Length and digit check done before zint: a 12-digit or lettered input fails here and
        // returns with only fehler set.
        bool ziffern = daten.size() == 13;
        for (const QChar c : daten)
            ziffern = ziffern && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ziffern) {
            r.fehler = QStringLiteral("EAN-13 braucht 13 Ziffern");
            return r;
        }
    }
    std::unique_ptr<zint_symbol, ZintLoeschen> s(ZBarcode_Create());
    if (!s) {
        r.fehler = QStringLiteral("zint: kein Speicher");
        return r;
    }
    // EANX_CHK takes the check digit from the data; extended Code 39 is full ASCII.
    s->symbology = symbologie == Symbologie::Ean13 ? BARCODE_EANX_CHK : BARCODE_EXCODE39;
    s->output_options = BARCODE_QUIET_ZONES;
    s->show_hrt = klartext ? 1 : 0;
    s->scale = 0.5f; // one vector unit per module
    s->height = kBalkenhoehe;
    const QByteArray bytes = daten.toUtf8();
    const int ergebnis = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    // Warnings below ZINT_ERROR still give a usable symbol; an error or missing vector output
    // returns zint's message, or the numeric result when that message is empty.
    if (ergebnis >= ZINT_ERROR || !s->vector) {
        r.fehler = QString::fromUtf8(s->errtxt);
        if (r.fehler.isEmpty()) r.fehler = QStringLiteral("zint: Fehler %1").arg(ergebnis);
        return r;
    }
    r.breite = s->vector->width;
    r.hoehe = s->vector->height;
    r.balkenhoehe = kBalkenhoehe;
    for (const zint_vector_rect* b = s->vector->rectangles; b; b = b->next)
        r.balken << QRectF(b->x, b->y, b->width, b->height);
    for (const zint_vector_string* t = s->vector->strings; t; t = t->next) {
        Strichcode::Klartext k;
        k.text = QString::fromUtf8(reinterpret_cast<const char*>(t->text));
        k.x = t->x;
        k.grundlinie = t->y;
        k.groesse = t->fsize;
        // zint's halign 1 and 2 mean left and right; any other value, including 0, is centred.
        k.ausrichtung = t->halign == 1 ? Ausrichtung::Links : t->halign == 2 ? Ausrichtung::Rechts : Ausrichtung::Mitte;
        r.texte << k;
    }
    return r;
}

} // namespace report
