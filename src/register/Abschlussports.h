#pragma once
#include "basis/Fehler.h"
#include "basis/Geld.h"

#include <QDateTime>
#include <QString>
#include <array>

// The steps that other parts of the register add to completing a sale. Each
// is a small interface the core object plugs in; the completion calls them in
// a fixed order and knows nothing of how they work.
namespace kasse {

// The five buttons that complete a sale.
enum class Zahlknopf { Speichern, Bargeld, Bankomat, Kreditkarte, Gutschrift };
int ZahlungsartVon(Zahlknopf knopf);
// Every button but "SPEICH." prints the receipt.
bool DruecktBeleg(Zahlknopf knopf);

// VAT split of one sale over the rates A to D.
struct TMwStAufteilung {
    basis::Geld Gesamt;
    basis::Geld MwStA, MwStB, MwStC, MwStD;
    basis::Geld NettoA, NettoB, NettoC, NettoD;

    basis::Geld mwst(int band) const; // band 0..3 = A..D
    basis::Geld netto(int band) const;
    // Gross of a band: its VAT plus its net.
    basis::Geld brutto(int band) const { return mwst(band) + netto(band); }
};

// What the steps know of the sale being stored.
struct Beleg {
    int firma = 1, periode = 20120101, kassa = 1;
    int nummer = -1; // drawn inside the transaction
    Zahlknopf knopf = Zahlknopf::Speichern;
    int zahlungsart = 0;
    QDateTime zeit; // read once, used everywhere
    basis::Geld gesamtbetrag;
    // Cash the customer handed over (0: not entered); the receipt shows it with the change.
    basis::Geld gegeben;
    TMwStAufteilung mwst;
    QString kassenId;
    bool startbeleg = false;
    // A cancellation: signed as one, and logged in a TSE transaction of its own.
    bool storno = false;
    // Replaces another receipt (a payment-type change): a TSE transaction of its own.
    bool ersatz = false;
    // The sale is stored but its receipt could not be printed: what the cashier reads.
    QString druckfehler;
    // The sale is stored, but its signing had something to say (the card failed): what the cashier reads.
    QString fiskalhinweis;
    // Printed, but with the placeholders of a new installation in its header: what the owner reads.
    QString druckhinweis;
    // Signed (Austria) or logged by the TSE (Germany): the law wants a receipt for every such sale.
    bool fiskal = false;
    bool druckt() const { return fiskal || DruecktBeleg(knopf); }
};

// A step whose set-up can be checked before any sale needs it (printer there,
// card program found, ...). Empty text: fine.
class Port {
public:
    virtual ~Port() = default;
    virtual QString konfigurationPruefen() const { return {}; }
};

// Card payment through the terminal, before the sale's write transaction
// starts (the customer may take minutes; no register waits for that).
class Kartenterminal : public Port {
public:
    enum class Ergebnis { Genehmigt, Abgelehnt };
    struct Antwort {
        Ergebnis ergebnis = Ergebnis::Genehmigt;
        QString text; // what the cashier reads when declined
    };
    // Declined: the terminal step has written its audit entry; the completion
    // shows the text once and stores nothing. A failure to reach the terminal raises.
    virtual Antwort bezahlen(basis::Geld betrag) = 0;
};

// Austrian signing and chaining of the receipt.
class Belegsignierer : public Port {
public:
    // Before the transaction: a register that may not sign any more refuses
    // here (AbschlussAbgelehnt); a card that is back after an outage is taken
    // into use, with the receipts that must come first.
    virtual void vorbereiten() {}
    // After the commit: what the cashier must read about the signing (the card
    // failed during this receipt, ...); empty when nothing.
    virtual QString hinweisAbholen() { return {}; }
    // Inside the transaction, after the rows: reads the previous receipt of the
    // register, signs, and stores the signature on the receipt's rows.
    virtual void signieren(const Beleg& beleg) = 0;
};

// German TSE: finishes the transaction opened with the first position and
// stores its data on the receipt's rows.
class TseAbschluss : public Port {
public:
    virtual void abschliessen(const Beleg& beleg) = 0;
    // The database transaction that holds what `abschliessen` signed committed.
    virtual void gespeichert() noexcept {}
    // It rolled back: a transaction the TSE finished already is recorded as
    // abandoned, outside the failed transaction. Returns what the cashier
    // reads about it (empty when nothing had been signed).
    virtual QString verworfen(const QString& grund) noexcept {
        (void)grund;
        return {};
    }
};

// Receipt, RTF archive and tickets, as the settings and the button ask.
class Belegdrucker : public Port {
public:
    // Before the transaction: find printers and load layouts, so nothing slow
    // runs while the database is locked.
    virtual void vorbereiten() {}
    virtual void drucken(const Beleg& beleg) = 0;
    // After drucken: what the receipt printed that the owner should know of (placeholders); empty when nothing.
    virtual QString hinweisAbholen() { return {}; }
};

// The cash book entries of the sale.
class Kassenbuchung : public Port {
public:
    virtual void buchen(const Beleg& beleg) = 0;
};

// The cash drawer on the receipt printer. It opens once the sale is stored: a
// paid sale is never lost for a drawer, whose failure the drawer says itself.
class Geldlade : public Port {
public:
    virtual void vorbereiten() {}
    // Never raises; false when the drawer could not be reached.
    virtual bool oeffnen() = 0;
};

// A check before anything is written failed: show the text, nothing else happened.
class AbschlussAbgelehnt : public basis::Fehler {
public:
    using basis::Fehler::Fehler;
};

// The sale was rolled back; text() is what the register shows (sm_13 + error).
class AbschlussZurueckgesetzt : public basis::Fehler {
public:
    using basis::Fehler::Fehler;
};

} // namespace kasse
