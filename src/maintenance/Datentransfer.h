#pragma once
#include "basis/Fehler.h"
#include "maintenance/Textdatei.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace data {
class Verbindung;
class Zeile;
} // namespace data

namespace maintenance {

// A file or folder handed to a transfer driver does not exist.
class EDatencheck : public basis::Fehler {
  public:
    using basis::Fehler::Fehler;
};

// What the progress bar, the two counters and the status field show.
struct Fortschritt {
    QString status;
    int aktuell = 0; // lines (rows) done
    int gesamt = 0;  // lines (rows) in all
};
using Fortschrittsanzeige = std::function<void(const Fortschritt&)>;

// The end of a run. The caller shows `meldung` (completion or error) when it is not empty.
struct Laufergebnis {
    bool erfolgreich = false;
    QString meldung;
    QString fehler; // the error's own text
    int zeile = 0;  // file line (import) or rows written (export) at the error
};

// Reads a text file line by line and hands each data line to a callback, all
// inside one transaction on the connection: every line is stored or none.
class TImport {
  public:
    // Line text and data line number n (1 for the first data line).
    using Zeilenrueckruf = std::function<void(const QString& zeile, int n)>;

    // Raises EDatencheck "Importdatei existiert nicht !" for a missing file.
    void DateiSetzen(const QString& datei);
    const QString& datei() const { return m_datei; }

    data::Verbindung* verbindung = nullptr; // when set, the run is one transaction on it
    Zeilenrueckruf zeile;
    int ersteDatenzeile = 1;       // lines before it are skipped
    bool abschlussmeldung = false; // "Datenimport fertig !" in the result
    bool dateiLoeschen = false;    // after a successful run
    Zeichensatz zeichensatz = Zeichensatz::Automatisch;
    Fortschrittsanzeige fortschritt;

    // Never raises: an error rolls the transaction back and comes back in the result.
    Laufergebnis ausfuehren();
    // The code the last run read the file in.
    Zeichensatz gelesenerZeichensatz() const { return m_gelesen; }

  private:
    QString m_datei;
    Zeichensatz m_gelesen = Zeichensatz::Utf8;
};

// Writes a header line and one line per row of a query into a text file (CR LF),
// inside one transaction on the connection.
class TExportSqlAnAscii {
  public:
    // The line for one row; n counts from 1.
    using Zeilenschreiber = std::function<QString(const data::Zeile& zeile, int n)>;

    // Raises EDatencheck "Exportpfad existiert nicht !" when the file's folder does not exist.
    void DateiSetzen(const QString& datei);
    const QString& datei() const { return m_datei; }

    data::Verbindung* verbindung = nullptr; // the query runs on it
    bool inTransaktion = true;              // the run is one transaction on the connection
    QString sql;                            // the data set, with bound values
    QVariantList werte;
    QString kopfzeile; // written first when not empty
    Zeilenschreiber zeilenschreiber;
    std::function<void()> vorher, nachher;
    bool abschlussmeldung = false; // "Datenexport fertig !" in the result
    Zeichensatz zeichensatz = Zeichensatz::Utf8;
    Fortschrittsanzeige fortschritt;

    Laufergebnis ausfuehren();

  private:
    QString m_datei;
};

// One row as the SQL panel exports it: values separated by ";", German
// numbers (",", "." for thousands), dates "dd.MM.yyyy", booleans "Wahr" and
// "Falsch"; a value holding ";", a quote or a line break is quoted.
QString SqlExportZeile(const data::Zeile& zeile);

} // namespace maintenance
