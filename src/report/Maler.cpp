/*
 * Draws finished pages, whose parts carry millimetre rectangles, onto Qt paint devices. seiteMalen
 * scales each part to device pixels and draws text, filled rectangles for lines, and images. malen
 * drives a paged device through all pages for the requested number of copies, and pdf and
 * pdfSchreiben run it through a QPdfWriter into a memory buffer or a QSaveFile. bild draws a
 * single page onto a white image of the matching pixel size.
 */
#include "report/Maler.h"

#include "basis/Fehler.h"
#include "report/Messung.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace report {

namespace {

// Any value other than Mitte or Rechts falls back to left alignment.
Qt::Alignment ausrichtung(Ausrichtung a) {
    switch (a) {
    case Ausrichtung::Mitte:
        return Qt::AlignHCenter;
    case Ausrichtung::Rechts:
        return Qt::AlignRight;
    case Ausrichtung::Links:
        break;
    }
    return Qt::AlignLeft;
}

// Exact millimetre size with zero margins, so the painter's origin is the paper corner that the mm
// coordinates assume.
QPageLayout seitenLayout(const Seite& s) {
    return QPageLayout(QPageSize(s.groesse, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

// f is pixels per millimetre; 300 dpi gives about 11.81. The font is set again only when the
// part's Schrift changes, and save/restore hands the painter back to the caller unchanged.
void seiteMalen(const Seiten& seiten, int seite, QPainter& maler, double dpi) {
    const double f = dpi / 25.4;
    auto px = [f](const QRectF& mm) {
        return QRectF(mm.x() * f, mm.y() * f, mm.width() * f, mm.height() * f);
    };
    maler.save();
    maler.setRenderHint(QPainter::Antialiasing);
    QFont letzte;
    bool gesetzt = false;
    Schrift aktuell;
    for (const Teil& t : seiten.seiten.at(seite).teile) {
        switch (t.art) {
        case Teil::Art::Text:
            if (!gesetzt || !(t.schrift == aktuell)) {
                aktuell = t.schrift;
                gesetzt = true;
                maler.setFont(qfont(t.schrift));
                maler.setPen(Qt::black);
            }
            maler.drawText(
                px(t.rechteck),
                int(ausrichtung(t.ausrichtung) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                t.text);
            break;
        case Teil::Art::Linie:
            maler.fillRect(px(t.rechteck), Qt::black);
            break;
        case Teil::Art::Bild:
            maler.drawImage(px(t.rechteck), t.bild);
            break;
        }
    }
    maler.restore();
}

// An empty page list returns true without touching the device. The first page's layout must be set
// before begin, and each later page's layout before newPage. kopien below 1 is treated as 1.
bool malen(const Seiten& seiten, QPagedPaintDevice& geraet, int kopien, bool seitenGroesseSetzen) {
    if (seiten.seiten.isEmpty()) return true;
    if (seitenGroesseSetzen) geraet.setPageLayout(seitenLayout(seiten.seiten.first()));
    QPainter maler;
    if (!maler.begin(&geraet)) return false;
    const double dpi = geraet.logicalDpiX();
    bool erste = true;
    for (int k = 0; k < std::max(kopien, 1); ++k) {
        for (int i = 0; i < seiten.anzahl(); ++i) {
            if (!erste) {
                if (seitenGroesseSetzen) geraet.setPageLayout(seitenLayout(seiten.seiten.at(i)));
                if (!geraet.newPage()) return false;
            }
            erste = false;
            seiteMalen(seiten, i, maler, dpi);
        }
    }
    return maler.end();
}

namespace {
void pdfAuf(const Seiten& seiten, QIODevice& ziel, int kopien) {
    QPdfWriter w(&ziel);
    // At 1200 dots per inch, one millimetre becomes about 47 device units when seiteMalen scales.
    w.setResolution(1200);
    w.setTitle(seiten.dokument);
    w.setCreator(QStringLiteral("ORVEN-POS"));
    if (!malen(seiten, w, kopien))
        throw basis::DruckFehler(
            QStringLiteral("PDF \"%1\" konnte nicht erzeugt werden").arg(seiten.dokument));
}
} // namespace

QByteArray pdf(const Seiten& seiten, int kopien) {
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    pdfAuf(seiten, puffer, kopien);
    return bytes;
}

// commit happens only after the PDF is complete. If pdfAuf throws, no commit is made and QSaveFile
// leaves an existing file as it was.
void pdfSchreiben(const Seiten& seiten, const QString& datei, int kopien) {
    QSaveFile f(datei);
    if (!f.open(QIODevice::WriteOnly))
        throw basis::DruckFehler(
            QStringLiteral("Druckdatei \"%1\" kann nicht angelegt werden: %2").arg(datei, f.errorString()));
    pdfAuf(seiten, f, kopien);
    if (!f.commit())
        throw basis::DruckFehler(QStringLiteral("Druckdatei \"%1\" kann nicht geschrieben werden: %2")
                                     .arg(datei, f.errorString()));
}

// For example, 210 mm at 150 dpi gives qRound(1240.16), or 1240 pixels. The image also records
// 5906 dots per metre, so its physical size matches the page.
QImage bild(const Seiten& seiten, int seite, double dpi) {
    const QSizeF mm = seiten.seiten.at(seite).groesse;
    QImage b(qMax(1, qRound(mm.width() / 25.4 * dpi)), qMax(1, qRound(mm.height() / 25.4 * dpi)),
             QImage::Format_RGB32);
    b.setDotsPerMeterX(qRound(dpi / 0.0254));
    b.setDotsPerMeterY(qRound(dpi / 0.0254));
    b.fill(Qt::white);
    QPainter maler(&b);
    seiteMalen(seiten, seite, maler, dpi);
    return b;
}

} // namespace report
