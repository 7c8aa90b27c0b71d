/*
 * Converts between bytes and text in UTF-8 or Windows-1252, and splits separated lines into
 * fields. Automatic reading tries a strict UTF-8 decode and falls back to Windows-1252, while
 * automatic writing produces UTF-8. The Windows-1252 conversions use a table only for the 32 bytes
 * that differ from Latin-1; every other byte maps to the code point of the same value.
 */
#include "maintenance/Textdatei.h"

#include <QStringDecoder>

namespace maintenance {

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the unused bytes.
constexpr char16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString ausCp1252(const QByteArray& bytes) {
    QString t(bytes.size(), Qt::Uninitialized);
    QChar* z = t.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        char16_t u = b;
        // Bytes whose table entry is zero become U+FFFD; a byte below 0x80 or from 0xA0 up is its
        // own code point.
        if (b >= 0x80 && b < 0xA0) u = kCp1252[b - 0x80] ? kCp1252[b - 0x80] : char16_t(0xFFFD);
        *z++ = QChar(u);
    }
    return t;
}

QByteArray inCp1252(const QString& text) {
    QByteArray b;
    b.reserve(text.size());
    // Iterates UTF-16 units, so a character outside the basic plane becomes two '?'.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            b += char(u);
            continue;
        }
        char ersatz = '?';
        // A linear search of the 32 entries; a character found in none of them becomes '?'.
        for (int i = 0; i < 32; ++i)
            if (kCp1252[i] == u) ersatz = char(0x80 + i);
        b += ersatz;
    }
    return b;
}
} // namespace

QString TextLesen(const QByteArray& bytes, Zeichensatz z, Zeichensatz* erkannt) {
    const QByteArray& daten = bytes;
    const bool bom = daten.startsWith("\xEF\xBB\xBF");
    if (z == Zeichensatz::Automatisch) {
        z = Zeichensatz::Windows1252;
        // The stateless probe sets hasError on any invalid sequence, and that flag decides the
        // fallback. Empty input decodes without error and is reported as UTF-8.
        QStringDecoder probe(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = probe.decode(daten);
        if (!probe.hasError()) {
            if (erkannt) *erkannt = Zeichensatz::Utf8;
            // A leading U+FEFF, if the decoded text has one, is dropped.
            return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
        }
    }
    if (erkannt) *erkannt = z;
    if (z == Zeichensatz::Utf8) {
        // When UTF-8 is forced, the three byte-order-mark bytes are cut before decoding.
        const QString text = QString::fromUtf8(bom ? daten.mid(3) : daten);
        return text;
    }
    // Windows-1252 is reached either by choice or as the fallback for invalid UTF-8; this decode
    // never fails.
    return ausCp1252(daten);
}

QByteArray TextSchreiben(const QString& text, Zeichensatz z) {
    // Automatic and Utf8 both write UTF-8, with no byte order mark added.
    return z == Zeichensatz::Windows1252 ? inCp1252(text) : text.toUtf8();
}

QString ZeichensatzName(Zeichensatz z) {
    switch (z) {
    case Zeichensatz::Utf8:
        return QStringLiteral("UTF-8");
    case Zeichensatz::Windows1252:
        return QStringLiteral("Windows-1252");
    default:
        return QStringLiteral("automatisch");
    }
}

QString FeldAusText(bool leerIstNull, int n, const QString& text, QChar trenner) {
    // The appended separator closes the last field. Example: text 'x;y;z' with n 2 has separators
    // at 1 and 3, and the second one ends the field, giving 'y'. An n of 0, or one beyond the
    // count, leaves the field empty.
    const QString t = text + trenner;
    int anfang = 0, gezaehlt = 0;
    QString feld;
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) != trenner) continue;
        if (++gezaehlt == n) {
            feld = t.mid(anfang, i - anfang);
            break;
        }
        anfang = i + 1;
    }
    // Blank or missing fields read '0' when leerIstNull asks for it.
    if (leerIstNull && feld.trimmed().isEmpty()) return QStringLiteral("0");
    return feld;
}

QStringList FelderTeilen(const QString& zeile, QChar trenner) {
    // Example with ';': 'a; "b;c" ;d' splits into 'a', 'b;c', 'd' and a final ''.
    const QString t = zeile.trimmed();
    QStringList felder;
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        // Blanks are skipped only to look for a quote; an unquoted field keeps its leading blanks.
        while (j < n && t.at(j) == QLatin1Char(' ') && t.at(j) != trenner)
            ++j;
        if (j < n && t.at(j) == QLatin1Char('"')) {
            QString feld;
            ++j;
            while (j < n) {
                if (t.at(j) == QLatin1Char('"')) {
                    // A doubled quote is one literal quote and a single quote closes the field; an
                    // unclosed quote runs to the end of the line.
                    if (j + 1 < n && t.at(j + 1) == QLatin1Char('"')) {
                        feld += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                feld += t.at(j++);
            }
            // Anything between the closing quote and the separator still belongs to the field.
            const qsizetype ende = t.indexOf(trenner, j);
            feld += t.mid(j, (ende < 0 ? n : ende) - j).trimmed();
            felder << feld;
            i = ende < 0 ? n : ende + 1;
            continue;
        }
        const qsizetype ende = t.indexOf(trenner, i);
        // An unquoted field is everything up to the next separator, blanks included; an empty
        // field between two separators is kept.
        felder << t.mid(i, (ende < 0 ? n : ende) - i);
        i = ende < 0 ? n : ende + 1;
    }
    // This is also the lone field of an empty line.
    felder << QString();
    return felder;
}

} // namespace maintenance
