#pragma once
#include <QByteArray>
#include <QString>
#include <Qt>

class QAbstractItemModel;

namespace closing {

// The value of a cell as it is exported (a date-time, an amount in cents as
// report::Cent, a number, a text), given by the lists' models under this role.
// Without it the shown text is taken.
constexpr int kExportRolle = Qt::UserRole + 100;

enum class Exportformat {
    Csv,  // text, fields separated by ";"
    Txt,  // text, fields separated by a tab
    Html, // a table
    Pdf,  // the table on A4 pages
};

struct Exportoptionen {
    Exportformat format = Exportformat::Csv;
    bool ansi = true;         // text in the Windows code page 1252 ("ANSI"); false: UTF-8
    bool titelzeile = false;  // text formats: the column titles as the first record
    QString waehrung = QStringLiteral("€");
    QString titel;            // caption of HTML and PDF
};

// Exports the rows as the lists show them: every column of the model in its
// order, records ended by CR LF, dates "dd.mm.yyyy" (times "hh:mm:ss"), "."
// between thousands, "," before decimals, amounts with the currency symbol,
// truth values "Wahr" and "Falsch". Throws basis::Fehler when the file cannot
// be written.
void Exportieren(const QAbstractItemModel& modell, const Exportoptionen& optionen, const QString& datei);

// One cell as the export writes it.
QString Exporttext(const QVariant& wert, const QString& waehrung);

// Text in the Windows code page 1252; characters it lacks become "?".
QByteArray Windows1252(const QString& text);

// The file name extension of a format ("csv", "txt", "html", "pdf").
QString Endung(Exportformat format);

} // namespace closing
