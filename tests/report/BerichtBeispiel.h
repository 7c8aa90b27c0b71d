#pragma once
#include "report/Daten.h"

#include <QByteArray>
#include <QString>

// The sample receipt layout of the tests and benchmark, and data for it.
namespace beispiel {
QString layoutDatei(); // tests/report/daten/beispiel_bon.json
// A sale of n positions: position 2 has a discount, position 3 an extra
// text, position 4 a name that needs two lines; one payment and change.
report::Bindung bon(int positionen);
} // namespace beispiel

// Helpers of the engine tests that read output back with outside programs.
namespace lesen {
// pdftotext of the PDF (with -layout: columns kept).
QString pdfText(const QByteArray& pdf, bool spalten = true);
int pdfSeiten(const QByteArray& pdf);
// unrtf --text of the RTF, without its comment header.
QString rtfText(const QByteArray& rtf);
} // namespace lesen

// Compares text with tests/report/erwartet/<name>; ORVENPOS_ERWARTET_NEU=1 rewrites the file.
void mitErwartetVergleichen(const QString& name, const QString& text);
