#pragma once
#include "basis/Geld.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

namespace closing {

// Totals of receipts: gross, cash part and VAT and net per rate A to D.
struct TAbrechnungsSummen {
    basis::Geld Brutto, Brutto2;
    basis::Geld MwStA, MwStB, MwStC, MwStD;
    basis::Geld NettoA, NettoB, NettoC, NettoD;
    TAbrechnungsSummen& operator+=(const TAbrechnungsSummen& b);
    basis::Geld mwst(int band) const;
    basis::Geld netto(int band) const;
};

// Sales of one exhibitor (article group) in a closing or a period.
struct Ausstellersumme {
    int Artikelgruppe = 0;
    QString Name_AG;
    basis::Menge Menge;
    basis::Geld Betrag;
};

// A closing as the lists show it.
struct Abrechnungskopf {
    int Firma = 1, Kassa = 1, TagesabrechnungNummer = 0;
    QDateTime Tagesabrechnung;
};

// One receipt as the receipt lists show it: every row of a receipt repeats its totals.
struct Bonzeile {
    int Firma = 1, Kassa = 1, Periode_bv = 0, Barverkauf_nr = 0;
    QDateTime Erfassung;
    int Zahlungsart = 0;
    basis::Geld BarBetragGesamt;
    int KundeBruttoNetto = 0;
    std::array<basis::Geld, 4> MwSt{}, Netto{}; // bands A to D
    QDateTime Tagesabrechnung;                  // the null time while open
    int TagesabrechnungNummer = 0;
};

// The sums a closing kept for one payment type.
struct Zahlartsumme {
    Abrechnungskopf abrechnung;
    int Zahlungsart = 0;
    int Belege = 0;
    TAbrechnungsSummen summen;
};

// The payment type's name in lists and reports ("BARZAHLUNG", ...); empty outside 0 to 5.
QString ArtZahlung(int zahlungsart);

class Kassenschnitt;

// The daily closing "KASSE ABRECHNEN" and the sums over stored sales.
//
// A closing seals the open sales of one register. While doing so it keeps
// what it summed (per payment type and per exhibitor, in the tables
// Tagesabrechnungen, TagesabrechnungSummen and TagesabrechnungAussteller): a
// closed sale never changes, so lists and reports over months and years read
// those few rows instead of every position again. Every sum counts a receipt
// once, however many rows it has, and only payment types 0 to 5.
class Tagesabrechnung {
public:
    Tagesabrechnung(data::Tdm_datenbank& dm, const basis::Einstellungen& e);

    // The next closing number of the company over all its registers (1 for the first).
    int NaechsteTagesabrechnungNummer(int firma);
    // The open receipts of a register.
    basis::Geld SummeOffeneBons(int firma, int kassa);
    // One closing, identified by company, register and time stamp.
    TAbrechnungsSummen SummeTagesabrechnung(int firma, int kassa, const QDateTime& tagesabrechnung);
    basis::Geld SummeTagesabrechnungZahlart(int firma, int kassa, const QDateTime& tagesabrechnung, int zahlungsart);
    // The closings of whole days from `von` to `bis` of the registers `vonKassa` to `bisKassa`; Brutto2 stays 0.
    TAbrechnungsSummen SummeTagesabrechnungen(int firma, int vonKassa, int bisKassa, const QDate& von,
                                              const QDate& bis);
    // The same period's closings, newest first (the closings list).
    QList<Abrechnungskopf> Tagesabrechnungen(int firma, int vonKassa, int bisKassa, const QDate& von, const QDate& bis);
    // Sales by exhibitor: of one closing, or of every closing in a period.
    QList<Ausstellersumme> AusstellerDerTagesabrechnung(int firma, int kassa, const QDateTime& tagesabrechnung);
    QList<Ausstellersumme> AusstellerDesZeitraums(int firma, int vonKassa, int bisKassa, const QDate& von,
                                                  const QDate& bis);
    // The same for the open sales of a register, worked out from their rows.
    QList<Ausstellersumme> AusstellerOffen(int firma, int kassa);
    // The kept sums of every closing in the period, by payment type (then time).
    QList<Zahlartsumme> SummenJeZahlungsart(int firma, int vonKassa, int bisKassa, const QDate& von, const QDate& bis);

    // The receipts of the counted payment types, one line each, by payment
    // type and newest first: the open ones of a register, those of one closing.
    QList<Bonzeile> Tagesbons(int firma, int kassa);
    QList<Bonzeile> TagesabrechnungDetails(int firma, int kassa, const QDateTime& tagesabrechnung);

    struct Ergebnis {
        int nummer = 0;
        QDateTime zeit;
        int belege = 0; // receipts closed (0: nothing was open, nothing written)
    };
    // Closes every open row of the register with the closing's time, number,
    // first and last receipt and location record, in one transaction; throws
    // Fehler and changes nothing on failure.
    // It keeps the cash the cash book expects (`soll`, worked out when not
    // given) and, when the owner counted, the counted cash.
    Ergebnis abrechnen(int firma, int kassa, const QDateTime& zeit, std::optional<basis::Geld> soll = {},
                       std::optional<basis::Geld> gezaehlt = {});

    struct Lauf {
        Ergebnis ergebnis;
        bool abgerechnet = false; // the closing was committed
        QString fehler;           // what the user reads (sm_13 and the error), empty when all went well
    };
    // "KASSE ABRECHNEN": the closing, then the card terminal's end-of-day when
    // it is switched on. A failure is written to the audit log and returned;
    // after the commit the closing stays whatever the terminal says.
    Lauf kasseAbrechnen(int firma, int kassa, const QDateTime& zeit, Kassenschnitt* schnitt,
                        std::optional<basis::Geld> soll = {}, std::optional<basis::Geld> gezaehlt = {});
    // The cash a closing kept: expected, counted (nullopt: not counted or an older closing).
    struct Bargeld {
        std::optional<basis::Geld> soll, gezaehlt;
    };
    Bargeld bargeld(const Abrechnungskopf& k);

    // Closings the sums tables do not know yet (made before they existed):
    // their sums are worked out from the sale rows, archived ones included.
    // Returns how many closings were added.
    int summenNachtragen();

    // The location record of a closing: name, street, (postcode), town, country,
    // tax number, register id and, when the shop has one, the VAT id, each
    // followed by ";" and without ";" inside.
    static QString SteuerID(const basis::Einstellungen& e);

private:
    QList<Bonzeile> bonzeilen(const QString& sql, const QVariantList& werte);

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
};

} // namespace closing
