/*
 * Table-driven checks of report::formatieren for number, currency, percent, date and unformatted
 * values, plus exact decimal addition with report::Zahl. Each Fall pairs a value, a format string
 * and the expected German-locale text. pruefen runs all cases with EXPECT_EQ, so one mismatch does
 * not stop the rest, and each report shows the value, its type and the format.
 */
#include "report/Format.h"
#include "report/Zahl.h"

#include <QDateTime>
#include <gtest/gtest.h>

using report::formatieren;

namespace {

struct Fall {
    QVariant wert;
    const char* format;
    const char* erwartet;
};

void pruefen(const std::vector<Fall>& faelle) {
    for (const Fall& f : faelle) {
        EXPECT_EQ(formatieren(f.wert, QString::fromUtf8(f.format)), QString::fromUtf8(f.erwartet))
            << "Wert " << f.wert.toString().toStdString() << " (" << f.wert.typeName() << ") Format "
            << f.format;
    }
}

} // namespace

TEST(Format, ZahlenformateDerKasse) {
    // Sections split by ; serve positive, negative and, when present, zero values; a comma
    // switches on grouping with points, and .00 without a leading 0 drops the zero before the
    // decimal comma, as 0.5 giving ,50 shows.
    pruefen({
        {1234.5, ",0.00;-,0.00", "1.234,50"},
        {-1234.5, ",0.00;-,0.00", "-1.234,50"},
        {1234567.891, ",0.00;-,0.00", "1.234.567,89"},
        {0.0, ",0.00;-,0.00", "0,00"},
        {-0.004, ",0.00;-,0.00", "0,00"}, // rounds to zero: no sign
        {2.675, ",0.00;-,0.00", "2,68"},  // the double 2.67499999... is the decimal 2.675
        {1.005, ",0.00;-,0.00", "1,01"},
        {-2.5, "0", "-3"}, // half away from zero
        {20.0, ",0.0%;-,0.0%", "20,0%"},
        {7, ",0.0%;-,0.0%", "7,0%"},
        {10.0, ",0.00%;-,0.00%", "10,00%"},
        {-5.5, ",0.00%;-,0.00%", "-5,50%"},
        {12.5, "€ ,0.00;-€ ,0.00", "€ 12,50"},
        {-12.5, "€ ,0.00;-€ ,0.00", "-€ 12,50"},
        {1500.0, "USD ,0.00;-USD ,0.00", "USD 1.500,00"},
        {-3.0, "€ ,0.00", "-€ 3,00"}, // one section: the sign goes in front
        {12.0, ",.00 ;-,0.00 ", "12,00 "},
        {0.5, ",.00 ;-,0.00 ", ",50 "},
        {-0.5, ",.00 ;-,0.00 ", "-0,50 "},
        {1234.5, "#,##0.##", "1.234,5"},
        {1234.0, "#,##0.##", "1.234"},
        {3.14159, "0.000", "3,142"},
        {42, "000000", "000042"},
        {0.0, "0.00;-0.00;\"null\"", "null"},
        {5.0, "'Preis: '0.00' EUR'", "Preis: 5,00 EUR"},
        {QString("12.5"), ",0.00", "12,50"},
        {QString("abc"), ",0.00", "abc"},
        {QVariant(), ",0.00", ""},
    });
}

// cent values format without binary rounding error; 2^53 + 1, the first integer a double cannot
// hold, must come through a qint64 unchanged.
TEST(Format, CentBetraegeSindExakt) {
    pruefen({
        {report::cent(1250), "€ ,0.00;-€ ,0.00", "€ 12,50"},
        {report::cent(-1250), "€ ,0.00;-€ ,0.00", "-€ 12,50"},
        {report::cent(99999999999999), ",0.00", "999.999.999.999,99"}, // beyond a double's exact cents
        {report::cent(5), ",0.0", "0,1"},
        {report::cent(-4), ",0.0;-,0.0", "0,0"},
        {report::cent(1250), "", "12,5"},
        {qint64(9007199254740993), "0", "9007199254740993"},
    });
}

TEST(Format, OhneFormatUndDatum) {
    const QDateTime erfassung(QDate(2024, 3, 5), QTime(9, 7, 3));
    // With an empty format, numbers print as the shortest decimal without exponent, booleans as
    // Wahr, and a date-time at midnight as its date alone.
    pruefen({
        {12.5, "", "12,5"},
        {0.1 + 0.2, "", "0,3"},
        {1e6, "", "1000000"},
        {-7, "", "-7"},
        {true, "", "Wahr"},
        {QString("Text"), "", "Text"},
        {erfassung, "", "05.03.2024 09:07:03"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "", "05.03.2024"},
        {QDate(2024, 3, 5), "", "05.03.2024"},
        {QTime(14, 30, 0), "", "14:30:00"},
        {erfassung, "dd.mm.yyyy hh:mm", "05.03.2024 09:07"}, // mm after hh: minutes
        {erfassung, "dd.mm.yyyy hh:nn:ss", "05.03.2024 09:07:03"},
        {erfassung, "d/m/yy", "5.3.24"},
        {erfassung, "dddd, d. mmmm yyyy", "Dienstag, 5. März 2024"},
        {erfassung, "'Datum: 'dd.mm.yyyy", "Datum: 05.03.2024"},
        {QString("2024-03-05T09:07:03"), "dd.mm.yyyy hh:nn", "05.03.2024 09:07"},
        {QString("2024-03-05 09:07:03"), "hh:nn", "09:07"},
    });
}

TEST(Format, ZahlAddiertDezimal) {
    report::Zahl s;
    for (int i = 0; i < 1000; ++i)
        s = s + report::Zahl::ausDouble(0.1);
    // A thousand additions of 0.1 give exactly 100, which summing doubles would miss.
    EXPECT_EQ(s, report::Zahl::ausGanz(100));
    EXPECT_EQ(report::Zahl::ausDouble(1.5) + report::Zahl::ausDouble(-2.25), report::Zahl::ausGanz(-75, 2));
    EXPECT_TRUE((report::Zahl::ausDouble(0.3) + report::Zahl::ausDouble(-0.1) + report::Zahl::ausDouble(-0.2))
                    .null());
    // ganzteil gives the digits of the magnitude without a sign, even for the smallest qint64,
    // whose magnitude has no qint64 of its own.
    EXPECT_EQ(report::Zahl::ausGanz(std::numeric_limits<qint64>::min()).ganzteil(), "9223372036854775808");
}
