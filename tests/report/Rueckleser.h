#pragma once
#include <QByteArray>
#include <QString>

// Helpers of the engine tests that read output back with outside programs.
namespace lesen {
// pdftotext of the PDF (with -layout: columns kept).
QString pdfText(const QByteArray& pdf, bool spalten = true);
int pdfSeiten(const QByteArray& pdf);
// The text unrtf finds in the RTF (through its HTML output, which keeps every character).
QString rtfText(const QByteArray& rtf);
} // namespace lesen

// Compares text with tests/report/erwartet/<name>; ORVENPOS_ERWARTET_NEU=1 rewrites the file.
void mitErwartetVergleichen(const QString& name, const QString& text);
