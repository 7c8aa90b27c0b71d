#pragma once
#include <QString>
#include <QVariant>
#include <optional>
#include <string>

namespace report {

// A decimal number held as its decimal digits, so amounts given as doubles or
// as cents round and add up exactly as a person would do it on paper.
class Zahl {
public:
    Zahl() = default;
    static Zahl ausGanz(qint64 wert, int dezimalen = 0); // wert * 10^-dezimalen
    // The shortest decimal text that reads back as the same double: 2.675 is 2.675.
    static Zahl ausDouble(double wert);
    // Numbers, report::Cent, bool, and texts holding a number ("12.5" or "12,5").
    static std::optional<Zahl> aus(const QVariant& wert);

    bool negativ() const { return m_neg && !null(); }
    bool null() const { return m_ziffern.empty(); }
    Zahl betrag() const;
    // Rounded half away from zero to the given number of decimals.
    Zahl gerundet(int dezimalen) const;
    // Decimal digits before the point ("" for 0) and exactly n digits after it (truncating).
    std::string ganzteil() const;
    std::string nachkomma(int n) const;
    double alsDouble() const;
    Zahl operator+(const Zahl& b) const;
    bool operator==(const Zahl& b) const;

private:
    void normalisieren();
    bool m_neg = false;
    std::string m_ziffern; // no leading zeros; empty means 0
    int m_exp = 0;         // value = ziffern * 10^exp
};

} // namespace report

namespace report {
// A number in a display format (see formatieren); empty format: the default text.
QString zahlFormatieren(const Zahl& zahl, const QString& format);
} // namespace report
