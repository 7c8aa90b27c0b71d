/*
 * Writes laid-out pages as an RTF document. For each page the pieces are sorted by their top edge
 * and grouped into lines; each line becomes a paragraph whose space before is the gap below
 * whatever was written so far. Text pieces share the paragraph through tab stops, images become
 * embedded PNG pictures and rules become paragraph borders. Fonts are collected into a table while
 * the body is written, which is why the header is built last. rtfSchreiben writes the bytes
 * through QSaveFile and raises basis::DruckFehler on any failure.
 */
#include "report/RtfAusgabe.h"

#include "basis/Fehler.h"
#include "report/Rtf.h"

#include <QBuffer>
#include <QSaveFile>
#include <algorithm>

namespace report {

namespace {

// 1440 twips per inch: 10 mm gives 10 × 1440 / 25.4 ≈ 566.9, rounded to 567.
int twips(double mm) {
    return qRound(mm * 1440 / 25.4);
}
QByteArray zahl(int n) {
    return QByteArray::number(n);
}

// A paragraph to write: the top of its first piece, the lowest bottom among its pieces and the
// pieces themselves.
struct Zeile {
    double oben = 0, unten = 0;
    QVector<const Teil*> teile;
};

class RtfSchreiber {
public:
    explicit RtfSchreiber(const Seiten& s) : m_s(s) {}

    QByteArray schreiben() {
        QByteArray koerper;
        for (int i = 0; i < m_s.anzahl(); ++i) {
            const Seite& seite = m_s.seiten.at(i);
            if (i > 0) koerper += "\\page\n";
            // A new section with its own page size starts only where the size differs from the
            // previous page; the first page always states its size.
            if (i == 0 || seite.groesse != m_s.seiten.at(i - 1).groesse) {
                if (i > 0) koerper += "\\sect\\sectd";
                koerper += "\\pgwsxn" + zahl(twips(seite.groesse.width())) + "\\pghsxn" +
                           zahl(twips(seite.groesse.height())) + "\n";
            }
            koerper += seiteSchreiben(seite);
        }
        QByteArray kopf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_schriften.size(); ++i)
            kopf += "{\\f" + zahl(i) + "\\fswiss " + Rtf::textKodieren(m_schriften.at(i)) + ";}";
        // Without any text pieces the table still gets an entry 0, so \deff0 names a font.
        if (m_schriften.isEmpty()) kopf += "{\\f0\\fswiss Arial;}";
        kopf += "}\n{\\info{\\title " + Rtf::textKodieren(m_s.dokument) + "}}\n";
        // A fixed 210 × 297 mm is used as the paper size when there are no pages.
        const QSizeF erste = m_s.seiten.isEmpty() ? QSizeF(210, 297) : m_s.seiten.first().groesse;
        kopf += "\\paperw" + zahl(twips(erste.width())) + "\\paperh" + zahl(twips(erste.height())) +
                "\\margl" + zahl(twips(m_s.format.links)) + "\\margr" + zahl(twips(m_s.format.rechts)) +
                "\\margt" + zahl(twips(m_s.format.oben)) + "\\margb" + zahl(twips(m_s.format.unten)) +
                "\n\\sectd";
        // The font table is only complete after the body has been written, so the header is joined
        // in front of it here.
        return kopf + koerper + "}\n";
    }

private:
    int schrift(const QString& name) {
        int i = int(m_schriften.indexOf(name));
        if (i < 0) {
            m_schriften << name;
            i = int(m_schriften.size()) - 1;
        }
        return i;
    }

    QByteArray seiteSchreiben(const Seite& seite) {
        // Lines: pieces whose tops lie close together; images and rules stand alone.
        QVector<const Teil*> teile;
        for (const Teil& t : seite.teile)
            teile << &t;
        // The stable sort keeps the original order of pieces with equal tops.
        std::stable_sort(teile.begin(), teile.end(),
                         [](const Teil* a, const Teil* b) { return a->rechteck.top() < b->rechteck.top(); });
        QVector<Zeile> zeilen;
        for (const Teil* t : teile) {
            const bool allein = t->art != Teil::Art::Text;
            // A new line starts when there is none yet, for every image or rule, after a line that
            // holds an image or rule, or when the top lies more than 0.5 mm below the line's first
            // top: tops 20.0 and 20.3 share a line, 20.0 and 20.6 do not.
            if (zeilen.isEmpty() || allein || zeilen.last().teile.first()->art != Teil::Art::Text ||
                t->rechteck.top() - zeilen.last().oben > 0.5) {
                zeilen.append(Zeile{t->rechteck.top(), t->rechteck.bottom(), {}});
            }
            zeilen.last().teile << t;
            zeilen.last().unten = std::max(zeilen.last().unten, t->rechteck.bottom());
        }
        QByteArray out;
        // y is the lowest bottom written so far, starting at the top margin.
        double y = m_s.format.oben;
        for (Zeile& z : zeilen) {
            // Space before is the gap from y to the line's top, clamped at zero when lines
            // overlap: y = 25 mm and top = 30 mm give 5 mm ≈ 283 twips.
            const int abstand = std::max(0, twips(z.oben - y));
            y = std::max(y, z.unten);
            std::stable_sort(z.teile.begin(), z.teile.end(), [](const Teil* a, const Teil* b) {
                return a->rechteck.left() < b->rechteck.left();
            });
            // \plain clears the previous paragraph's character formatting, and \sa0 leaves \sb as
            // the only vertical spacing.
            out += "\\pard\\plain\\sb" + zahl(abstand) + "\\sa0";
            const Teil& t0 = *z.teile.first();
            if (t0.art == Teil::Art::Bild)
                out += bildAbsatz(t0);
            else if (t0.art == Teil::Art::Linie)
                out += linienAbsatz(t0);
            else
                out += textAbsatz(z);
            out += "\\par\n";
        }
        return out;
    }

    // Horizontal positions are measured from the left margin, as RTF indents and tab stops are.
    double links(const Teil& t) const { return t.rechteck.left() - m_s.format.links; }

    QByteArray lauf(const Teil& t) {
        // The font gets its table index and the size is written in half points.
        QByteArray r = "{\\f" + zahl(schrift(t.schrift.name)) + "\\fs" + zahl(qRound(t.schrift.groesse * 2));
        if (t.schrift.fett) r += "\\b";
        if (t.schrift.kursiv) r += "\\i";
        if (t.schrift.unterstrichen) r += "\\ul";
        return r + ' ' + Rtf::textKodieren(t.text) + '}';
    }

    QByteArray textAbsatz(const Zeile& z) {
        // The text width is taken from the first page and used for every page.
        const double breite = m_s.seiten.first().groesse.width() - m_s.format.links - m_s.format.rechts;
        // A single piece across the whole width keeps its alignment as the paragraph's.
        if (z.teile.size() == 1 && links(*z.teile.first()) < 0.5 &&
            z.teile.first()->rechteck.width() > breite - 1) {
            // A piece counts as full width when it starts within 0.5 mm of the margin and is wider
            // than the text width minus 1 mm.
            const Teil& t = *z.teile.first();
            const QByteArray q = t.ausrichtung == Ausrichtung::Mitte    ? "\\qc"
                                 : t.ausrichtung == Ausrichtung::Rechts ? "\\qr"
                                                                        : "\\ql";
            return q + ' ' + lauf(t);
        }
        QByteArray stopps, text;
        int letzter = 0;
        for (const Teil* t : z.teile) {
            int stopp = 0;
            QByteArray art;
            // Stops are placed where the piece is anchored: a centred piece at 20 mm with 40 mm
            // width gets a centre stop at 40 mm (2268 twips), a right-aligned one at its right
            // edge.
            switch (t->ausrichtung) {
            case Ausrichtung::Mitte:
                stopp = twips(links(*t) + t->rechteck.width() / 2);
                art = "\\tqc";
                break;
            case Ausrichtung::Rechts:
                stopp = twips(links(*t) + t->rechteck.width());
                art = "\\tqr";
                break;
            case Ausrichtung::Links:
                stopp = twips(links(*t));
                art = "";
            }
            // A stop is added only to the right of the previous one; a piece whose stop is not
            // further right follows the previous text after a blank, and a left-aligned piece at
            // the margin needs neither tab nor stop.
            if (stopp > letzter) {
                stopps += art + "\\tx" + zahl(stopp);
                text += "\\tab ";
                letzter = stopp;
            } else if (!text.isEmpty()) {
                text += ' ';
            }
            text += lauf(*t);
        }
        // The paragraph stays left-aligned; the tab-stop kinds carry each piece's alignment.
        return "\\ql" + stopps + ' ' + text;
    }

    QByteArray bildAbsatz(const Teil& t) {
        QByteArray png;
        QBuffer puffer(&png);
        // The image is encoded to PNG in memory and embedded as hex.
        puffer.open(QIODevice::WriteOnly);
        t.bild.save(&puffer, "PNG");
        const double breite = m_s.seiten.first().groesse.width() - m_s.format.links - m_s.format.rechts;
        // An image whose middle lies within 1 mm of the text area's middle is centred; any other
        // is indented to its left edge.
        const double mitte = links(t) + t.rechteck.width() / 2;
        const QByteArray q =
            std::abs(mitte - breite / 2) < 1 ? "\\qc" : "\\li" + zahl(twips(links(t))) + "\\ql";
        // \picw and \pich give the pixel size, while the goal sizes in twips give the size it is
        // shown at.
        return q + "{\\pict\\pngblip\\picw" + zahl(t.bild.width()) + "\\pich" + zahl(t.bild.height()) +
               "\\picwgoal" + zahl(twips(t.rechteck.width())) + "\\pichgoal" +
               zahl(twips(t.rechteck.height())) + "\n" + png.toHex() + "}";
    }

    QByteArray linienAbsatz(const Teil& t) {
        // The right indent is the distance from the rule's right end to the right margin, clamped
        // at zero.
        const double rechts = m_s.seiten.first().groesse.width() - m_s.format.links - m_s.format.rechts -
                              links(t) - t.rechteck.width();
        // A negative \sl with \slmult0 makes the line exactly as tall as the rule (at least 1
        // twip); the bottom border's width is clamped to 1–75 twips and a 1 pt empty run gives the
        // paragraph content.
        return "\\li" + zahl(twips(links(t))) + "\\ri" + zahl(std::max(0, twips(rechts))) + "\\sl-" +
               zahl(std::max(1, twips(t.rechteck.height()))) + "\\slmult0\\brdrb\\brdrs\\brdrw" +
               zahl(std::clamp(twips(t.rechteck.height()), 1, 75)) + "{\\fs2 }";
    }

    const Seiten& m_s;
    QStringList m_schriften;
};

} // namespace

QByteArray rtf(const Seiten& seiten) {
    return RtfSchreiber(seiten).schreiben();
}

void rtfSchreiben(const Seiten& seiten, const QString& datei) {
    // QSaveFile replaces the target only on commit, so a failed open, a short write or a failed
    // commit leaves any existing file as it was and raises DruckFehler with the error text.
    QSaveFile f(datei);
    const QByteArray inhalt = rtf(seiten);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size() || !f.commit())
        throw basis::DruckFehler(
            QStringLiteral("RTF-Datei \"%1\" kann nicht geschrieben werden: %2").arg(datei, f.errorString()));
}

} // namespace report
