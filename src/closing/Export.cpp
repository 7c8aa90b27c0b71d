/*
 * Writes a table model to a file as semicolon or tab separated text, as an HTML table or as PDF
 * pages. Exportieren picks the path by format. Text and HTML are built as one QString, encoded as
 * Windows-1252 or UTF-8 and stored by schreiben. PDF builds a JSON layout and a data set for the
 * report engine, which writes the file itself. Every cell goes through zelle, which prefers the
 * kExportRolle value, and then through Exporttext, so all four formats render a value alike;
 * istZahl decides right alignment in HTML and PDF.
 */
#include "closing/Export.h"

#include "basis/Fehler.h"
#include "report/Daten.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/Maler.h"
#include "report/Seiten.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringBuilder>
#include <algorithm>

namespace closing {

namespace {

// Reads the kExportRolle value first and falls back to the display text only when the model
// returns an invalid variant for that role, so models without the role still export what the grid
// shows.
QVariant zelle(const QAbstractItemModel& m, int zeile, int spalte) {
    const QModelIndex i = m.index(zeile, spalte);
    const QVariant roh = m.data(i, kExportRolle);
    return roh.isValid() ? roh : m.data(i, Qt::DisplayRole);
}

// Column titles come from the horizontal header's display role; a model without header data gives
// empty titles.
QString titel(const QAbstractItemModel& m, int spalte) {
    return m.headerData(spalte, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Int, LongLong, UInt, ULongLong, Double and report::Cent count as numbers and are right aligned
// in HTML and PDF; Float and text that merely looks numeric count as text here.
bool istZahl(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return v.metaType() == QMetaType::fromType<report::Cent>();
    }
}

// A field with a separator, a quote or a line break goes in quotes.
QString feld(const QString& text, QChar trenner) {
    // Inner quotes are doubled before wrapping: the field a;b becomes "a;b" and say "hi" becomes
    // "say ""hi""". A field with none of the four characters goes out unchanged, spaces included.
    if (!text.contains(trenner) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString t = text;
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

// With ansi true, characters outside code page 1252 turn into '?'; with false, UTF-8 keeps every
// character.
QByteArray kodieren(const QString& text, bool ansi) { return ansi ? Windows1252(text) : text.toUtf8(); }

QString textDatei(const QAbstractItemModel& m, const Exportoptionen& o) {
    // Only Csv and Txt reach this function: Txt uses a tab, and every other format uses a
    // semicolon.
    const QChar trenner = o.format == Exportformat::Txt ? QChar(u'\t') : QChar(u';');
    const int spalten = m.columnCount();
    QString out;
    // satz writes one record from a column-to-text function, with a separator between fields, each
    // field quoted as needed and CR LF at the end; a model with zero columns still gives one CR LF
    // per record.
    auto satz = [&](const auto& wert) {
        for (int s = 0; s < spalten; ++s) {
            if (s > 0) out += trenner;
            out += feld(wert(s), trenner);
        }
        out += QStringLiteral("\r\n");
    };
    // The title record is optional; data rows follow in the model's row order, so the file keeps
    // the order the list currently shows.
    if (o.titelzeile) satz([&](int s) { return titel(m, s); });
    for (int z = 0; z < m.rowCount(); ++z) satz([&](int s) { return Exporttext(zelle(m, z, s), o.waehrung); });
    return out;
}

QString htmlDatei(const QAbstractItemModel& m, const Exportoptionen& o) {
    const int spalten = m.columnCount();
    // The declared charset follows o.ansi because kodieren encodes this text with the same flag
    // afterwards, so the bytes and the declaration agree.
    QString out = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"") %
                  (o.ansi ? QStringLiteral("windows-1252") : QStringLiteral("utf-8")) %
                  QStringLiteral("\"><title>") % o.titel.toHtmlEscaped() %
                  QStringLiteral("</title>\r\n<style>table{border-collapse:collapse}td,th{border:1px solid #999;"
                                 "padding:2px 6px}td.z{text-align:right}</style></head>\r\n<body>\r\n");
    // The h1 caption appears only with a title, while the head's title element is always written,
    // empty when there is no title.
    if (!o.titel.isEmpty()) out += QStringLiteral("<h1>") % o.titel.toHtmlEscaped() % QStringLiteral("</h1>\r\n");
    out += QStringLiteral("<table>\r\n<thead><tr>");
    for (int s = 0; s < spalten; ++s) out += QStringLiteral("<th>") % titel(m, s).toHtmlEscaped() % QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead>\r\n<tbody>\r\n");
    for (int z = 0; z < m.rowCount(); ++z) {
        out += QStringLiteral("<tr>");
        for (int s = 0; s < spalten; ++s) {
            const QVariant v = zelle(m, z, s);
            // Numeric cells get class z, which the inline style aligns right; every title and cell
            // text is HTML-escaped.
            out += (istZahl(v) ? QStringLiteral("<td class=\"z\">") : QStringLiteral("<td>")) %
                   Exporttext(v, o.waehrung).toHtmlEscaped() % QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\r\n");
    }
    out += QStringLiteral("</tbody>\r\n</table>\r\n</body></html>\r\n");
    return out;
}

// The table through the report engine: titles on every page, one line per
// row, columns as wide as their longest text (within reason), page numbers.
report::Seiten pdfSeiten(const QAbstractItemModel& m, const Exportoptionen& o) {
    const int spalten = m.columnCount();
    report::Daten daten;
    QStringList namen;
    // Data columns are named s0, s1 and so on; the detail fields below bind to these same names
    // through namen.
    for (int s = 0; s < spalten; ++s) namen << QStringLiteral("s%1").arg(s);
    daten = report::Daten(namen);
    QVector<int> laenge(spalten, 0);
    QVector<bool> rechts(spalten, false);
    // Each column's weight starts at its title length, so the heading counts towards the width as
    // well as the cells.
    for (int s = 0; s < spalten; ++s) laenge[s] = int(titel(m, s).size());
    for (int z = 0; z < m.rowCount(); ++z) {
        QVector<QVariant> w(spalten);
        for (int s = 0; s < spalten; ++s) {
            const QVariant v = zelle(m, z, s);
            w[s] = Exporttext(v, o.waehrung);
            // Only the first 500 rows widen columns or mark them numeric, which bounds the
            // measuring on long lists; later rows are still added to the data.
            if (z < 500) {
                laenge[s] = std::max(laenge[s], int(w[s].toString().size()));
                rechts[s] = rechts[s] || istZahl(v);
            }
        }
        daten.zeileAnhaengen(w);
    }
    // More than six columns switch to landscape: the page is 297 by 210 instead of 210 by 297,
    // with a margin of 10 on each side, so the usable width voll is 277 or 190.
    const bool quer = spalten > 6;
    const double breite = quer ? 297 : 210, hoehe = quer ? 210 : 297, rand = 10;
    const double voll = breite - 2 * rand;
    double summe = 0;
    // Each weight is clamped to 4..40 first. Example: three portrait columns of length 2, 10 and
    // 60 become 4, 10 and 40, summe 54, giving widths 190·4/54≈14.1, 190·10/54≈35.2 and
    // 190·40/54≈140.7.
    for (int& l : laenge) {
        l = std::clamp(l, 4, 40);
        summe += l;
    }
    QJsonArray kopf, detail;
    double x = 0;
    for (int s = 0; s < spalten; ++s) {
        // The widths share voll in proportion to their weights and add up to voll; each element is
        // drawn 1 narrower than its slot, leaving a gap before the next column at x + b.
        const double b = voll * laenge[s] / summe;
        const QString ausrichtung = rechts[s] ? QStringLiteral("rechts") : QStringLiteral("links");
        kopf.append(QJsonObject{{"art", "text"}, {"text", titel(m, s)}, {"x", x}, {"breite", b - 1},
                                {"ausrichtung", ausrichtung}, {"schrift", QJsonObject{{"fett", true}}}});
        detail.append(QJsonObject{{"art", "feld"}, {"feld", namen[s]}, {"x", x}, {"breite", b - 1},
                                  {"ausrichtung", ausrichtung}});
        x += b;
    }
    // A thin rule at y 4.5 in the page header separates the headings from the rows.
    kopf.append(QJsonObject{{"art", "linie"}, {"y", 4.5}, {"staerke", 0.2}});
    QJsonObject layout{
        {"dokument", o.titel.isEmpty() ? QStringLiteral("Export") : o.titel},
        {"seite", QJsonObject{{"breite", breite},
                              {"hoehe", hoehe},
                              {"raender", QJsonObject{{"links", rand}, {"rechts", rand}, {"oben", rand}, {"unten", rand}}}}},
        {"schrift", QJsonObject{{"name", "Arial"}, {"groesse", 8}}},
        {"seitenkopf", QJsonObject{{"elemente", kopf}}},
        {"detail", QJsonObject{{"elemente", detail}}},
        {"seitenfuss", QJsonObject{{"elemente", QJsonArray{QJsonObject{{"art", "feld"},
                                                                        {"system", "seite"},
                                                                        {"ausrichtung", "rechts"}}}}}},
    };
    // The title band with a larger bold caption is added only when a title is given; the document
    // name then falls back to Export.
    if (!o.titel.isEmpty())
        layout.insert("titel", QJsonObject{{"elemente", QJsonArray{QJsonObject{
                                                            {"art", "text"},
                                                            {"text", o.titel},
                                                            {"hoehe", 8},
                                                            {"schrift", QJsonObject{{"groesse", 14}, {"fett", true}}}}}}});
    report::Bindung b;
    b.daten = std::move(daten);
    // The layout passes as JSON text into report::LayoutAusText and is set into pages together
    // with the collected data.
    return report::setzen(report::LayoutAusText(QJsonDocument(layout).toJson(), QStringLiteral("Export")), b);
}

void schreiben(const QString& datei, const QByteArray& inhalt) {
    QSaveFile f(datei);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, a short write or a failed commit leaves any earlier file in place and raises
    // basis::Fehler with the file name and Qt's error text.
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size() || !f.commit())
        throw basis::Fehler(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                .arg(QFileInfo(datei).fileName(), f.errorString()));
}

} // namespace

QString Endung(Exportformat f) {
    switch (f) {
    case Exportformat::Csv: return QStringLiteral("csv");
    case Exportformat::Txt: return QStringLiteral("txt");
    case Exportformat::Html: return QStringLiteral("html");
    case Exportformat::Pdf: return QStringLiteral("pdf");
    }
    // Reached only by a value outside the four enumerators, which gets an empty extension.
    return {};
}

QString Exporttext(const QVariant& v, const QString& waehrung) {
    // Missing and null values export as empty text in every format.
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<report::Cent>()) {
        // The currency is put in quotes inside the pattern, and the pattern has a second section
        // after ';' that begins with a minus.
        const QString s = u'"' + waehrung + u'"';
        return report::formatieren(v, QStringLiteral(",0.00 ") + s + QStringLiteral(";-,0.00 ") + s);
    }
    // Dates and times use fixed formats instead of the locale; integers stay plain digits, while
    // Double and Float go through the pattern ,0.### of report::formatieren.
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: return report::formatieren(v, QStringLiteral(",0.###"));
    default: return v.toString();
    }
}

QByteArray Windows1252(const QString& text) {
    static const char16_t oben[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Code units below 0x80 and from 0xA0 to 0xFF are the same value in this code page and are
        // copied as one byte.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        // Any other unit is looked up in the 32-entry table, and position i gives byte 0x80 + i;
        // units not found, each half of a surrogate pair among them, become '?'. The zero entries
        // never match, since zero is handled above.
        const char16_t* t = std::find(std::begin(oben), std::end(oben), u);
        out += t != std::end(oben) ? char(0x80 + (t - oben)) : '?';
    }
    return out;
}

// schreiben throws basis::Fehler for text and HTML; for PDF the writing is left to
// report::pdfSchreiben.
void Exportieren(const QAbstractItemModel& m, const Exportoptionen& o, const QString& datei) {
    switch (o.format) {
    case Exportformat::Csv:
    case Exportformat::Txt:
        schreiben(datei, kodieren(textDatei(m, o), o.ansi));
        return;
    case Exportformat::Html:
        schreiben(datei, kodieren(htmlDatei(m, o), o.ansi));
        return;
    case Exportformat::Pdf:
        report::pdfSchreiben(pdfSeiten(m, o), datei);
        return;
    }
}

} // namespace closing
