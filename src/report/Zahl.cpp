/*
 * Exact decimal numbers stored as a sign, a digit string and a power-of-ten exponent, value =
 * digits × 10^exp. Constructors and operations end in normalisieren, which keeps one canonical
 * form, so equal values have equal members and operator== compares them directly. Arithmetic works
 * digit by digit on strings through addieren and subtrahieren after aligning exponents, so no
 * binary rounding enters sums.
 */
#include "report/Zahl.h"

#include "report/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace report {

namespace {

// a >= b for digit strings of equal length
bool mindestens(const std::string& a, const std::string& b) {
    // String comparison matches numeric order only because both strings have equal length and hold
    // only digits.
    return a >= b;
}

std::string addieren(const std::string& a, const std::string& b) {
    // One extra place for the final carry; when unused it stays a leading '0' that normalisieren
    // later strips.
    std::string r(std::max(a.size(), b.size()) + 1, '0');
    int uebertrag = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int s = x + y + uebertrag;
        r[r.size() - 1 - i] = char('0' + s % 10);
        uebertrag = s / 10;
    }
    return r;
}

// a - b with a >= b, both padded to the same length
std::string subtrahieren(const std::string& a, const std::string& b) {
    std::string r(a.size(), '0');
    int borg = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = (a[a.size() - 1 - i] - '0') - (b[b.size() - 1 - i] - '0') - borg;
        // Borrow from the next digit: 3 - 7 gives 6 with borrow 1.
        borg = d < 0;
        if (d < 0) d += 10;
        r[r.size() - 1 - i] = char('0' + d);
    }
    return r;
}

} // namespace

void Zahl::normalisieren() {
    // Leading zeros go; an all-zero value becomes an empty digit string with exponent 0 and no
    // sign, so zero has one form. Trailing zeros move into the exponent: "1200" at exp -2 becomes
    // "12" at exp 0.
    const auto erste = m_ziffern.find_first_not_of('0');
    if (erste == std::string::npos) {
        m_ziffern.clear();
        m_exp = 0;
        m_neg = false;
        return;
    }
    m_ziffern.erase(0, erste);
    while (!m_ziffern.empty() && m_ziffern.back() == '0') {
        m_ziffern.pop_back();
        ++m_exp;
    }
}

Zahl Zahl::ausGanz(qint64 wert, int dezimalen) {
    Zahl z;
    z.m_neg = wert < 0;
    // The magnitude of the smallest qint64 does not fit a qint64.
    const quint64 betrag = wert < 0 ? quint64(0) - quint64(wert) : quint64(wert);
    z.m_ziffern = std::to_string(betrag);
    z.m_exp = -dezimalen;
    z.normalisieren();
    return z;
}

Zahl Zahl::ausDouble(double wert) {
    Zahl z;
    if (!std::isfinite(wert)) return z;
    char puffer[64];
    const auto [ende, fehler] =
        std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::scientific);
    if (fehler != std::errc()) return z;
    const std::string text(puffer, ende); // "-1.2345e+02"
    const auto e = text.find('e');
    std::string mantisse = text.substr(0, e);
    z.m_neg = !mantisse.empty() && mantisse[0] == '-';
    if (z.m_neg) mantisse.erase(0, 1);
    const auto punkt = mantisse.find('.');
    int nachkomma = 0;
    if (punkt != std::string::npos) {
        nachkomma = int(mantisse.size() - punkt - 1);
        mantisse.erase(punkt, 1);
    }
    z.m_ziffern = mantisse;
    z.m_exp = std::stoi(text.substr(e + 1)) - nachkomma;
    z.normalisieren();
    return z;
}

std::optional<Zahl> Zahl::aus(const QVariant& wert) {
    if (!wert.isValid() || wert.isNull()) return std::nullopt;
    // Cent values are whole cents, hence two decimals.
    if (wert.metaType() == QMetaType::fromType<Cent>()) return ausGanz(wert.value<Cent>().wert, 2);
    switch (wert.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ausDouble(wert.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
        return ausGanz(wert.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
        return ausGanz(qint64(wert.toULongLong()));
    case QMetaType::Bool:
        return ausGanz(wert.toBool() ? 1 : 0);
    case QMetaType::QString: {
        QString t = wert.toString().trimmed();
        if (t.isEmpty()) return std::nullopt;
        // A decimal comma is accepted by turning it into a point before parsing.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok) return std::nullopt;
        return ausDouble(d);
    }
    default:
        return std::nullopt;
    }
}

Zahl Zahl::betrag() const {
    Zahl z = *this;
    z.m_neg = false;
    return z;
}

Zahl Zahl::gerundet(int dezimalen) const {
    if (null() || m_exp >= -dezimalen) return *this;
    // Rounds half away from zero: 0.125 ("125", exp -3) to two decimals drops one digit, keeps
    // "12", sees '5' and adds 1, giving 0.13.
    const int weg = -dezimalen - m_exp; // digits to drop
    Zahl z;
    z.m_neg = m_neg;
    if (weg > int(m_ziffern.size())) return z; // far below the last kept digit
    std::string bleibt = m_ziffern.substr(0, m_ziffern.size() - weg);
    const bool aufrunden = m_ziffern[m_ziffern.size() - weg] >= '5';
    // When every digit is dropped, e.g. 0.6 to no decimals, bleibt is empty and rounding up starts
    // from "0", giving 1.
    if (aufrunden) bleibt = addieren(bleibt.empty() ? "0" : bleibt, "1");
    z.m_ziffern = bleibt;
    z.m_exp = -dezimalen;
    z.normalisieren();
    return z;
}

std::string Zahl::ganzteil() const {
    if (null()) return {};
    if (m_exp >= 0) return m_ziffern + std::string(m_exp, '0');
    // Digits left of the point: 12.5 ("125", exp -1) keeps the first two; values below 1 give an
    // empty string.
    const int laenge = int(m_ziffern.size()) + m_exp;
    return laenge > 0 ? m_ziffern.substr(0, laenge) : std::string();
}

std::string Zahl::nachkomma(int n) const {
    std::string r;
    // Places outside the stored digits read as '0': 0.125 with n = 4 gives "1250".
    for (int i = 1; i <= n; ++i) {
        // digit at 10^-i
        const int pos = int(m_ziffern.size()) - 1 - (-i - m_exp);
        r += (pos >= 0 && pos < int(m_ziffern.size())) ? m_ziffern[pos] : '0';
    }
    return r;
}

double Zahl::alsDouble() const {
    if (null()) return 0;
    // Builds text like "-12e-2" and parses it with from_chars.
    const std::string t = (m_neg ? "-" : "") + m_ziffern + "e" + std::to_string(m_exp);
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

Zahl Zahl::operator+(const Zahl& b) const {
    if (null()) return b;
    if (b.null()) return *this;
    // Aligns to the smaller exponent and pads to equal length; unlike signs subtract the smaller
    // magnitude from the larger and take its sign: 1.5 + (-2) gives "15" and "20", so 20 - 15 = 5
    // at exp -1, negative, i.e. -0.5.
    const int exp = std::min(m_exp, b.m_exp);
    std::string x = m_ziffern + std::string(m_exp - exp, '0');
    std::string y = b.m_ziffern + std::string(b.m_exp - exp, '0');
    const size_t n = std::max(x.size(), y.size());
    x.insert(0, n - x.size(), '0');
    y.insert(0, n - y.size(), '0');
    Zahl r;
    r.m_exp = exp;
    if (m_neg == b.m_neg) {
        r.m_ziffern = addieren(x, y);
        r.m_neg = m_neg;
    } else if (mindestens(x, y)) {
        r.m_ziffern = subtrahieren(x, y);
        r.m_neg = m_neg;
    } else {
        r.m_ziffern = subtrahieren(y, x);
        r.m_neg = b.m_neg;
    }
    r.normalisieren();
    return r;
}

bool Zahl::operator==(const Zahl& b) const {
    // Relies on the canonical form; for zero the exponent is ignored.
    return negativ() == b.negativ() && m_ziffern == b.m_ziffern && (null() || m_exp == b.m_exp);
}

} // namespace report
