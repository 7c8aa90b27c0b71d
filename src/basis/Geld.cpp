/*
 * Implements fixed-point decimals held as whole counts of the smallest unit (cents for Geld,
 * thousandths for Menge, hundredths of a percent for Prozent): parsing from locale text or free
 * input, formatting, and the tax and line-amount helpers. Divisions go through rundenHalbGerade,
 * with products formed in 128 bits so no intermediate overflows.
 */
#include "basis/Geld.h"

#include "basis/Fehler.h"
#include "basis/Regional.h"

#include <cmath>
#include <limits>

namespace basis {

// Divides and rounds to nearest, ties to even: 25/10 gives 2, 35/10 gives 4, -35/10 gives -4. The
// sign moves into the numerator first so the checks below work with a positive divisor.
qint64 rundenHalbGerade(__int128 zaehler, __int128 nenner) {
    if (nenner < 0) zaehler = -zaehler, nenner = -nenner;
    // Nearly always both fit in 64 bits, where the processor divides them itself;
    // the 128-bit division is a library call many times slower (lists add up
    // tens of thousands of amounts).
    if (nenner < (__int128(1) << 62) && zaehler >= std::numeric_limits<qint64>::min() &&
        zaehler <= std::numeric_limits<qint64>::max()) {
        // A divisor below 2^62 keeps the doubled remainder inside 64 bits.
        const qint64 z = qint64(zaehler), n = qint64(nenner);
        qint64 q = z / n;
        const qint64 r = z % n;
        const qint64 doppelt = 2 * (r < 0 ? -r : r);
        // C++ division truncates toward zero and the remainder has the numerator's sign, so
        // rounding steps the quotient away from zero by one.
        if (doppelt > n || (doppelt == n && q % 2 != 0)) q += r < 0 ? -1 : 1;
        return q;
    }
    __int128 q = zaehler / nenner;
    __int128 r = zaehler % nenner; // same sign as zaehler
    const __int128 doppelt = 2 * (r < 0 ? -r : r);
    const int richtung = r < 0 ? -1 : 1;
    if (doppelt > nenner || (doppelt == nenner && (q % 2 != 0))) q += richtung;
    return qint64(q);
}

template <int S, class A> Dezimal<S, A> Dezimal<S, A>::ausDouble(double wert) {
    // NaN and infinities become zero; llround rounds halves away from zero, not to even.
    if (!std::isfinite(wert)) return {};
    return roh(qint64(std::llround(wert * double(kFaktor))));
}

template <int S, class A> bool Dezimal<S, A>::ausText(const QString& text, Dezimal& ergebnis) {
    const QLocale l = Regional::locale();
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool negativ = false;
    // One leading sign is accepted but no group separators, so "1.234,5" fails.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(l.negativeSign())) {
        negativ = true;
        t = t.mid(1).trimmed();
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1).trimmed();
    }
    const QString komma = l.decimalPoint();
    const qsizetype k = t.indexOf(komma);
    const QString ganz = k < 0 ? t : t.left(k);
    const QString bruch = k < 0 ? QString() : t.mid(k + komma.size());
    if (ganz.isEmpty() && bruch.isEmpty()) return false;
    for (const QString& teil : {ganz, bruch})
        for (QChar c : teil)
            if (!c.isDigit() || c.digitValue() < 0) return false;
    // At most 15 integer digits and 18 decimals keep zaehler below 10^33, so the multiplication by
    // kFaktor stays inside 128 bits.
    if (ganz.size() > 15) return false; // beyond what any amount of the register holds
    __int128 zaehler = 0;
    for (QChar c : ganz) zaehler = zaehler * 10 + c.digitValue();
    __int128 nenner = 1;
    for (QChar c : bruch.left(18)) {
        zaehler = zaehler * 10 + c.digitValue();
        nenner *= 10;
    }
    // For Geld "12,345" gives zaehler 12345 and nenner 1000; 1234500/1000 = 1234.5 rounds to 1234
    // cents.
    const qint64 w = rundenHalbGerade(zaehler * kFaktor, nenner);
    ergebnis = roh(negativ ? -w : w);
    return true;
}

namespace {

// Groups of a number written with a thousands separator: the first of one to
// three digits, every further one of exactly three.
bool gruppiert(const QString& ganz, QChar trenner) {
    const QStringList teile = ganz.split(trenner);
    if (teile.first().isEmpty() || teile.first().size() > 3) return false;
    for (qsizetype i = 1; i < teile.size(); ++i)
        if (teile[i].size() != 3) return false;
    return true;
}

bool nurZiffern(const QString& t) {
    // An empty string passes, so callers check emptiness themselves.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

// Reads typed input without the locale: currency sign, "EUR" and all spaces are dropped, a sign
// may lead or trail, and comma or point counts as decimal separator when the text leaves no doubt.
template <int S, class A> bool Dezimal<S, A>::ausEingabe(const QString& text, Dezimal& ergebnis, QString* grund) {
    auto nein = [grund](const QString& warum) {
        if (grund) *grund = warum;
        return false;
    };
    QString t = text;
    t.remove(QChar(0x20AC)).remove(QStringLiteral("EUR"), Qt::CaseInsensitive);
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    bool negativ = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212))) {
        negativ = true;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1);
    } else if (t.endsWith(QLatin1Char('-'))) {
        negativ = true;
        t.chop(1);
    }
    if (t.isEmpty()) return nein(QStringLiteral("keine Zahl"));
    const qsizetype kommas = t.count(QLatin1Char(',')), punkte = t.count(QLatin1Char('.'));
    QString ganz = t, bruch;
    if (kommas > 0 && punkte > 0) {
        // Both: the last one separates the decimals, the other groups the thousands.
        const QChar dezimal = t.lastIndexOf(QLatin1Char(',')) > t.lastIndexOf(QLatin1Char('.')) ? QLatin1Char(',')
                                                                                                 : QLatin1Char('.');
        const QChar gruppe = dezimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        // "1.234,56" gives 1234.56, "1,234.5" gives 1234.5, and "1.2.3,4" fails the grouping test.
        if (t.count(dezimal) > 1) return nein(QStringLiteral("mehrdeutig"));
        ganz = t.section(dezimal, 0, 0);
        bruch = t.section(dezimal, 1);
        if (!gruppiert(ganz, gruppe)) return nein(QStringLiteral("mehrdeutig"));
        ganz.remove(gruppe);
    } else if (kommas == 1) {
        // A lone comma is always decimal: for Geld "1,234" then fails the decimals limit.
        ganz = t.section(QLatin1Char(','), 0, 0);
        bruch = t.section(QLatin1Char(','), 1);
    } else if (kommas > 1) {
        return nein(QStringLiteral("mehrdeutig"));
    } else if (punkte == 1) {
        // ".234" and "1.23" are decimals; "1.234" is refused.
        ganz = t.section(QLatin1Char('.'), 0, 0);
        bruch = t.section(QLatin1Char('.'), 1);
        // "1.234": a thousand and more, or a number with three decimals?
        if (bruch.size() == 3 && !ganz.isEmpty()) return nein(QStringLiteral("mehrdeutig"));
    } else if (punkte > 1) {
        // Several points alone must be thousands groups: "1.234.567" gives 1234567.
        if (!gruppiert(t, QLatin1Char('.'))) return nein(QStringLiteral("keine Zahl"));
        ganz = t;
        ganz.remove(QLatin1Char('.'));
    }
    if ((ganz.isEmpty() && bruch.isEmpty()) || !nurZiffern(ganz) || !nurZiffern(bruch))
        return nein(QStringLiteral("keine Zahl"));
    // Extra decimals are refused, never rounded as in ausText.
    if (bruch.size() > S) return nein(QStringLiteral("höchstens %1 Nachkommastellen").arg(S));
    if (ganz.size() > 13) return nein(QStringLiteral("zu groß"));
    qint64 w = 0;
    for (QChar c : ganz) w = w * 10 + c.digitValue();
    // Pads the fraction with zeros to S digits: Geld ",5" gives 50 cents.
    for (int i = 0; i < S; ++i) w = w * 10 + (i < bruch.size() ? bruch[i].digitValue() : 0);
    ergebnis = roh(negativ ? -w : w);
    return true;
}

// Turns a refusal into a Fehler naming the field and the reason; only the three instantiations
// below exist.
template <class D> D EingabeLesen(const QString& text, const QString& feld) {
    D d;
    QString grund;
    if (!D::ausEingabe(text, d, &grund))
        throw Fehler(QStringLiteral("Die Eingabe „%1“ im Feld „%2“ ist keine gültige Zahl (%3).")
                         .arg(text.trimmed(), feld, grund));
    return d;
}
template Geld EingabeLesen<Geld>(const QString&, const QString&);
template Menge EingabeLesen<Menge>(const QString&, const QString&);
template Prozent EingabeLesen<Prozent>(const QString&, const QString&);

template <int S, class A> QString Dezimal<S, A>::text() const {
    const QLocale l = Regional::locale();
    const qint64 betrag = m_wert < 0 ? -m_wert : m_wert;
    QLocale mitGruppen = l;
    // DefaultNumberOptions switches the group separator on; only the integer part is grouped, the
    // remainder is padded to S digits, so -123456 cents give "-1.234,56" with point groups and
    // comma decimals.
    mitGruppen.setNumberOptions(QLocale::DefaultNumberOptions);
    QString s = mitGruppen.toString(betrag / kFaktor) + l.decimalPoint() +
                QStringLiteral("%1").arg(betrag % kFaktor, S, 10, QLatin1Char('0'));
    return m_wert < 0 ? l.negativeSign() + s : s;
}

// The member templates are defined in this file, so only these three types can use them.
template class Dezimal<2, GeldArt>;
template class Dezimal<3, MengeArt>;
template class Dezimal<2, ProzentArt>;

Geld PositionsBetrag(Menge menge, Geld preis, Prozent rabatt) {
    // cents = thousandths × cents × (10000 − hundredths of a percent) / (1000 × 10000)
    const __int128 zaehler = __int128(menge.wert()) * preis.wert() * (10000 - rabatt.wert());
    return Geld::roh(rundenHalbGerade(zaehler, __int128(1000) * 10000));
}

Geld MwStAusBrutto(Geld brutto, Prozent satz) {
    // VAT inside a gross is gross × rate / (100 % + rate): 11900 cents at 1900 give 1900 cents.
    if (satz.wert() == 0) return {};
    // A rate of -100 % leaves the gross as net, so the "VAT" is rate × gross.
    if (satz.wert() == -10000) return Geld::roh(rundenHalbGerade(__int128(brutto.wert()) * satz.wert(), 10000));
    return Geld::roh(rundenHalbGerade(__int128(brutto.wert()) * satz.wert(), 10000 + satz.wert()));
}

Geld NettoAusBrutto(Prozent satz, Geld brutto) {
    if (satz.wert() == 0 || satz.wert() == -10000) return brutto;
    // Example: 11900 cents at 19 % give 11900 × 10000 / 11900 = 10000 cents.
    return Geld::roh(rundenHalbGerade(__int128(brutto.wert()) * 10000, 10000 + satz.wert()));
}

// Nearest multiple of 5 cents: 123 gives 125, 122 gives 120; the divisor is odd, so no exact tie
// arises.
Geld RundenAufFuenfCent(Geld betrag) { return Geld::roh(rundenHalbGerade(betrag.wert(), 5) * 5); }

} // namespace basis
