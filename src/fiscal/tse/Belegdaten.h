#pragma once
#include "basis/Geld.h"

#include <QString>

namespace kasse {
struct TMwStAufteilung;
}

namespace tse {

inline constexpr const char* kKassenbeleg = "Kassenbeleg-V1";

// An amount as the process data write it: "0.00" style with a point, a
// leading minus for refunds.
QString Betragstext(basis::Geld betrag);

// "Beleg^<A>_<B>_<C>_0.00_<D>^<total>:Bar|Unbar": gross per VAT band (its VAT
// plus its net), the fourth slot always empty.
QString Prozessdaten(const kasse::TMwStAufteilung& mwst, basis::Geld gesamt, int zahlungsart);

// A TSE log time (Unix seconds) as "YYYY-MM-DDTHH:MM:SS.000Z".
QString Zeittext(qint64 unixzeit);

// What the TSE answered for one receipt.
struct Transaktionsdaten {
    QString clientId;
    QString vorgangsart = QLatin1String(kKassenbeleg);
    QString prozessdaten;
    qint64 transaktionsnummer = -1;
    qint64 signaturzaehler = -1;
    qint64 startzeit = -1, endzeit = -1; // Unix seconds
    QString algorithmus;
    QString signatur;  // Base64
    QString publicKey; // Base64
};

// The receipt's QR text: "V0;" and the eleven fields, separated by ";".
QString QrText(const Transaktionsdaten& t);

} // namespace tse
