#pragma once
#include "report/Seiten.h"

#include <QByteArray>

namespace report {

// The pages as a Rich Text document: each line of the layout is a paragraph,
// pieces side by side stand at tab stops (left, centred or right as laid out),
// fonts, sizes, bold, italic and underline are kept, images are embedded as
// PNG pictures, solid lines become paragraph borders, pages are separated by
// page breaks and the paper size is the page size.
QByteArray rtf(const Seiten& seiten);
void rtfSchreiben(const Seiten& seiten, const QString& datei); // throws basis::DruckFehler

} // namespace report
