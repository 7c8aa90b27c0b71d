/*
 * Converts between QTextDocument and Rich Text Format. schreiben walks the blocks and their
 * fragments, emits one group of formatting control words per fragment and fills font and colour
 * tables on the way, then writes the header with those tables in front of the body. lesen hands
 * the bytes to Leser, a single-pass parser that keeps a stack of character states per group,
 * tracks whether it is reading the body, the font table or the colour table, and buffers raw bytes
 * until a control word or group boundary. Buffered bytes are decoded as Windows-1252 and inserted
 * through one QTextCursor with the current formatting.
 */
#include "report/Rtf.h"

#include <QColor>
#include <QHash>
#include <cctype>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>


namespace {

// The byte of a character in the document's code page 1252, -1 if it has none.
int cp1252(char16_t u) {
    // Code points U+00A0 to U+00FF have the same byte value in code page 1252.
    if (u >= 0xA0 && u <= 0xFF) return u;
    // Indexed by byte minus 0x80; entries holding 0 mark bytes with no character.
    static const char16_t oben[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The u != 0 test keeps a zero code point from matching the empty table slots.
    for (int i = 0; i < 32; ++i)
        if (oben[i] == u && u != 0) return 0x80 + i;
    return -1;
}

void textAnhaengen(QByteArray& out, const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (const int b = cp1252(u); b >= 0) {
            // The byte is at least 0x80 here, so the hex number always has two digits.
            out += "\\'" + QByteArray::number(b, 16);
        } else if (u >= 0x20) {
            // Signed 16-bit code, then a replacement for readers without Unicode.
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'3f";
        }
    }
}

// Returns the position of an existing entry or appends the value, so duplicates share one index.
int index(QVector<QString>& tabelle, const QString& wert) {
    int i = tabelle.indexOf(wert);
    if (i < 0) {
        tabelle << wert;
        i = tabelle.size() - 1;
    }
    return i;
}

} // namespace

QByteArray Rtf::textKodieren(const QString& text) {
    QByteArray out;
    textAnhaengen(out, text);
    return out;
}

QByteArray Rtf::schreiben(const QTextDocument& dokument) {
    // The document's default family is entry 0, which the header's \deff0 names as the default
    // font.
    QVector<QString> schriften{dokument.defaultFont().family()};
    QVector<QString> farben; // colour table entries "r,g,b"; index 0 is "auto"
    QByteArray koerper;
    for (QTextBlock b = dokument.begin(); b.isValid(); b = b.next()) {
        koerper += "\\pard";
        const Qt::Alignment a = b.blockFormat().alignment();
        if (a & Qt::AlignHCenter) koerper += "\\qc";
        else if (a & Qt::AlignRight) koerper += "\\qr";
        else koerper += "\\ql";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            const QTextCharFormat fmt = f.charFormat();
            // Each fragment gets its own group so its formatting ends with it and does not carry
            // into the next fragment.
            QByteArray g = "{";
            const QStringList familien = fmt.fontFamilies().toStringList();
            // Only the first family of the fragment is written.
            if (!familien.isEmpty()) g += "\\f" + QByteArray::number(index(schriften, familien.first()));
            // \fs counts half points: 10.5 pt gives 21.
            if (fmt.fontPointSize() > 0) g += "\\fs" + QByteArray::number(qRound(fmt.fontPointSize() * 2));
            // Any weight from Bold upwards is written as \b; lighter weights write nothing.
            if (fmt.fontWeight() >= QFont::Bold) g += "\\b";
            if (fmt.fontItalic()) g += "\\i";
            if (fmt.fontUnderline()) g += "\\ul";
            if (fmt.foreground().style() != Qt::NoBrush) {
                const QColor c = fmt.foreground().color();
                // The +1 skips the empty first colour-table entry that the header writes as
                // "\colortbl;", which readers treat as the automatic colour.
                g += "\\cf" + QByteArray::number(index(farben, QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue())) + 1);
            }
            if (fmt.background().style() != Qt::NoBrush) {
                const QColor c = fmt.background().color();
                g += "\\highlight" +
                     QByteArray::number(index(farben, QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue())) + 1);
            }
            // The blank ends a control word; right after "{" it would be text.
            if (g.size() > 1) g += ' ';
            textAnhaengen(g, f.text());
            koerper += g + '}';
        }
        // \par goes only between blocks, so a document of n blocks reads back as n blocks.
        if (b.next().isValid()) koerper += "\\par\n";
    }

    // The header is assembled after the body because the font and colour tables are only complete
    // once every fragment has been seen.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < schriften.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil ";
        textAnhaengen(out, schriften.at(i));
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QString& f : farben) {
        const QStringList t = f.split(QLatin1Char(','));
        // Each stored "r,g,b" string is split back into its three numbers.
        out += "\\red" + t.at(0).toLatin1() + "\\green" + t.at(1).toLatin1() + "\\blue" + t.at(2).toLatin1() + ';';
    }
    out += "}\n" + koerper + "}\n";
    return out;
}

namespace {

// Character state of one group: copied when a group opens and dropped when it closes, so
// formatting set inside a group ends with it.
struct Zustand {
    bool fett = false, kursiv = false, unterstrichen = false;
    int groesse = 0; // half points
    // schrift is a font-table number (-1 none); farbe and hintergrund are colour-table indexes, 0
    // meaning the automatic colour.
    int schrift = -1, farbe = 0, hintergrund = 0;
    // Set by \* and by destinations that are not read; text in such a group is discarded.
    bool ueberspringen = false;
    int uc = 1;
};

class Leser {
public:
    Leser(const QByteArray& rtf, QTextDocument& d) : m_rtf(rtf), m_cursor(&d) {}

    void lesen() {
        QVector<Zustand> stapel{Zustand{}};
        int ziel = 0; // 0 body, 1 font table, 2 colour table
        // Holds the destination of each open group so that a closing brace restores the one
        // outside it.
        QVector<int> zielStapel{0};
        int schriftNummer = -1;
        QString schriftName;
        QColor farbe;
        bool farbeGesetzt = false;
        Qt::Alignment ausrichtung = Qt::AlignLeft;
        int auslassen = 0;
        // Raw bytes gathered until the next control word or brace, then decoded together.
        QByteArray ansi;

        auto ansiAusgeben = [&] {
            if (ansi.isEmpty()) return;
            // If the Windows-1252 codec is missing, the bytes are read as Latin-1 instead.
            QStringDecoder dec("Windows-1252");
            const QString t = dec.isValid() ? dec.decode(ansi) : QString::fromLatin1(ansi);
            ansi.clear();
            text(t, stapel.last(), ziel, schriftName);
        };

        for (int i = 0; i < m_rtf.size();) {
            const char c = m_rtf.at(i);
            if (c == '{') {
                ansiAusgeben();
                // A new group starts with the state of the group around it.
                stapel << stapel.last();
                zielStapel << ziel;
                ++i;
            } else if (c == '}') {
                ansiAusgeben();
                // A closing font-table entry stores its collected name: "{\f1\fnil Arial;}" gives
                // entry 1 the name "Arial", since \fnil is ignored and the ';' is removed.
                if (ziel == 1 && schriftNummer >= 0) {
                    m_schriften[schriftNummer] = schriftName.trimmed().remove(QLatin1Char(';'));
                    schriftNummer = -1;
                }
                // The outermost state and destination are never popped, so surplus closing braces
                // leave the parser with a state to use.
                if (stapel.size() > 1) stapel.removeLast();
                if (zielStapel.size() > 1) ziel = zielStapel.takeLast();
                ++i;
            } else if (c == '\\') {
                ++i;
                if (i >= m_rtf.size()) break;
                const char n = m_rtf.at(i);
                if (n == '\\' || n == '{' || n == '}') {
                    if (auslassen > 0) --auslassen;
                    else ansi += n;
                    ++i;
                    continue;
                }
                if (n == '\'') {
                    // \'hh carries two hex digits; i += 3 steps over the quote and both digits.
                    const int wert = m_rtf.mid(i + 1, 2).toInt(nullptr, 16);
                    i += 3;
                    if (auslassen > 0) --auslassen;
                    else ansi += char(wert);
                    continue;
                }
                if (n == '*') {
                    // \* marks the rest of the group as an optional destination to skip.
                    stapel.last().ueberspringen = true;
                    ++i;
                    continue;
                }
                if (!std::isalpha(static_cast<unsigned char>(n))) {
                    ++i; // control symbol we do not use
                    continue;
                }
                // A control word is a run of letters, then an optional signed number, then at most
                // one blank that belongs to the word: "\fs24 x" gives word "fs", number 24 and
                // text "x".
                int s = i;
                while (i < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf.at(i)))) ++i;
                const QByteArray wort = m_rtf.mid(s, i - s);
                s = i;
                if (i < m_rtf.size() && (m_rtf.at(i) == '-' || std::isdigit(static_cast<unsigned char>(m_rtf.at(i))))) {
                    ++i;
                    while (i < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf.at(i)))) ++i;
                }
                const bool hatZahl = i > s;
                // A word without a number acts as 1, so "\b" switches bold on and "\b0" switches
                // it off.
                const int zahl = hatZahl ? m_rtf.mid(s, i - s).toInt() : 1;
                if (i < m_rtf.size() && m_rtf.at(i) == ' ') ++i;

                // Pending text is flushed first so it keeps the formatting it had before this word
                // changes it.
                if (wort != "u") ansiAusgeben();
                Zustand& z = stapel.last();
                // The font and colour tables switch the destination only for the rest of their
                // group, because zielStapel restores it at the closing brace.
                if (wort == "fonttbl") ziel = 1;
                else if (wort == "colortbl") ziel = 2;
                else if (wort == "stylesheet" || wort == "info" || wort == "pict" || wort == "header" ||
                         wort == "footer" || wort == "listtable" || wort == "listoverridetable")
                    z.ueberspringen = true;
                else if (ziel == 1 && wort == "f") {
                    schriftNummer = zahl;
                    schriftName.clear();
                } else if (ziel == 2) {
                    // The comma operator both sets the channel and notes that this entry has a
                    // colour.
                    if (wort == "red") farbe.setRed(zahl), farbeGesetzt = true;
                    else if (wort == "green") farbe.setGreen(zahl), farbeGesetzt = true;
                    else if (wort == "blue") farbe.setBlue(zahl), farbeGesetzt = true;
                } else if (wort == "b") z.fett = !hatZahl || zahl != 0;
                else if (wort == "i") z.kursiv = !hatZahl || zahl != 0;
                else if (wort == "ul") z.unterstrichen = !hatZahl || zahl != 0;
                else if (wort == "ulnone") z.unterstrichen = false;
                else if (wort == "plain") {
                    const bool sk = z.ueberspringen;
                    const int uc = z.uc;
                    z = Zustand{};
                    z.ueberspringen = sk;
                    z.uc = uc;
                } else if (wort == "fs") z.groesse = zahl;
                else if (wort == "f") z.schrift = zahl;
                else if (wort == "cf") z.farbe = zahl;
                else if (wort == "highlight" || wort == "cb") z.hintergrund = zahl;
                else if (wort == "uc") z.uc = zahl;
                else if (wort == "u") {
                    ansiAusgeben();
                    // The number is a signed 16-bit value: -3 becomes 65533, i.e. U+FFFD.
                    const QChar zeichen(char16_t(zahl < 0 ? zahl + 65536 : zahl));
                    text(QString(zeichen), z, ziel, schriftName);
                    // The continue skips the alignment step below; the next uc characters are the
                    // fallback for readers without Unicode and are dropped.
                    auslassen = z.uc;
                    continue;
                } else if (wort == "pard") ausrichtung = Qt::AlignLeft;
                else if (wort == "qc") ausrichtung = Qt::AlignHCenter;
                else if (wort == "qr") ausrichtung = Qt::AlignRight;
                else if (wort == "ql") ausrichtung = Qt::AlignLeft;
                else if (wort == "line") text(QString(QChar::LineSeparator), z, ziel, schriftName);
                else if (wort == "tab") text(QStringLiteral("\t"), z, ziel, schriftName);
                else if (wort == "par" && ziel == 0 && !z.ueberspringen) {
                    // The finished paragraph takes the current alignment before the cursor opens
                    // the next block.
                    absatzAusrichten(ausrichtung);
                    m_cursor.insertBlock();
                }
                // After every body control word the current block takes the current alignment, so
                // \qc works whether it comes before or after the paragraph's text.
                if (ziel == 0 && !z.ueberspringen) absatzAusrichten(ausrichtung);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else if (c == ';' && ziel == 2) {
                // A ';' closes one colour entry; an entry without channels is stored as an invalid
                // colour, so "{\colortbl;\red255\green0\blue0;}" gives index 0 invalid and index 1
                // red, matching \cf1.
                m_farben << (farbeGesetzt ? farbe : QColor());
                farbe = QColor(0, 0, 0);
                farbeGesetzt = false;
                ++i;
            } else {
                if (auslassen > 0) --auslassen;
                else ansi += c;
                ++i;
            }
        }
        // Text after the last control word or brace is flushed here.
        ansiAusgeben();
    }

private:
    // The block format is written only when the alignment actually changes.
    void absatzAusrichten(Qt::Alignment a) {
        QTextBlockFormat bf = m_cursor.blockFormat();
        if (bf.alignment() != a) {
            bf.setAlignment(a);
            m_cursor.setBlockFormat(bf);
        }
    }

    void text(const QString& t, const Zustand& z, int ziel, QString& schriftName) {
        // Font-table text builds the name of the entry being read.
        if (ziel == 1) {
            schriftName += t;
            return;
        }
        // Colour-table text, text in skipped groups and empty strings add nothing to the document.
        if (ziel != 0 || z.ueberspringen || t.isEmpty()) return;
        QTextCharFormat f;
        f.setFontWeight(z.fett ? QFont::Bold : QFont::Normal);
        f.setFontItalic(z.kursiv);
        f.setFontUnderline(z.unterstrichen);
        // Half points back to points: 21 gives 10.5 pt.
        if (z.groesse > 0) f.setFontPointSize(z.groesse / 2.0);
        // A font number missing from the font table leaves the family unset.
        if (m_schriften.contains(z.schrift)) f.setFontFamilies({m_schriften.value(z.schrift)});
        // Index 0, indexes past the table and invalid (automatic) entries leave the default
        // colour.
        if (z.farbe > 0 && z.farbe < m_farben.size() && m_farben.at(z.farbe).isValid())
            f.setForeground(m_farben.at(z.farbe));
        if (z.hintergrund > 0 && z.hintergrund < m_farben.size() && m_farben.at(z.hintergrund).isValid())
            f.setBackground(m_farben.at(z.hintergrund));
        m_cursor.insertText(t, f);
    }

    // Only a reference is held, so the byte array must outlive the Leser; Rtf::lesen uses it as a
    // temporary within one call.
    const QByteArray& m_rtf;
    QTextCursor m_cursor;
    QHash<int, QString> m_schriften;
    QVector<QColor> m_farben;
};

} // namespace

void Rtf::lesen(const QByteArray& rtf, QTextDocument& dokument) {
    // The document is cleared first so the RTF replaces its content instead of being appended.
    dokument.clear();
    Leser(rtf, dokument).lesen();
}
