/*
 * Keeps one process-wide QLocale, German by default, and a flag for where the currency symbol
 * stands, and formats amounts with both. setzen replaces the locale and symbolNachSetzen moves the
 * symbol; every later call reads the new values.
 */
#include "basis/Regional.h"

#include <cmath>

namespace basis {

namespace {
QLocale& aktuell() {
    static QLocale l = [] {
        QLocale d(QLocale::German, QLocale::Germany);
        d.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitLeadingZeroInExponent);
        return d;
    }();
    return l;
}
} // namespace

QLocale Regional::locale() { return aktuell(); }

namespace {
bool& nachgestellt() {
    static bool n = true;
    return n;
}
QString zusammen(bool negativ, const QString& betrag, const QString& symbol) {
    const QString minus = negativ ? QStringLiteral("-") : QString();
    if (nachgestellt()) return minus + betrag + QLatin1Char(' ') + symbol;
    return minus + symbol + QLatin1Char(' ') + betrag;
}
} // namespace

void Regional::symbolNachSetzen(bool nach) {
    nachgestellt() = nach;
}
bool Regional::symbolNach() {
    return nachgestellt();
}

void Regional::setzen(const QLocale& l) {
    aktuell() = l;
    // The options are applied again after the assignment because the copied locale brings its own,
    // so parsing through locale() keeps rejecting group separators such as "1.234".
    aktuell().setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitLeadingZeroInExponent);
}

QString Regional::betrag(double wert) {
    QLocale l = aktuell();
    // The options are reset on a copy, so the shared locale keeps its own. With the German locale,
    // 1234.5 gives "1.234,50".
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l.toString(wert, 'f', 2);
}

QString Regional::waehrung(double wert, const QString& symbol) {
    // The sign is taken off before formatting so the minus leads the whole text: -32.7 with "€"
    // gives "-32,70 €", or "-€ 32,70" with the symbol first.
    return zusammen(wert < 0, betrag(std::abs(wert)), symbol);
}

QString Regional::waehrung(Geld wert, const QString& symbol) {
    return zusammen(wert < Geld(), (wert < Geld() ? -wert : wert).text(), symbol);
}

} // namespace basis
