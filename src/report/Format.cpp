/*
 * Turns QVariant values into display text. formatieren() dispatches on the value's type: dates,
 * times and ISO texts under a date-like format go to datumFormatieren(). Every other value that
 * Zahl::aus reads as a number is rendered from a format split at ";" by abschnitte(). Each section
 * is parsed into a Zahlformat by zerlegen() and printed by zahlText(). All output uses the locale
 * from basis::Regional, and an empty format gives each type's default text.
 */
#include "report/Format.h"

#include "basis/Regional.h"
#include "report/Zahl.h"

#include <QDateTime>
#include <QStringList>

namespace report {

QVariant cent(qint64 wert) {
    return QVariant::fromValue(Cent{wert});
}

namespace {

// Splits at ";" outside quotes.
QStringList abschnitte(const QString& format) {
    // The list starts with one empty section, so a format with no ";" still yields one section.
    // Quote characters stay in the section text for zerlegen() to see again, and a ";" inside
    // quotes does not split.
    QStringList teile{QString()};
    QChar zitat;
    for (const QChar c : format) {
        if (!zitat.isNull()) {
            if (c == zitat) zitat = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            zitat = c;
        } else if (c == QLatin1Char(';')) {
            teile << QString();
            continue;
        }
        teile.last() += c;
    }
    return teile;
}

struct Zahlformat {
    QString vorn, hinten;
    int ganzMin = 0; // '0' before the point
    int nachMin = 0; // '0' after the point
    int nachMax = 0; // '0' and '#' after the point
    bool gruppieren = false;
    bool punkt = false;
};

// Parses one section. For example, "€ #,##0.00 EUR" gives vorn "€ ", hinten " EUR", ganzMin 1,
// nachMin 2, nachMax 2 and gruppieren set.
Zahlformat zerlegen(const QString& abschnitt) {
    Zahlformat f;
    bool ziffernGesehen = false;
    QString literal;
    QChar zitat;
    for (const QChar c : abschnitt) {
        if (!zitat.isNull()) {
            if (c == zitat)
                zitat = QChar();
            else
                literal += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            zitat = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // Literal text seen before the first placeholder is kept as vorn. Text between
            // placeholders is dropped, and only the text after the last placeholder becomes
            // hinten.
            if (!ziffernGesehen) f.vorn += literal;
            literal.clear();
            ziffernGesehen = true;
            if (f.punkt) {
                ++f.nachMax;
                // nachMin follows the last '0' after the point, so "0.0#" gives minimum 1 and
                // maximum 2, and "0.#0" gives 2 and 2.
                if (c == QLatin1Char('0')) f.nachMin = f.nachMax;
            } else if (c == QLatin1Char('0') || f.ganzMin > 0) {
                ++f.ganzMin;
            }
        } else if (c == QLatin1Char('.') && !f.punkt) {
            if (!ziffernGesehen) f.vorn += literal;
            literal.clear();
            ziffernGesehen = true;
            f.punkt = true;
        } else if (c == QLatin1Char(',')) {
            if (!ziffernGesehen) f.vorn += literal;
            literal.clear();
            ziffernGesehen = true;
            f.gruppieren = true;
        } else {
            literal += c;
        }
    }
    if (ziffernGesehen)
        f.hinten = literal;
    else
        f.vorn += literal;
    return f;
}

QString zahlText(const Zahl& betrag, const Zahlformat& f, const QLocale& l) {
    const Zahl r = betrag.gerundet(f.nachMax);
    QString ganz = QString::fromStdString(r.ganzteil());
    while (ganz.size() < f.ganzMin)
        ganz.prepend(QLatin1Char('0'));
    if (f.gruppieren && !l.groupSeparator().isEmpty()) {
        // Zero padding happens before grouping, so pad digits get separators too. With a German
        // locale, "1234567" becomes "1.234.567".
        for (int i = ganz.size() - 3; i > 0; i -= 3)
            ganz.insert(i, l.groupSeparator());
    }
    QString nach = QString::fromStdString(r.nachkomma(f.nachMax));
    // Zeros past nachMin are trimmed: under "0.0#", 2.50 gives "50", then "5", and prints "2,5".
    // If nothing remains, no decimal point is written.
    while (nach.size() > f.nachMin && nach.endsWith(QLatin1Char('0')))
        nach.chop(1);
    QString t = f.vorn + ganz;
    if (!nach.isEmpty()) t += l.decimalPoint() + nach;
    return t + f.hinten;
}

QString zahlFormatieren(const Zahl& z, const QString& format, const QLocale& l) {
    const QStringList teile = abschnitte(format);
    const Zahlformat positiv = zerlegen(teile.at(0));
    // A negative section counts only if it is present and non-empty, so "0.00;" behaves like
    // "0.00".
    const bool mitNegativ = teile.size() > 1 && !teile.at(1).isEmpty();
    const Zahlformat gewaehlt = z.negativ() && mitNegativ ? zerlegen(teile.at(1)) : positiv;
    // The zero test uses the rounded value, so -0.004 under "0.00" prints "0,00" with no sign.
    if (z.gerundet(gewaehlt.nachMax).null()) {
        if (teile.size() > 2 && !teile.at(2).isEmpty()) return zahlText(Zahl(), zerlegen(teile.at(2)), l);
        return zahlText(Zahl(), positiv, l);
    }
    // Under "0.00", -3.5 prints "-3,50". Under "0.00;(0.00)" it prints "(3,50)", because the
    // magnitude is formatted with the second section.
    if (z.negativ() && !mitNegativ) return QStringLiteral("-") + zahlText(z.betrag(), positiv, l);
    return zahlText(z.betrag(), gewaehlt, l);
}

QString zahlStandard(const Zahl& z, const QLocale& l) {
    // Like the old FloatToStr: 15 significant digits, no grouping.
    const double d = z.alsDouble();
    QLocale ohne = l;
    ohne.setNumberOptions(QLocale::OmitGroupSeparator);
    // Passing through 15-digit text drops binary noise: 0.1 + 0.2 becomes 0.3 and prints "0,3".
    const Zahl kurz = Zahl::ausDouble(QString::number(d, 'g', 15).toDouble());
    QString ganz = QString::fromStdString(kurz.betrag().ganzteil());
    // The sign is added separately from the magnitude, and an empty integer part prints as "0".
    if (ganz.isEmpty()) ganz = QStringLiteral("0");
    QString nach = QString::fromStdString(kurz.nachkomma(15));
    while (nach.endsWith(QLatin1Char('0')))
        nach.chop(1);
    QString t = (kurz.negativ() ? QStringLiteral("-") : QString()) + ganz;
    if (!nach.isEmpty()) t += l.decimalPoint() + nach;
    return t;
}

// Counts how often c repeats at i.
int lauf(const QString& f, int i, QChar c) {
    int n = 0;
    while (i + n < f.size() && f.at(i + n).toLower() == c)
        ++n;
    return n;
}

QString datumFormatieren(const QDateTime& dt, bool mitDatum, const QString& format, const QLocale& l) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString kurzDatum = d.toString(QStringLiteral("dd.MM.yyyy"));
    const QString langZeit = t.toString(QStringLiteral("hh:mm:ss"));
    QString out;
    // This is set right after an h token, so a following m or mm means minutes, as in "hh:mm". Any
    // d, m or y token clears it, while literals and n, s, z and t tokens leave it as it is.
    bool nachStunde = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        // Quoted text is copied without its quotes, and an unclosed quote takes the rest of the
        // format.
        if (format.at(i) == QLatin1Char('"') || format.at(i) == QLatin1Char('\'')) {
            const int ende = format.indexOf(format.at(i), i + 1);
            out += format.mid(i + 1, (ende < 0 ? format.size() : ende) - i - 1);
            i = ende < 0 ? format.size() : ende + 1;
            continue;
        }
        const int n = lauf(format, i, c);
        if (c == QLatin1Char('c')) {
            out += mitDatum ? kurzDatum : QString();
            // A "c" for a value at midnight prints only the date. A time-only value, where
            // mitDatum is false, prints only the time.
            if (t != QTime(0, 0) || !mitDatum) out += (mitDatum ? QStringLiteral(" ") : QString()) + langZeit;
            i += 1;
            continue;
        }
        if (c == QLatin1Char('d')) {
            if (n >= 5)
                out += kurzDatum;
            else if (n == 4)
                out += l.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += l.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += QString::number(d.day()).rightJustified(n, QLatin1Char('0'));
            nachStunde = false;
            // Runs of five or six d give the short date and are consumed as one token, up to six
            // characters.
            i += std::min(n, 6);
            continue;
        }
        if (c == QLatin1Char('m')) {
            const int k = std::min(n, 4);
            if (nachStunde && k <= 2)
                out += QString::number(t.minute()).rightJustified(k, QLatin1Char('0'));
            else if (k == 4)
                out += l.monthName(d.month(), QLocale::LongFormat);
            else if (k == 3)
                out += l.monthName(d.month(), QLocale::ShortFormat);
            else
                out += QString::number(d.month()).rightJustified(k, QLatin1Char('0'));
            nachStunde = false;
            i += k;
            continue;
        }
        if (c == QLatin1Char('y')) {
            // One or two y give a two-digit year. Longer runs give four digits and are consumed
            // whole.
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            nachStunde = false;
            i += n;
            continue;
        }
        if (c == QLatin1Char('h')) {
            const int k = std::min(n, 2);
            out += QString::number(t.hour()).rightJustified(k, QLatin1Char('0'));
            nachStunde = true;
            i += k;
            continue;
        }
        if (c == QLatin1Char('n') || c == QLatin1Char('s')) {
            const int k = std::min(n, 2);
            out += QString::number(c == QLatin1Char('n') ? t.minute() : t.second())
                       .rightJustified(k, QLatin1Char('0'));
            i += k;
            continue;
        }
        if (c == QLatin1Char('z')) {
            // With fewer than three z, each z is read on its own and printed unpadded.
            out += QString::number(t.msec()).rightJustified(n >= 3 ? 3 : 1, QLatin1Char('0'));
            i += n >= 3 ? 3 : 1;
            continue;
        }
        if (c == QLatin1Char('t')) {
            out += n >= 2 ? langZeit : t.toString(QStringLiteral("hh:mm"));
            i += std::min(n, 2);
            continue;
        }
        // "/" becomes "." when the locale's short date format contains a dot, and "/" otherwise.
        if (c == QLatin1Char('/'))
            out += l.dateFormat(QLocale::ShortFormat).contains(QLatin1Char('.')) ? QStringLiteral(".")
                                                                                 : QStringLiteral("/");
        else
            out += format.at(i);
        ++i;
    }
    return out;
}

// The first deciding character wins: '0' or '#' means a number, and d, y, h, n or c means a date.
// So "#,##0" gives false and "dd.mm" gives true, while m, s, t and z decide nothing.
bool siehtNachDatumAus(const QString& format) {
    for (const QChar c : format) {
        const QChar k = c.toLower();
        if (k == QLatin1Char('0') || k == QLatin1Char('#')) return false;
        if (k == QLatin1Char('d') || k == QLatin1Char('y') || k == QLatin1Char('h') ||
            k == QLatin1Char('n') || k == QLatin1Char('c'))
            return true;
    }
    return false;
}

// Tries ISO with milliseconds, then plain ISO, then "yyyy-MM-dd HH:mm:ss", then a bare ISO date
// taken at midnight. If all fail, the result is invalid and the caller prints the text unchanged.
QDateTime isoDatum(const QString& text) {
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

} // namespace

QString zahlFormatieren(const Zahl& zahl, const QString& format) {
    const QLocale l = basis::Regional::locale();
    return format.isEmpty() ? zahlStandard(zahl, l) : zahlFormatieren(zahl, format, l);
}

QString formatieren(const QVariant& wert, const QString& format) {
    const QLocale l = basis::Regional::locale();
    // An invalid or null value gives an empty string for every format.
    if (!wert.isValid() || wert.isNull()) return {};
    switch (wert.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = wert.toDateTime();
        return datumFormatieren(dt, true, format.isEmpty() ? QStringLiteral("c") : format, l);
    }
    case QMetaType::QDate:
        return datumFormatieren(QDateTime(wert.toDate(), QTime(0, 0)), true,
                                format.isEmpty() ? QStringLiteral("ddddd") : format, l);
    case QMetaType::QTime:
        // A time is placed on a fixed date with mitDatum false, so "c" shows only the time.
        return datumFormatieren(QDateTime(QDate(1899, 12, 30), wert.toTime()), false,
                                format.isEmpty() ? QStringLiteral("tt") : format, l);
    case QMetaType::Bool:
        if (format.isEmpty()) return wert.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
        // A bool with a format continues to the number path below.
        break;
    case QMetaType::QString:
        if (format.isEmpty()) return wert.toString();
        if (siehtNachDatumAus(format)) {
            const QDateTime dt = isoDatum(wert.toString().trimmed());
            return dt.isValid() ? datumFormatieren(dt, true, format, l) : wert.toString();
        }
        break;
    default:
        break;
    }
    const std::optional<Zahl> z = Zahl::aus(wert);
    // Values that Zahl::aus cannot read as a number fall back to QVariant::toString() whatever the
    // format.
    if (!z) return wert.toString();
    if (format.isEmpty()) return zahlStandard(*z, l);
    return zahlFormatieren(*z, format, l);
}

} // namespace report
