/*
 * Breaks a flat sequence of laid-out blocks into pages and fills in page numbers afterwards; it
 * also checks a binding's names against the layout. Umbrecher walks the blocks once, keeping a
 * running y on the last page. Before each block it decides whether the block, or its whole band
 * instance, still fits above the footer area, and otherwise closes the page and opens a new one.
 * Page headers and footers are not in the block list: the seitenband callback builds them for a
 * data row whenever a page opens or closes.
 */
#include "report/Daten.h"
#include "report/Format.h"
#include "report/Setzer_p.h"

#include <QSet>
#include <functional>
#include <limits>

namespace report::intern {

namespace {

// Where a page number piece landed: the page index and the index into that page's teile, so its
// text can be set once the page count is known.
struct Platzierung {
    int seite, teil;
    SystemTeil system;
};

class Umbrecher {
public:
    Umbrecher(const Layout& l, const std::function<QVector<Block>(const Band&, int)>& seitenband)
        : m_layout(l), m_f(l.seite), m_seitenband(seitenband) {
        m_s.dokument = l.dokument;
        m_s.format = l.seite;
    }

    Seiten umbrechen(const QVector<Block>& bloecke) {
        const int ersteZeile = bloecke.isEmpty() ? -1 : bloecke.first().zeile;
        neueSeite(ersteZeile);
        for (int i = 0; i < bloecke.size(); ++i) {
            const Block& b = bloecke.at(i);
            // A forced break needs body content on the page, so a block asking for a new page at
            // the top of a fresh page leaves no empty page behind.
            if (b.neueSeite && m_inhalt) seitenwechsel(b.zeile);
            // Column blocks fill a row left to right, each column starting spaltenabstand further
            // right; the row is as tall as its tallest block, and y only advances when the row is
            // full or a non-column block follows.
            if (b.spaltig && m_f.spalten > 1) {
                if (m_y + b.hoehe > m_unten + 0.001 && m_inhalt) {
                    seitenwechsel(b.zeile);
                }
                setzen(b, m_f.links + m_spalte * m_f.spaltenabstand, m_y);
                m_reihe = std::max(m_reihe, b.hoehe);
                if (++m_spalte == m_f.spalten) reiheBeenden();
                continue;
            }
            reiheBeenden();
            double bedarf = b.hoehe;
            // Keeping together is decided at the first block of a band instance: all following
            // blocks with the same band number are summed, e.g. 30 and 40 give 70; if that exceeds
            // the body height below the header, only the block's own height is asked for.
            const bool anfang = i == 0 || bloecke.at(i - 1).band != b.band;
            if (anfang && b.zusammenhalten) {
                bedarf = 0;
                for (int j = i; j < bloecke.size() && bloecke.at(j).band == b.band; ++j)
                    bedarf += bloecke.at(j).hoehe;
                if (bedarf > m_unten - m_koerper)
                    bedarf = b.hoehe; // taller than a page: split between regions
            }
            // Without the m_inhalt check an oversized block would open page after page; on an
            // empty page it is placed anyway.
            if (m_y + bedarf > m_unten + 0.001 && m_inhalt) seitenwechsel(b.zeile);
            setzen(b, m_f.links + b.x, m_y);
            m_y += b.hoehe;
        }
        reiheBeenden();
        seiteAbschliessen();
        const QString gesamt = QString::number(m_s.seiten.size());
        for (const Platzierung& p : m_system) {
            // Page numbers are the 0-based page index plus one; count pieces get the final number
            // of pages.
            const QVariant wert = p.system.gesamt ? QVariant(int(m_s.seiten.size())) : QVariant(p.seite + 1);
            m_s.seiten[p.seite].teile[p.teil].text = formatieren(wert, p.system.format);
        }
        return std::move(m_s);
    }

private:
    void reiheBeenden() {
        if (m_spalte == 0) return;
        m_y += m_reihe;
        m_reihe = 0;
        m_spalte = 0;
    }

    void setzen(const Block& b, double x, double y) {
        Seite& seite = m_s.seiten.last();
        for (const SystemTeil& st : b.system)
            m_system << Platzierung{int(m_s.seiten.size()) - 1, int(seite.teile.size()) + st.teil, st};
        for (Teil t : b.teile) {
            t.rechteck.translate(x, y);
            seite.teile << t;
        }
        m_inhalt = true;
        m_letzteZeile = b.zeile;
    }

    double bandHoehe(const QVector<Block>& bloecke) const {
        double h = 0;
        for (const Block& b : bloecke)
            h += b.hoehe;
        return h;
    }

    void neueSeite(int zeile) {
        Seite s;
        s.groesse = QSizeF(m_f.breite, m_f.hoehe);
        m_s.seiten << s;
        m_inhalt = false;
        m_y = m_f.oben;
        // The header is built for the row that caused the new page.
        const QVector<Block> kopf = m_seitenband(m_layout.baender.seitenkopf, zeile);
        for (const Block& b : kopf) {
            setzen(b, m_f.links + b.x, m_y);
            m_y += b.hoehe;
        }
        // Reset after the header, so a page holding only its header still counts as empty and
        // never breaks.
        m_inhalt = false;
        m_koerper = m_y;
        m_fussHoehe = bandHoehe(m_seitenband(m_layout.baender.seitenfuss, zeile));
        // Lowest y body blocks may reach: page height minus bottom margin minus footer height;
        // with a roll format there is no limit.
        m_unten = m_f.rolle() ? std::numeric_limits<double>::max() : m_f.hoehe - m_f.unten - m_fussHoehe;
        m_letzteZeile = zeile;
    }

    void seiteAbschliessen() {
        // The footer is built for the last row placed on the page and sits on the bottom margin;
        // with a roll format it follows the content and the page height is cut to fit.
        const QVector<Block> fuss = m_seitenband(m_layout.baender.seitenfuss, m_letzteZeile);
        const double h = bandHoehe(fuss);
        double y = m_f.rolle() ? m_y : m_f.hoehe - m_f.unten - h;
        if (m_f.rolle()) m_s.seiten.last().groesse.setHeight(m_y + h + m_f.unten);
        for (const Block& b : fuss) {
            // Footer pieces must not count as body content, so m_inhalt is restored after each
            // one.
            const bool inhalt = m_inhalt;
            setzen(b, m_f.links + b.x, y);
            m_inhalt = inhalt;
            y += b.hoehe;
        }
    }

    void seitenwechsel(int zeile) {
        reiheBeenden();
        seiteAbschliessen();
        neueSeite(zeile);
    }

    const Layout& m_layout;
    const Seitenformat& m_f;
    std::function<QVector<Block>(const Band&, int)> m_seitenband;
    Seiten m_s;
    QVector<Platzierung> m_system;
    double m_y = 0, m_unten = 0, m_koerper = 0, m_fussHoehe = 0, m_reihe = 0;
    int m_spalte = 0, m_letzteZeile = -1;
    bool m_inhalt = false;
};

void namenSammeln(const BandSatz& bs, QSet<QString>& regionen, QSet<QString>& texte, QSet<QString>& formate,
                  QSet<QString>& bilder) {
    // Sub-reports are searched recursively, so names used only inside one also count as known.
    QVector<const Band*> baender{&bs.seitenkopf, &bs.titel, &bs.detail, &bs.zusammenfassung, &bs.seitenfuss};
    for (const Gruppe& g : bs.gruppen)
        baender << &g.kopf << &g.fuss;
    for (const Band* b : baender) {
        for (const Region& r : b->regionen) {
            regionen << r.name;
            for (const Element& e : r.elemente) {
                if (e.art == Element::Art::Text) texte << e.name;
                if (e.art == Element::Art::Feld || e.art == Element::Art::Summe) formate << e.name;
                if (e.art == Element::Art::Bild) bilder << e.bild;
                if (e.unterbericht) namenSammeln(*e.unterbericht, regionen, texte, formate, bilder);
            }
        }
    }
}

} // namespace

Seiten umbrechen(const Layout& layout, const QVector<Block>& bloecke,
                 const std::function<QVector<Block>(const Band&, int zeile)>& seitenband) {
    return Umbrecher(layout, seitenband).umbrechen(bloecke);
}

QStringList hinweise(const Layout& layout, const Bindung& bindung) {
    QSet<QString> regionen, texte, formate, bilder;
    namenSammeln(layout.baender, regionen, texte, formate, bilder);
    QStringList r;
    // Each binding name no layout element carries gives one message; the list is sorted, and empty
    // when all names were found.
    auto pruefen = [&](const QStringList& namen, const QSet<QString>& bekannt, const QString& was) {
        for (const QString& n : namen)
            if (!bekannt.contains(n)) r << QStringLiteral("%1 \"%2\" gibt es im Layout nicht").arg(was, n);
    };
    pruefen(bindung.sichtbar.keys(), regionen, QStringLiteral("Region"));
    pruefen(bindung.texte.keys(), texte, QStringLiteral("Textelement"));
    pruefen(bindung.formate.keys(), formate, QStringLiteral("Feld"));
    pruefen(bindung.bilder.keys(), bilder, QStringLiteral("Bild"));
    r.sort();
    return r;
}

} // namespace report::intern

namespace report {

QString Seiten::text(int seite) const {
    // Pieces whose tops lie within half a millimetre belong to one line.
    QVector<const Teil*> teile;
    for (const Teil& t : seiten.at(seite).teile)
        if (t.art == Teil::Art::Text) teile << &t;
    std::stable_sort(teile.begin(), teile.end(),
                     [](const Teil* a, const Teil* b) { return a->rechteck.top() < b->rechteck.top(); });
    QVector<QVector<const Teil*>> gruppen;
    double oben = -1e9;
    for (const Teil* t : teile) {
        // Distance is measured to the first piece of the line, not the previous one: tops 10.0,
        // 10.4 and 10.7 make two lines, as 10.7 - 10.0 > 0.5.
        if (gruppen.isEmpty() || t->rechteck.top() - oben > 0.5) {
            gruppen.append(QVector<const Teil*>());
            oben = t->rechteck.top();
        }
        gruppen.last() << t;
    }
    QStringList zeilen;
    for (auto& g : gruppen) {
        std::stable_sort(g.begin(), g.end(), [](const Teil* a, const Teil* b) {
            return a->rechteck.left() < b->rechteck.left();
        });
        QStringList stuecke;
        for (const Teil* t : g)
            stuecke << t->text;
        zeilen << stuecke.join(QLatin1Char(' '));
    }
    return zeilen.join(QLatin1Char('\n'));
}

} // namespace report
