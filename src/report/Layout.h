#pragma once
#include "basis/Fehler.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace report {

// Units are millimetres, font sizes points.
struct Schrift {
    QString name = QStringLiteral("Arial");
    double groesse = 10;
    bool fett = false;
    bool kursiv = false;
    bool unterstrichen = false;
    bool operator==(const Schrift&) const = default;
};

enum class Ausrichtung { Links, Mitte, Rechts };

struct BandSatz;

struct Element {
    enum class Art { Text, Feld, Summe, Bild, Linie, Unterbericht, Barcode };
    Art art = Art::Text;
    QString name;
    double x = 0, y = 0;
    double breite = -1; // -1: to the right edge of the band
    double hoehe = -1;  // -1: one line of its font (text kinds), the rule's own height (lines)
    Schrift schrift;
    Ausrichtung ausrichtung = Ausrichtung::Links;
    bool umbruch = false; // word wrap; the element and its region grow with the text
    bool umbruchZeichen = false; // wrap after any character (codes and signatures, at a fixed width)

    QString text;              // Text: fixed text
    QString feld;              // Feld, Summe, Bild, Barcode: data field
    QString parameter;         // Feld, Barcode: a report parameter instead of a field
    QString system;            // Feld: "seite" or "seiten" (page number, page count)
    QString format;            // Feld, Summe: display format
    bool ueberBericht = false; // Summe: over the whole report instead of the group
    bool anzahl = false;       // Summe: count rows instead of adding
    QString datei;             // Bild: image file (relative to the layout file)
    QString bild;              // Bild: run-time image name (default: the element name)
    bool strecken = false;     // Bild: fill the box instead of keeping the proportions
    bool textLinie = false;    // Linie: a rule of repeated characters instead of a solid line
    QString zeichen = QStringLiteral("-");
    double staerke = 0.2; // Linie: thickness of a solid line
    QString daten;        // Unterbericht: named data set
    QString schluessel,
        masterSchluessel; // Unterbericht: its rows where schluessel == master row's masterSchluessel
    std::shared_ptr<const BandSatz> unterbericht;
    bool ean13 = true;    // Barcode: EAN-13, else Code 39
    double modul = 0.33;  // Barcode: width of the narrowest bar (smaller when the symbol would not fit)
    bool klartext = true; // Barcode: the data in plain text under the bars

    int zeile = 0, spalte = 0; // where the element stands in the layout text
};

struct Region {
    QString name;
    bool sichtbar = true;
    QStringList sichtbarWenn; // any of: "Feld", "!Feld", "summe(Feld)", "!summe(Feld)"
    double hoehe = 0;         // least height
    QVector<Element> elemente;
};

struct Band {
    bool vorhanden = false;
    bool zusammenhalten = true; // move to the next page whole rather than split between regions
    bool neueSeite = false;     // start on a new page
    QVector<Region> regionen;
};

struct Gruppe {
    QString feld;
    bool neueSeite = false;
    Band kopf, fuss;
};

struct BandSatz {
    Band seitenkopf, titel, detail, zusammenfassung, seitenfuss;
    QVector<Gruppe> gruppen; // outermost first
};

struct Seitenformat {
    double breite = 80;
    double hoehe = 0; // 0: a roll, the page is as long as its content
    double links = 0, rechts = 0, oben = 0, unten = 0;
    int spalten = 1;           // detail bands filled across, then down
    double spaltenabstand = 0; // pitch of the columns
    double spaltenbreite = 0;  // width of a detail band in a column (default: the pitch)
    bool rolle() const { return hoehe <= 0; }
};

struct Layout {
    QString dokument;
    Seitenformat seite;
    Schrift schrift;
    BandSatz baender;
    QString ordner; // folder of the layout file, for relative image files
};

// A broken layout: the text says what and where ("Zeile 12, Spalte 7: ...").
class LayoutFehler : public basis::Fehler {
public:
    LayoutFehler(const QString& quelle, int zeile, int spalte, const QString& was);
    int zeile() const { return m_zeile; }
    int spalte() const { return m_spalte; }
    const QString& was() const { return m_was; }

private:
    int m_zeile, m_spalte;
    QString m_was;
};

// Reads a layout file; throws LayoutFehler (also for a missing file, at line 0).
Layout LayoutLaden(const QString& datei);
// Reads a layout from its text; quelle names it in errors.
Layout LayoutAusText(const QByteArray& text, const QString& quelle = QStringLiteral("Layout"));

// The layout file, or the built-in layout when the file is missing or broken.
struct GeladenesLayout {
    Layout layout;
    bool eingebaut = false; // the built-in layout is used
    QString grund;          // why (the error text), for the audit log
};
// The built-in layout itself must be valid (else LayoutFehler).
GeladenesLayout LayoutLaden(const QString& datei, const QByteArray& eingebautesLayout);

} // namespace report

Q_DECLARE_METATYPE(report::Layout)
