#pragma once
#include "report/Seiten.h"

#include <QByteArray>
#include <QImage>

class QPainter;
class QPagedPaintDevice;

namespace report {

// Draws one page with the painter, which must be active on a device whose
// resolution is dpi (pixels per inch); mm are converted with it.
void seiteMalen(const Seiten& seiten, int seite, QPainter& maler, double dpi);

// All pages (kopien times over) onto a paged device (PDF writer, printer). The
// page size of each page is set on the device, unless seitenGroesseSetzen is
// false (a printer whose paper is chosen by name). Returns false when the
// device could not be opened or a page could not be started.
bool malen(const Seiten& seiten, QPagedPaintDevice& geraet, int kopien = 1, bool seitenGroesseSetzen = true);

// A PDF of all pages, kopien times over; throws basis::DruckFehler when it cannot be written.
QByteArray pdf(const Seiten& seiten, int kopien = 1);
void pdfSchreiben(const Seiten& seiten, const QString& datei, int kopien = 1);

// One page as a picture (white background) at the given resolution.
QImage bild(const Seiten& seiten, int seite, double dpi = 150);

} // namespace report
