#pragma once
#include <QString>
#include <QtGlobal>
#include <compare>

namespace basis {

// Exact decimal numbers with a fixed count of decimals, held as a scaled
// integer: money in cents, quantities in thousandths, percentages in
// hundredths. Doubles appear only where a DOUBLE column of the database is
// read or written.
template <int Stellen, class Art> class Dezimal {
public:
    static constexpr qint64 kFaktor = Stellen == 2 ? 100 : Stellen == 3 ? 1000 : 10000;

    constexpr Dezimal() = default;
    static constexpr Dezimal roh(qint64 wert) {
        Dezimal d;
        d.m_wert = wert;
        return d;
    }
    // A stored double, to the nearest unit (stored values are already rounded,
    // so any representation error of the double disappears here).
    static Dezimal ausDouble(double wert);
    // "12,50", "-3", "0,5" in the register's locale; false when it is no number.
    // More decimals than the type holds are rounded half to even.
    static bool ausText(const QString& text, Dezimal& ergebnis);
    // What a person typed, read as a German user means it: "1,80", "1.80",
    // "1.234,50", "1234.5", "50.00", "12,50 €", "-3". Refused (false, with the
    // reason) when the text is no number, is ambiguous ("1.234", "1,234.5,6"),
    // has more decimals than the type holds, or is beyond what the register holds.
    static bool ausEingabe(const QString& text, Dezimal& ergebnis, QString* grund = nullptr);

    constexpr qint64 wert() const { return m_wert; }
    double alsDouble() const { return double(m_wert) / double(kFaktor); }
    // ",0.00" style in the register's locale: thousands separator, all decimals.
    QString text() const;

    constexpr bool istNull() const { return m_wert == 0; }
    constexpr Dezimal operator-() const { return roh(-m_wert); }
    constexpr Dezimal operator+(Dezimal b) const { return roh(m_wert + b.m_wert); }
    constexpr Dezimal operator-(Dezimal b) const { return roh(m_wert - b.m_wert); }
    constexpr Dezimal& operator+=(Dezimal b) {
        m_wert += b.m_wert;
        return *this;
    }
    constexpr Dezimal& operator-=(Dezimal b) {
        m_wert -= b.m_wert;
        return *this;
    }
    constexpr auto operator<=>(const Dezimal&) const = default;

private:
    qint64 m_wert = 0;
};

struct GeldArt;
struct MengeArt;
struct ProzentArt;
// Money in cents.
using Geld = Dezimal<2, GeldArt>;
// Quantities in thousandths (grams of a kilogram).
using Menge = Dezimal<3, MengeArt>;
// Percentages (discounts, VAT rates) in hundredths of a percent.
using Prozent = Dezimal<2, ProzentArt>;

// zaehler / nenner rounded to the nearest integer, an exact half to the even
// neighbour (the register's rounding rule, applied to the true value).
qint64 rundenHalbGerade(__int128 zaehler, __int128 nenner);

// The amount of one position: quantity × price × (100 − discount) / 100,
// rounded once to the cent. Screen, VAT split, stored totals and receipts all use it.
Geld PositionsBetrag(Menge menge, Geld preis, Prozent rabatt);
// The VAT contained in a gross amount at a rate: gross × rate / (100 + rate),
// rounded to the cent; a rate of 0 or -100 takes the gross as net.
Geld MwStAusBrutto(Geld brutto, Prozent satz);
// The net of a gross amount at a rate, gross × 100 / (100 + rate), rounded to
// the cent; a rate of 0 or -100 gives the gross back.
Geld NettoAusBrutto(Prozent satz, Geld brutto);
// Five-cent rounding of the Swiss franc mode.
Geld RundenAufFuenfCent(Geld betrag);

// An amount a person typed into a field: read with Dezimal::ausEingabe;
// throws Fehler with a message that names the field and the text.
template <class D> D EingabeLesen(const QString& text, const QString& feld);

extern template class Dezimal<2, GeldArt>;
extern template class Dezimal<3, MengeArt>;
extern template class Dezimal<2, ProzentArt>;

} // namespace basis
