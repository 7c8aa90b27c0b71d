#pragma once
#include "basis/Fehler.h"
#include "basis/Geld.h"
#include "register/ArtikelDatenX.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

namespace kasse {

class Kundenanzeige;

// One position of the sale being entered (a row of the local table).
struct Position {
    int id = 0;
    QString artikel, artikelName, text, einheit, info, zusatztext1;
    basis::Menge menge;
    basis::Geld preis;
    basis::Prozent rabatt;
    double einkaufspreis = 0;
    // The position's amount, rounded once: the grid, the total and the stored sale agree.
    basis::Geld betrag() const { return basis::PositionsBetrag(menge, preis, rabatt); }
};

// What a scanned code asks for: the code to look up and an optional weight or price.
struct Barcode {
    QString suchcode;
    std::optional<basis::Menge> menge;
    std::optional<basis::Geld> preis;
};

// An unknown barcode: the register beeps before showing the message.
class BarcodeUnbekannt : public basis::Fehler {
public:
    using basis::Fehler::Fehler;
};

// What receipts, the fiscal formats and the screen hold: a position up to
// 999.999,99 either way, the sale's total and the cash given up to 9.999.999,99.
namespace Grenze {
constexpr basis::Geld Betrag = basis::Geld::roh(99'999'999);
constexpr basis::Geld Summe = basis::Geld::roh(999'999'999);
constexpr basis::Geld Gegeben = Summe;
constexpr basis::Menge Menge = basis::Menge::roh(99'999'000);
} // namespace Grenze

// Keypad tags of the register's number pad.
namespace Taste {
constexpr int Komma = 10, Minus = 100, Loeschen = 200, Bar = 300, Menge = 400, Preis = 500, Rabatt = 600;
}

// The sale being entered: positions in the local table, the keypad, the
// running total, cash given and change. Errors are thrown as Fehler with the
// catalogue text; nothing changes when one is thrown.
class Verkauf : public QObject {
    Q_OBJECT
public:
    Verkauf(data::Tdm_datenbank& dm, const basis::Einstellungen& e, Kundenanzeige& anzeige, QObject* eltern = nullptr);

    // Reads the local table again (e.g. positions left by an earlier run).
    void laden();
    const QVector<Position>& positionen() const { return m_positionen; }
    int auswahl() const { return m_auswahl; }
    void auswahlSetzen(int zeile);
    void auswahlHoch();
    void auswahlRunter();

    void ArtikelHinzufuegen(const TArtikelDatenX& artikel);
    void BarcodeEingeben(const QString& eingabe);
    // In-store codes: prefix check and weight or price digits.
    static Barcode BarcodeAuswerten(const QString& code, const basis::Einstellungen& e);

    const QString& bar() const { return m_bar; }
    void tasteDruecken(int tag);
    void ZusatztextSetzen(const QString& text);
    void PositionLoeschen();
    void NeuerVerkauf();
    // The sale was stored: a new one begins, the customer display keeps its lines.
    void abgeschlossen();
    void Abbrechen(const QString& verkaeufer);

    void Geldtaste(basis::Geld betrag);
    void Zahlentaste(const QString& beschriftung);

    basis::Geld gesamtbetrag() const { return m_gesamt; }
    basis::Geld baranzeige() const { return m_bargeld; }
    basis::Geld wechselgeld() const { return m_wechselgeld; }
    // VAT per rate A to D, shown once a sale is stored; a change of the positions clears them.
    const std::array<basis::Geld, 4>& mwst() const { return m_mwst; }
    void mwstSetzen(const std::array<basis::Geld, 4>& mwst);
    // The total of the positions as the register computes it (five-cent mode included).
    basis::Geld summe(const QVector<Position>& positionen) const;
    // While a sale is being stored the total is not recomputed.
    void speichernLaeuft(bool an) { m_speichern = an; }
    bool speichern() const { return m_speichern; }
    bool fuenfCent() const;

signals:
    void geaendert();
    void positionEingefuegt();

private:
    template <class Wert> Wert tastenwert(const char* fehlerId) const;
    void hinzufuegen(const QString& artikel, const QString& name, const QString& einheit, basis::Menge menge,
                     basis::Geld preis);
    void zeileSchreiben(const Position& p);
    void alleLoeschen();
    // Refuses (Fehler, nothing changed) positions or a total beyond what the register holds.
    void grenzenPruefen(const QVector<Position>& positionen) const;
    static void gegebenPruefen(basis::Geld gegeben);
    void neuerVerkaufZuruecksetzen();
    void summeBerechnen();
    void wechselgeldBerechnen();

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    Kundenanzeige& m_anzeige;
    QVector<Position> m_positionen;
    int m_auswahl = -1;
    QString m_bar = QStringLiteral("0");
    basis::Geld m_gesamt, m_bargeld, m_wechselgeld;
    std::array<basis::Geld, 4> m_mwst{};
    bool m_speichern = false;
};

} // namespace kasse
