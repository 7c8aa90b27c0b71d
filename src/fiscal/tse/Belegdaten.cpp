/*
 * Formats the text pieces a TSE receipt carries: amounts in cents become point-decimal strings,
 * gross amounts per VAT band become the process data, log times become UTC ISO strings, and QrText
 * joins one transaction's fields into the QR code's semicolon-separated list.
 */
#include "fiscal/tse/Belegdaten.h"

#include "register/Abschlussports.h"

#include <QDateTime>
#include <QStringList>

namespace tse {

QString Betragstext(basis::Geld betrag) {
    const qint64 cent = betrag.wert();
    // Sign and magnitude are split so that division and remainder work on a non-negative value:
    // -1234 cents gives "-", 12 and 34, i.e. "-12.34"; 5 cents gives "0.05" through the padding to
    // two digits.
    const qint64 betragAbs = cent < 0 ? -cent : cent;
    return QStringLiteral("%1%2.%3")
        .arg(cent < 0 ? QStringLiteral("-") : QString())
        .arg(betragAbs / 100)
        .arg(betragAbs % 100, 2, 10, QLatin1Char('0'));
}

QString Prozessdaten(const kasse::TMwStAufteilung& mwst, basis::Geld gesamt, int zahlungsart) {
    // Bands 0 to 2 fill the first three slots and band 3 the fifth; the fourth is the literal
    // "0.00". Any zahlungsart other than 0 is written as Unbar.
    const QStringList betraege{Betragstext(mwst.brutto(0)), Betragstext(mwst.brutto(1)),
                               Betragstext(mwst.brutto(2)), QStringLiteral("0.00"),
                               Betragstext(mwst.brutto(3))};
    return QStringLiteral("Beleg^") + betraege.join(QLatin1Char('_')) + QLatin1Char('^') +
           Betragstext(gesamt) + QLatin1Char(':') +
           (zahlungsart == 0 ? QStringLiteral("Bar") : QStringLiteral("Unbar"));
}

QString Zeittext(qint64 unixzeit) {
    return QDateTime::fromSecsSinceEpoch(unixzeit, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral(".000Z");
}

QString QrText(const Transaktionsdaten& t) {
    // The key ends the text without a line end: a line break inside the code
    // breaks readers that split it into fields.
    return QStringList{QStringLiteral("V0"),
                       t.clientId,
                       t.vorgangsart,
                       t.prozessdaten,
                       QString::number(t.transaktionsnummer),
                       QString::number(t.signaturzaehler),
                       Zeittext(t.startzeit),
                       Zeittext(t.endzeit),
                       t.algorithmus,
                       QStringLiteral("unixTime"),
                       t.signatur,
                       t.publicKey.trimmed()}
        .join(QLatin1Char(';'));
}

} // namespace tse
