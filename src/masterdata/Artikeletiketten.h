#pragma once
#include "report/Daten.h"
#include "report/Drucksystem.h"
#include "report/Layout.h"
#include "report/Seiten.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Tdm_datenbank;
}

namespace masterdata {

// "Barcode andrucken" (rg_barcode), by item index.
enum class Etikettenbarcode { Keiner = 0, Ean13 = 1, Code39 = 2 };

// The stored settings of the label form. They live in the register's INI file
// in a group of their own, beside (not among) the main window's settings.
struct Etiketteneinstellungen {
    static inline const QString kGruppe = QStringLiteral("Tfrm_ArtikelEtiketten");

    QString drucker = QStringLiteral("Default"); // cb_drucker
    QString papier = QStringLiteral("Custom");   // cb_papier
    QString zufuhr = QStringLiteral("Default");  // cb_zufuhr
    int anzahl = 1;                              // ed_anzahl: runs of a print on the group page, 1 to 10
    Etikettenbarcode barcode = Etikettenbarcode::Ean13;
    bool f4 = false;                             // cb_f4: "s" before the Code 39 data
    bool autoEan13 = false;                      // cb_autoean13
    bool gruppenkopf = true;                     // cb_gruppenkopf
    QString praefix = QStringLiteral("4300000"); // cb_1 .. cb_7: country and company code of new codes

    // Missing or unusable values keep their defaults; an empty printer, paper
    // or source becomes "Default", "Custom", "Default".
    static Etiketteneinstellungen laden(const QString& iniDatei);
    void speichern(const QString& iniDatei) const;
};

// What the form asks for: its pages and the settings.
struct Etikettenwahl {
    bool einzelartikel = false; // page "spezieller Artikel", else "Alle Artikel in Artikelgruppe"
    bool alleGruppen = true;    // rg_artikelgruppe "Alle Artikelgruppen", else "Spezielle Artikelgruppe"
    int artikelgruppe = 0;      // ed_artikelgruppe
    QString artikel;            // ed_artikel
    int druckanzahl = 1;        // the pressed "Druckanzahl" button: 1, 2, 3, 4, 5 or 10
    Etiketteneinstellungen e;
};

// One preview or print run of the labels.
struct Etikettenlauf {
    bool keineDaten = false;          // nothing to print: "keine Daten für Druck!"
    std::optional<QString> neuerCode; // the in-store code the article was given first
    int etiketten = 0;                // labels of one run (rows)
    int laeufe = 0;                   // runs of the report (print jobs when printing)
    report::Seiten seiten;
    QList<report::Druckergebnis> drucke;
};

// Shelf and price labels of the register's articles: the label rows, the
// barcode data of each label, new in-store EAN-13 codes and the runs.
class Artikeletiketten {
public:
    static inline const QString kKeineDaten = QStringLiteral("keine Daten für Druck!");

    explicit Artikeletiketten(data::Tdm_datenbank& dm, QString waehrung = QStringLiteral("€"));

    // The exhibitor list of the group page: every article group, by name.
    struct Gruppe {
        int Artikelgruppe = 0;
        QString Name_AG;
    };
    QList<Gruppe> gruppen() const;

    // The smallest n + 1 whose n is the five-digit part of a 13-character code
    // with this prefix while n + 1 is not; 0 when no such code exists. Parts
    // that are not five digits and codes of other prefixes are not counted.
    // 100000 means the part 99999 is taken and nothing after it is free.
    int freieNummer(const QString& praefix) const;
    // A new in-store code: prefix, the free five-digit part, GS1 check digit.
    // Raises Fehler for a prefix that is not seven digits, and when the free
    // number would leave the five digits (no code is made then).
    QString neuerCode(const QString& praefix) const;
    // Gives the article a new code when it exists and has none; the code stored.
    std::optional<QString> codeVergeben(const QString& artikel, const QString& praefix);

    // The label rows of the page and barcode choice, with the barcode data of each label.
    report::Daten daten(const Etikettenwahl& w) const;
    // The rows, the regions to show and the price format of one run.
    report::Bindung bindung(const Etikettenwahl& w, report::Daten daten) const;
    // Sample data for the designer: the first articles, else a made-up one.
    report::Bindung beispiel(const Etiketteneinstellungen& e) const;

    // EAN-13 barcode data of a label: the code when it has at least 13 characters, else "0000000000000".
    static QString ean13Daten(const QString& eanCode);
    // Code 39 barcode data: the code, with "s" in front when asked for.
    static QString code39Daten(const QString& eanCode, bool f4);
    // How often the report runs: once for a preview; a print on the group page
    // ed_anzahl times, on the article page as often as the pressed button says.
    static int laeufe(const Etikettenwahl& w, bool drucken);

    // Preview ("Vorschau", drucken false: the pages only) or print ("Drucken"):
    // the automatic code first (article page, when switched on), the rows, the
    // layout (read before each run), then the pages and the print jobs on the
    // printer, paper and source of the settings, one copy each.
    Etikettenlauf ausfuehren(const Etikettenwahl& w, bool drucken, const std::function<report::Layout()>& layout,
                             report::Drucksystem* drucker = nullptr);

private:
    data::Tdm_datenbank& m_dm;
    QString m_waehrung;
};

} // namespace masterdata
