#pragma once
#include "basis/Fehler.h"
#include "register/Abschlussports.h"

#include <QDateTime>
#include <QString>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}
namespace kasse {
class Abschluss;
class Fiskalzustand;
enum class Fiskalmodus;
} // namespace kasse

namespace closing {

class Bondruck;

// Refused before anything was stored: show the text.
class StornoAbgelehnt : public basis::Fehler {
public:
    using basis::Fehler::Fehler;
};

// Rolled back; text() is what the user reads (sm_13 + the error), the audit
// log has sm_17 + the error.
class StornoZurueckgesetzt : public basis::Fehler {
public:
    using basis::Fehler::Fehler;
};

// Cancelling an open receipt ("BON-Storno"): a new receipt that mirrors it
// with negated quantities and amounts, under a new number and with the note
// "Storno von Barverkauf Nr. <n>". In one transaction it is written, booked
// into the cash book, signed (Austria) or logged by the TSE (Germany), and
// archived as RTF when the shop archives receipts. The steps are the
// completion's own (its ports), so a cancellation is signed, logged and booked
// exactly like a sale.
//
// A receipt that already has a cancellation is not cancelled again: two
// counter-receipts would take the sale off the day twice. A cancellation
// itself can be cancelled.
class Storno {
public:
    Storno(data::Tdm_datenbank& dm, const basis::Einstellungen& e, const kasse::Fiskalzustand& fiskal,
           const kasse::Abschluss& abschluss, Bondruck& bondruck);

    // Before the user is asked: the Austrian card must be ready (a refusal is
    // logged), the receipt open and not cancelled yet. Throws StornoAbgelehnt.
    void pruefen(int firma, int periode, int nummer);

    // Cancels the receipt; `zeit` is when the user pressed the button. Returns
    // the cancellation. Throws StornoAbgelehnt (nothing stored) or
    // StornoZurueckgesetzt (rolled back, logged).
    kasse::Beleg stornieren(int firma, int periode, int nummer, const QDateTime& zeit);

    // The number of the receipt that cancels this one; -1 when there is none.
    int stornoVon(int firma, int periode, int nummer);

    // The note a cancellation carries: sko_3 + the cancelled number.
    static QString Hinweis(int nummer);
    // The note of a receipt that replaces another with a new payment type.
    static QString ErsatzHinweis(int nummer);

    // A payment-type change as a fiscal step of its own (German mode): the
    // receipt is cancelled by a counter-receipt and issued again as a new
    // receipt with the new payment type, each a TSE transaction, in one
    // database transaction, both booked in the cash book; both print after
    // the commit. So every stored payment agrees with what the TSE signed.
    // Throws StornoAbgelehnt or StornoZurueckgesetzt like a cancellation.
    struct Zahlungsartwechsel {
        kasse::Beleg storno, ersatz;
        QString druckfehler; // both are stored; empty when both printed
    };
    Zahlungsartwechsel zahlungsartWechseln(int firma, int periode, int nummer, int zahlungsart, const QDateTime& zeit);

private:
    void kartePruefen(kasse::Fiskalmodus modus);
    QString tseVerworfen(const QString& grund);
    // After the rollback of a failed step: the TSE told, the failure logged (after `protokoll`), and thrown on.
    [[noreturn]] void zurueckgesetzt(const std::exception& e, const QString& protokoll);
    // The counter-receipt of a receipt, or (zahlungsart >= 0) its replacement with that payment type.
    kasse::Beleg zeilenSchreiben(int firma, int periode, int nummer, const QDateTime& zeit, kasse::Fiskalmodus modus,
                                 int zahlungsart = -1);
    kasse::Fiskalmodus modusPruefen();
    // Both steps of the completion a new receipt goes through: cash book and the fiscal device.
    void fiskalisieren(const kasse::Beleg& b, kasse::Fiskalmodus modus);

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    const kasse::Fiskalzustand& m_fiskal;
    const kasse::Abschluss& m_abschluss;
    Bondruck& m_bondruck;
};

} // namespace closing
