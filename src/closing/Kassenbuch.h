#pragma once
#include "basis/Geld.h"
#include "register/Abschlussports.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace basis {
class Einstellungen;
struct Anwendungszustand;
} // namespace basis
namespace data {
class Tdm_datenbank;
}

namespace closing {

// One line of the cash book as the tab lists it.
struct Kassenbucheintrag {
    int ID_Kassenbuch = 0;
    QString Belegnummer, Vorgang;
    QDateTime Datum;
    double Umsatzsteuer = 0; // the rate in percent, as stored
    basis::Geld EinnahmenBrutto, EnthalteneUmsatzsteuer, AusgabenBrutto, EnthalteneVorsteuer, AusgabenNetto;
    int Zahlungsart = 0;
};

// The cash of a period: carry-forward from before, deposits and withdrawals
// in it, and the balance. Cash entries count: cash sales, deposits and
// withdrawals (payment type 0) and credit notes (5), which are settled in cash.
struct Kassenstand {
    basis::Geld Uebertrag, Einlagen, Entnahmen;
    basis::Geld stand() const { return Uebertrag + Einlagen - Entnahmen; }
};

// A deposit or withdrawal as the fiscal log sees it; amounts are positive for a deposit.
struct Kassenbewegung {
    int kassenbuch = -1; // ID_Kassenbuch of the entry
    int firma = 1;
    bool einlage = true;
    QString vorgang;
    basis::Geld betrag, mwst;
    basis::Prozent satz;
    QDateTime zeit;
};

// Where a deposit or withdrawal is logged besides the cash book (the German
// TSE's "SonstigerVorgang"). It logs inside the entry's transaction, before it
// commits, and learns afterwards whether the entry was stored.
class Kassenbewegungsprotokoll {
public:
    virtual ~Kassenbewegungsprotokoll() = default;
    // Whether entries are to be logged now (mode on and device ready).
    virtual bool aktiv() const = 0;
    virtual void protokollieren(const Kassenbewegung& b) = 0;
    virtual void gespeichert() noexcept {}
    // The entry was rolled back after it was logged: returns what the user reads about it.
    virtual QString verworfen(const QString& grund) noexcept {
        (void)grund;
        return {};
    }
};

// The cash book: sales and cancellations booked per VAT category, deposits and
// withdrawals by hand, and the sums of a period. It is the completion's cash
// book step as well.
class Kassenbuch : public kasse::Kassenbuchung {
public:
    Kassenbuch(data::Tdm_datenbank& dm, const basis::Einstellungen& e, const basis::Anwendungszustand& zustand);

    void protokollSetzen(Kassenbewegungsprotokoll* p) { m_protokoll = p; }

    // One entry per VAT category with a net amount, "Umsatz" for sales.
    void KassenbuchBuchen(int firma, int periode, int belegnummer, int zahlungsart, const QDateTime& datum,
                          const kasse::TMwStAufteilung& betraege, const QString& vorgang);
    // The completion's step: the sale booked inside its transaction.
    void buchen(const kasse::Beleg& beleg) override;

    // A deposit ("Einlage") or withdrawal ("Entnahme") entered by hand, dated
    // now; logged where the fiscal rules want it in the same transaction, so
    // an entry is stored with its fiscal log or not at all.
    Kassenbucheintrag einlage(const QString& beleg, const QString& vorgang, basis::Geld betrag, basis::Prozent satz);
    Kassenbucheintrag entnahme(const QString& beleg, const QString& vorgang, basis::Geld betrag, basis::Prozent satz);
    // A wrong deposit or withdrawal is taken back by its counter-entry: the
    // other kind with the same amount, rate and reason, "Gegenbuchung Nr. <id>"
    // as its receipt, logged like any entry. An entry of a sale, a counter-entry
    // and an entry already taken back are refused (Fehler).
    Kassenbucheintrag gegenbuchen(int firma, int id);
    static QString GegenbuchungBeleg(int id);

    // The entries of whole days from `von` to `bis`, newest first; all
    // payment types unless `nurBar`.
    QList<Kassenbucheintrag> eintraege(int firma, const QDate& von, const QDate& bis, bool nurBar);
    // Carry-forward before `von` (archived entries included) and the cash of the period.
    Kassenstand stand(int firma, const QDate& von, const QDate& bis);
    // The cash the cash book expects in the drawer now: from the last closing
    // that kept its cash (counted or expected) on, the entries booked since.
    static basis::Geld bestand(data::Tdm_datenbank& dm, int firma);

    // The cash deposits and withdrawals booked by hand for a closing (by its
    // number), the difference of a cash count not among them.
    struct Bewegungen {
        basis::Geld einlagen, entnahmen, differenz;
    };
    Bewegungen bewegungen(int firma, int abrechnungsnummer);
    // A cash count before the closing `abrechnungsnummer`: the difference to
    // the expected cash booked as "Differenz Soll/Ist" (a deposit when more was
    // counted, a withdrawal when less); nothing when they agree. Returns the
    // expected cash and the entry (ID 0: none).
    struct Zaehlung {
        basis::Geld soll;
        Kassenbucheintrag eintrag;
    };
    Zaehlung zaehlen(int firma, int abrechnungsnummer, basis::Geld gezaehlt);
    static QString ZaehlungBeleg(int abrechnungsnummer);

private:
    Kassenbucheintrag handbuchung(bool einlage, const QString& beleg, const QString& vorgang, basis::Geld betrag,
                                  basis::Prozent satz);

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    const basis::Anwendungszustand& m_zustand;
    Kassenbewegungsprotokoll* m_protokoll = nullptr;
};

} // namespace closing
