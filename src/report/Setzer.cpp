/*
 * Lays out a report: Setzer walks a band set (title, group headers, detail, group footers,
 * summary) over the rows of a data set and turns each visible region into a Block of positioned
 * pieces, recursing into sub-reports with their own rows. A Kontext carries the rows, the current
 * row and the group range that fields, sums and visibility conditions read. Regions place their
 * elements top-down, pushing elements below those that grew. The collected blocks go to umbrechen
 * for paging, with a callback that sets a page band for a given row; m_band numbers every band
 * call and m_breite holds the width of the sub-report being set.
 */
#include "basis/Fehler.h"
#include "report/Barcode.h"
#include "report/Daten.h"
#include "report/Format.h"
#include "report/Messung.h"
#include "report/Seiten.h"
#include "report/Setzer_p.h"
#include "report/Zahl.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <numeric>

namespace report {

namespace intern {
// seitenband returns the blocks of a band set for a given data row.
Seiten umbrechen(const Layout& layout, const QVector<Block>& bloecke,
                 const std::function<QVector<Block>(const Band&, int zeile)>& seitenband);
QStringList hinweise(const Layout& layout, const Bindung& bindung);
} // namespace intern

using namespace intern;

namespace {

// The rows one band set runs over, and the scope of "gruppe" sums.
struct Kontext {
    const Daten* daten = nullptr;
    const QVector<int>* zeilen = nullptr; // rows of this (sub-)report, in order
    int position = -1;                    // index into zeilen of the current row, -1 none
    int von = 0, bis = 0;                 // group scope: [von, bis) of zeilen
    // Returns -1 when there is no current row, e.g. position -1 for an empty report or a summary
    // of zero rows.
    int zeile() const { return position >= 0 && position < zeilen->size() ? zeilen->at(position) : -1; }
};

QString ort(const Element& e) {
    return QStringLiteral(" (Element%1, Layout Zeile %2)")
        .arg(e.name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(e.name))
        .arg(e.zeile);
}

class Setzer {
public:
    Setzer(const Layout& l, const Bindung& b) : m_layout(l), m_bindung(b) {}

    Seiten setzen() {
        // Row indexes in data order: three rows give {0, 1, 2}.
        QVector<int> alle(m_bindung.daten.zeilen());
        std::iota(alle.begin(), alle.end(), 0);
        QVector<Block> bloecke;
        // Width between the page margins, used for bands set on demand during paging.
        const double voll = m_layout.seite.breite - m_layout.seite.links - m_layout.seite.rechts;
        bericht(m_layout.baender, m_bindung.daten, alle, 0, true, bloecke);
        Seiten s = umbrechen(m_layout, bloecke, [&](const Band& band, int zeile) {
            // The row's position in the full row list becomes the current row (-1 if absent), and
            // the group scope is the whole report.
            Kontext k{&m_bindung.daten, &alle, int(alle.indexOf(zeile)), 0, int(alle.size())};
            QVector<Block> r;
            bandSetzen(band, k, 0, voll, false, r);
            return r;
        });
        // Collected after setting and stored with the pages.
        s.hinweise = hinweise(m_layout, m_bindung);
        return s;
    }

private:
    void bericht(const BandSatz& bs, const Daten& d, const QVector<int>& zeilen, double x, bool haupt,
                 QVector<Block>& aus) {
        // The main report spans the text width; a sub-report uses the width unterbericht stored in
        // m_breite.
        const double voll =
            haupt ? m_layout.seite.breite - m_layout.seite.links - m_layout.seite.rechts : m_breite;
        const int n = int(zeilen.size());
        // The title sees the first row (position 0) so its fields have values; an empty report has
        // none.
        Kontext k{&d, &zeilen, n > 0 ? 0 : -1, 0, n};
        bandSetzen(bs.titel, k, x, voll, false, aus);

        const int stufen = int(bs.gruppen.size());
        QVector<int> spalten;
        for (const Gruppe& g : bs.gruppen) {
            const int s = d.spalte(g.feld);
            if (s < 0)
                throw basis::Fehler(QStringLiteral("Gruppenfeld \"%1\" fehlt in den Daten").arg(g.feld));
            spalten << s;
        }
        // Compares rows at positions a and b on group levels 0 to bisStufe; a change at one level
        // therefore counts as a change on every deeper level.
        auto gleich = [&](int a, int b, int bisStufe) {
            for (int g = 0; g <= bisStufe; ++g)
                if (d.wert(zeilen[a], spalten[g]) != d.wert(zeilen[b], spalten[g])) return false;
            return true;
        };
        // One past the last consecutive row equal to row i up to level g: group values A, A, B
        // give ende(0, 0) = 2.
        auto ende = [&](int i, int g) {
            int j = i;
            while (j < n && gleich(i, j, g))
                ++j;
            return j;
        };
        // With several label columns on the main report the detail band is one column wide.
        const double detailBreite = haupt && m_layout.seite.spalten > 1 ? m_layout.seite.spaltenbreite : voll;
        auto detail = [&](int position, int von, int bis) {
            Kontext dk{&d, &zeilen, position, von, bis};
            const bool spaltig = haupt && m_layout.seite.spalten > 1;
            bandSetzen(bs.detail, dk, x, detailBreite, spaltig, aus);
        };
        // Closes groups from the innermost out to abStufe; each footer sees [start[g], i) with row
        // i-1, the group's last row, as current.
        auto fuesse = [&](int abStufe, const QVector<int>& start, int i) {
            for (int g = stufen - 1; g >= abStufe; --g)
                bandSetzen(bs.gruppen[g].fuss, Kontext{&d, &zeilen, i - 1, start[g], i}, x, voll, false, aus);
        };

        // This applies only when the data set has no columns; a data set with columns but no rows
        // shows no detail.
        if (n == 0 && d.spalten().isEmpty()) {
            detail(-1, 0, 0); // a report without a data set shows its detail band once
        }
        QVector<int> start(stufen, 0);
        for (int i = 0; i < n; ++i) {
            // The first row opens every group; otherwise stufen means no group changes.
            int wechsel = i == 0 ? 0 : stufen;
            for (int g = 0; i > 0 && g < stufen; ++g) {
                // The first level whose value differs closes and reopens that level and all deeper
                // ones: with levels Land and Stadt, rows (DE, Berlin) then (DE, Bonn) give wechsel
                // = 1.
                if (!gleich(i, i - 1, g)) {
                    wechsel = g;
                    break;
                }
            }
            if (i > 0 && wechsel < stufen) fuesse(wechsel, start, i);
            for (int g = wechsel; g < stufen; ++g) {
                start[g] = i;
                const size_t vorher = aus.size();
                bandSetzen(bs.gruppen[g].kopf, Kontext{&d, &zeilen, i, i, ende(i, g)}, x, voll, false, aus);
                // A page break is requested only for groups after the first row, so the report
                // does not open on an empty page, and only when the header produced a block.
                if (bs.gruppen[g].neueSeite && i > 0 && int(aus.size()) > int(vorher))
                    aus[vorher].neueSeite = true;
            }
            // The detail's group scope is the innermost group's rows, or all rows without groups.
            if (stufen > 0)
                detail(i, start[stufen - 1], ende(start[stufen - 1], stufen - 1));
            else
                detail(i, 0, n);
        }
        // After the last row every group is closed.
        if (n > 0) fuesse(0, start, n);
        // The summary covers all rows with the last row as current.
        bandSetzen(bs.zusammenfassung, Kontext{&d, &zeilen, n - 1, 0, n}, x, voll, false, aus);
    }

    void bandSetzen(const Band& b, const Kontext& k, double x, double breite, bool spaltig,
                    QVector<Block>& aus) {
        if (!b.vorhanden) return;
        // Every call gets a fresh id that all blocks from this band share.
        const int id = ++m_band;
        const int erster = int(aus.size());
        for (const Region& r : b.regionen) {
            if (!sichtbar(r, k)) continue;
            // A region whose first element is a sub-report is replaced by the sub-report's blocks.
            if (!r.elemente.isEmpty() && r.elemente.first().art == Element::Art::Unterbericht) {
                unterbericht(r.elemente.first(), k, x, aus);
                continue;
            }
            Block blk = region(r, k, breite);
            blk.x = x;
            blk.band = id;
            blk.zusammenhalten = b.zusammenhalten;
            aus << blk;
        }
        // The band's page break goes on its first block without clearing one already set there.
        if (int(aus.size()) > erster) aus[erster].neueSeite = aus[erster].neueSeite || b.neueSeite;
        if (spaltig && int(aus.size()) > erster + 1) {
            // One label is one cell of the column grid: its regions become one block.
            Block zelle = aus[erster];
            for (int i = erster + 1; i < aus.size(); ++i) {
                for (SystemTeil st : aus[i].system) {
                    // Indexes of system fields are shifted by the pieces already in the cell, so
                    // they keep pointing at their own pieces after merging.
                    st.teil += int(zelle.teile.size());
                    zelle.system << st;
                }
                for (Teil t : aus[i].teile) {
                    t.rechteck.translate(0, zelle.hoehe);
                    zelle.teile << t;
                }
                zelle.hoehe += aus[i].hoehe;
            }
            aus.resize(erster);
            aus << zelle;
        }
        // Marks the band's last block as a cell of the column grid.
        if (spaltig && int(aus.size()) > erster) aus.last().spaltig = true;
    }

    void unterbericht(const Element& e, const Kontext& k, double x, QVector<Block>& aus) {
        if (!m_bindung.datenmengen.contains(e.daten))
            throw basis::Fehler(QStringLiteral("Datenmenge \"%1\" fehlt").arg(e.daten) + ort(e));
        const Daten& d = m_bindung.datenmengen[e.daten];
        QVector<int> zeilen;
        // Without a key field all rows of the data set belong to the sub-report.
        const int s = e.schluessel.isEmpty() ? -1 : d.spalte(e.schluessel);
        if (!e.schluessel.isEmpty() && s < 0)
            throw basis::Fehler(
                QStringLiteral("Schlüsselfeld \"%1\" fehlt in \"%2\"").arg(e.schluessel, e.daten) + ort(e));
        // The master value comes from the outer report's current row; only rows whose key equals
        // it are taken.
        const QVariant master = e.schluessel.isEmpty() ? QVariant() : feldwert(e.masterSchluessel, k, e);
        for (int i = 0; i < d.zeilen(); ++i)
            if (s < 0 || d.wert(i, s) == master) zeilen << i;
        // A positive offset becomes an empty spacer block of that height before the sub-report.
        if (e.y > 0) {
            Block abstand;
            abstand.hoehe = e.y;
            abstand.band = ++m_band;
            aus << abstand;
        }
        // Nested sub-reports overwrite m_breite, so the outer value is restored afterwards.
        const double alteBreite = m_breite;
        m_breite = e.breite;
        const int erster = int(aus.size());
        bericht(*e.unterbericht, d, zeilen, x + e.x, false, aus);
        m_breite = alteBreite;
        // All blocks of the sub-report are tagged with the outer report's row.
        for (int i = erster; i < aus.size(); ++i)
            aus[i].zeile = k.zeile();
    }

    QVariant feldwert(const QString& feld, const Kontext& k, const Element& e) const {
        const int s = k.daten->spalte(feld);
        if (s < 0) throw basis::Fehler(QStringLiteral("Feld \"%1\" fehlt in den Daten").arg(feld) + ort(e));
        // Without a current row the value is a null QVariant.
        return k.zeile() >= 0 ? k.daten->wert(k.zeile(), s) : QVariant();
    }

    Zahl summe(const QString& feld, const Kontext& k, bool ueberBericht, bool anzahl,
               const Element* e) const {
        // Totals over the report use every row; otherwise the current group scope.
        const int von = ueberBericht ? 0 : k.von;
        const int bis = ueberBericht ? int(k.zeilen->size()) : k.bis;
        // Counting needs no field: the scope [2, 5) counts 3.
        if (anzahl) return Zahl::ausGanz(std::max(0, bis - von));
        const int s = k.daten->spalte(feld);
        if (s < 0)
            throw basis::Fehler(QStringLiteral("Summenfeld \"%1\" fehlt in den Daten").arg(feld) +
                                (e ? ort(*e) : QString()));
        Zahl z;
        for (int i = von; i < bis; ++i) {
            const QVariant v = k.daten->wert(k.zeilen->at(i), s);
            // Null values and blank strings are skipped; any other value that is not a number
            // raises an error.
            if (v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty()))
                continue;
            const std::optional<Zahl> w = Zahl::aus(v);
            if (!w)
                throw basis::Fehler(
                    QStringLiteral("Feld \"%1\" enthält keine Zahl: \"%2\"").arg(feld, v.toString()));
            z = z + *w;
        }
        return z;
    }

    bool sichtbar(const Region& r, const Kontext& k) const {
        // A named region's visibility can be overridden by the binding; an unnamed region uses its
        // own flag.
        if (!(r.name.isEmpty() ? r.sichtbar : m_bindung.sichtbar.value(r.name, r.sichtbar))) return false;
        if (r.sichtbarWenn.isEmpty()) return true;
        // The conditions are alternatives: the region shows if any one holds, and a leading '!'
        // negates one, so "!rabatt" shows it when rabatt is empty or zero.
        for (const QString& bedingung : r.sichtbarWenn) {
            QString t = bedingung.trimmed();
            const bool nicht = t.startsWith(QLatin1Char('!'));
            if (nicht) t = t.mid(1).trimmed();
            bool wahr;
            // "summe(x)" strips the six leading characters and the closing parenthesis and holds
            // when the group's sum of x is not zero.
            if (t.startsWith(QLatin1String("summe(")))
                wahr = !summe(t.mid(6, t.size() - 7).trimmed(), k, false, false, nullptr).null();
            else
                wahr = gesetzt(t, k, r);
            // Differing values mean the condition holds, taking negation into account.
            if (wahr != nicht) return true;
        }
        return false;
    }

    bool gesetzt(const QString& name, const Kontext& k, const Region& r) const {
        QVariant v;
        // The name is looked up as a field first, then as a parameter; neither raises an error.
        const int s = k.daten->spalte(name);
        if (s >= 0)
            v = k.zeile() >= 0 ? k.daten->wert(k.zeile(), s) : QVariant();
        else if (m_bindung.parameter.contains(name))
            v = m_bindung.parameter.value(name);
        else
            throw basis::Fehler(
                QStringLiteral("Region \"%1\": \"%2\" ist weder Feld noch Parameter").arg(r.name, name));
        if (v.isNull()) return false;
        // A string that Zahl reads as a number counts only when non-zero, any other string when
        // not blank; numbers count when non-zero and other values always.
        if (v.metaType().id() == QMetaType::QString) {
            const std::optional<Zahl> z = Zahl::aus(v);
            return z ? !z->null() : !v.toString().trimmed().isEmpty();
        }
        if (const std::optional<Zahl> z = Zahl::aus(v)) return !z->null();
        return true;
    }

    Block region(const Region& r, const Kontext& k, double breite);
    void element(const Element& e, const Kontext& k, double y, Block& blk, double& hoehe);
    void textTeile(const Element& e, const QString& text, double y, Block& blk, double& hoehe);
    void barcodeTeile(const Element& e, const QString& daten, double y, Block& blk, double hoehe);
    QImage bild(const Element& e, const Kontext& k);

    const Layout& m_layout;
    const Bindung& m_bindung;
    Messung m_messung;
    int m_band = 0;
    double m_breite = 0; // width of the sub-report being set
};

Block Setzer::region(const Region& r, const Kontext& k, double breite) {
    Block blk;
    blk.zeile = k.zeile();
    // Elements that grow push down whatever starts below their original bottom.
    struct Platz {
        // Original top and bottom of a placed element, and the total shift it passes on to
        // elements below.
        double y, unten, verschiebung;
    };
    QVector<const Element*> folge;
    for (const Element& e : r.elemente)
        folge << &e;
    // Elements are placed top-down; the stable sort keeps layout order for equal tops.
    std::stable_sort(folge.begin(), folge.end(),
                     [](const Element* a, const Element* b) { return a->y < b->y; });
    QVector<Platz> gesetzt;
    double unterkante = r.hoehe;
    for (const Element* e : folge) {
        double schub = 0;
        // An element is pushed by the largest shift among placed elements whose original bottom is
        // at or above its top: A at y 10 with height 5 growing to 12 shifts B at y 15 to 22.
        for (const Platz& p : gesetzt)
            if (e->y >= p.unten - 0.01) schub = std::max(schub, p.verschiebung);
        // The original height is the element's own height if set, the thickness for drawn rules,
        // else one line of its font.
        const double original = e->hoehe >= 0 ? e->hoehe
                                : e->art == Element::Art::Linie && !e->textLinie
                                    ? e->staerke
                                    : m_messung.zeilenhoehe(e->schrift);
        double hoehe = original;
        element(*e, k, e->y + schub, blk, hoehe);
        // The shift passed on adds this element's own growth to the shift it received.
        gesetzt << Platz{e->y, e->y + original, schub + std::max(0.0, hoehe - original)};
        // The region grows to hold its lowest element but never shrinks below its layout height.
        unterkante = std::max(unterkante, e->y + schub + hoehe);
    }
    Q_UNUSED(breite);
    blk.hoehe = unterkante;
    return blk;
}

void Setzer::element(const Element& e, const Kontext& k, double y, Block& blk, double& hoehe) {
    switch (e.art) {
    case Element::Art::Text:
        // Bound texts replace the layout text by element name.
        textTeile(e, m_bindung.texte.value(e.name, e.text), y, blk, hoehe);
        return;
    case Element::Art::Feld: {
        // Bound formats replace the layout format by element name.
        const QString format = m_bindung.formate.value(e.name, e.format);
        if (!e.system.isEmpty()) {
            // A system field gets the placeholder "0" and a record of the index of the piece about
            // to be added, whether it is "seiten", and its format.
            blk.system << SystemTeil{int(blk.teile.size()), e.system == QLatin1String("seiten"), format};
            textTeile(e, QStringLiteral("0"), y, blk, hoehe);
            return;
        }
        QVariant v;
        if (!e.parameter.isEmpty()) {
            if (!m_bindung.parameter.contains(e.parameter))
                throw basis::Fehler(QStringLiteral("Parameter \"%1\" ist nicht gesetzt").arg(e.parameter) +
                                    ort(e));
            v = m_bindung.parameter.value(e.parameter);
        } else {
            v = feldwert(e.feld, k, e);
        }
        textTeile(e, formatieren(v, format), y, blk, hoehe);
        return;
    }
    case Element::Art::Summe: {
        const Zahl z = summe(e.feld, k, e.ueberBericht, e.anzahl, &e);
        textTeile(e, zahlFormatieren(z, m_bindung.formate.value(e.name, e.format)), y, blk, hoehe);
        return;
    }
    case Element::Art::Linie: {
        Teil t;
        t.element = e.name;
        if (e.textLinie) {
            t.schrift = e.schrift;
            const double zeichen = m_messung.breite(e.schrift, e.zeichen);
            // As many characters as fit the width, at least one: a 50 mm line of 2 mm characters
            // repeats 25 times.
            const int n = zeichen > 0 ? int((e.breite + 0.01) / zeichen) : 0;
            t.text = e.zeichen.repeated(std::max(n, 1));
            t.rechteck = QRectF(e.x, y, e.breite, m_messung.zeilenhoehe(e.schrift));
        } else {
            t.art = Teil::Art::Linie;
            // The rule is centred in its box: height 4 and thickness 0.5 put it at y + 1.75.
            t.rechteck = QRectF(e.x, y + (hoehe - e.staerke) / 2, e.breite, e.staerke);
        }
        blk.teile << t;
        return;
    }
    case Element::Art::Bild: {
        const QImage b = bild(e, k);
        if (b.isNull()) return;
        QSizeF g(e.breite, hoehe);
        // Unless stretched, the image is scaled to fit the box with its aspect ratio, then aligned
        // inside the element's width.
        if (!e.strecken) g = QSizeF(b.size()).scaled(g, Qt::KeepAspectRatio);
        double x = e.x;
        if (e.ausrichtung == Ausrichtung::Mitte)
            x += (e.breite - g.width()) / 2;
        else if (e.ausrichtung == Ausrichtung::Rechts)
            x += e.breite - g.width();
        Teil t;
        t.art = Teil::Art::Bild;
        t.bild = b;
        t.element = e.name;
        t.rechteck = QRectF(QPointF(x, y), g);
        blk.teile << t;
        return;
    }
    case Element::Art::Barcode: {
        QVariant v;
        if (!e.parameter.isEmpty()) {
            if (!m_bindung.parameter.contains(e.parameter))
                throw basis::Fehler(QStringLiteral("Parameter \"%1\" ist nicht gesetzt").arg(e.parameter) + ort(e));
            v = m_bindung.parameter.value(e.parameter);
        } else {
            v = feldwert(e.feld, k, e);
        }
        barcodeTeile(e, v.toString(), y, blk, hoehe);
        return;
    }
    case Element::Art::Unterbericht:
        return; // set by bandSetzen
    }
}

void Setzer::barcodeTeile(const Element& e, const QString& daten, double y, Block& blk, double hoehe) {
    // Empty data draws neither bars nor text.
    if (daten.isEmpty()) return;
    Strichcode c = strichcode(e.ean13 ? Symbologie::Ean13 : Symbologie::Code39, daten, e.klartext);
    if (!c.gueltig()) {
        // Bars no scanner would read are not drawn; the label still shows its code.
        double h = hoehe;
        textTeile(e, daten, y, blk, h);
        return;
    }
    // The module as asked for, narrower when the symbol would not fit its box
    // (the bars keep at least ten modules of height).
    double m = std::min(e.modul, e.breite / c.breite);
    // The bars plus the text zone must fit the box height with at least ten modules of bar: a 12
    // mm box with a 10-module text zone caps the module at 12 / 20 = 0.6 mm.
    m = std::min(m, hoehe / (c.textzone() + 10));
    // The bar height in modules fills the box height minus the text zone.
    c.balkenhoeheSetzen(hoehe / m - c.textzone());
    double x = e.x;
    if (e.ausrichtung == Ausrichtung::Mitte)
        x += (e.breite - c.breite * m) / 2;
    else if (e.ausrichtung == Ausrichtung::Rechts)
        x += e.breite - c.breite * m;
    for (const QRectF& b : std::as_const(c.balken)) {
        Teil t;
        t.art = Teil::Art::Linie;
        t.element = e.name;
        // Symbol coordinates are in modules and are scaled by m and moved to the element's
        // position.
        t.rechteck = QRectF(x + b.x() * m, y + b.y() * m, b.width() * m, b.height() * m);
        blk.teile << t;
    }
    for (const Strichcode::Klartext& k : std::as_const(c.texte)) {
        Teil t;
        t.element = e.name;
        t.text = k.text;
        t.schrift = e.schrift;
        t.schrift.groesse = k.groesse * m * 72 / 25.4; // em in mm, as points
        t.ausrichtung = k.ausrichtung;
        const double breite = m_messung.breite(t.schrift, k.text);
        // k.x is the text's anchor; the measured width moves the left edge for centred and
        // right-aligned text.
        double links = x + k.x * m;
        if (k.ausrichtung == Ausrichtung::Mitte)
            links -= breite / 2;
        else if (k.ausrichtung == Ausrichtung::Rechts)
            links -= breite;
        // The top is the baseline minus the ascent, so the text's baseline lies on the symbol's
        // baseline.
        t.rechteck = QRectF(links, y + k.grundlinie * m - m_messung.oberlaenge(t.schrift), breite,
                            m_messung.zeilenhoehe(t.schrift));
        blk.teile << t;
    }
}

void Setzer::textTeile(const Element& e, const QString& text, double y, Block& blk, double& hoehe) {
    const double zh = m_messung.zeilenhoehe(e.schrift);
    QStringList zeilen;
    if (e.umbruch) {
        zeilen = m_messung.umbrechen(e.schrift, text, e.breite, e.umbruchZeichen);
    } else {
        for (const QString& z : text.split(QLatin1Char('\n')))
            zeilen << m_messung.kuerzen(e.schrift, z, e.breite);
    }
    // Wrapped text grows its box to hold every line; the box never shrinks.
    if (e.umbruch) hoehe = std::max(hoehe, zeilen.size() * zh);
    for (int i = 0; i < zeilen.size(); ++i) {
        // Empty lines leave their gap but add no piece.
        if (zeilen.at(i).isEmpty()) continue;
        // In a fixed box, lines that do not fit are dropped and the first is always kept: with 4.5
        // mm lines in a 10 mm box the third needs 13.5 mm, so two are drawn.
        if (!e.umbruch && (i + 1) * zh > hoehe + 0.01 && i > 0) break; // no room in a fixed box
        Teil t;
        t.text = zeilen.at(i);
        t.schrift = e.schrift;
        t.ausrichtung = e.ausrichtung;
        t.element = e.name;
        t.rechteck = QRectF(e.x, y + i * zh, e.breite, zh);
        blk.teile << t;
    }
}

QImage Setzer::bild(const Element& e, const Kontext& k) {
    if (!e.feld.isEmpty()) {
        const QVariant v = feldwert(e.feld, k, e);
        // An image field may hold a QImage or encoded image bytes; empty bytes give a null image,
        // which draws nothing.
        if (v.metaType() == QMetaType::fromType<QImage>()) return v.value<QImage>();
        const QByteArray bytes = v.toByteArray();
        return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    }
    if (!e.datei.isEmpty()) {
        // Relative file names are resolved against the layout's folder.
        const QString pfad = QDir(m_layout.ordner).filePath(e.datei);
        QImage b(pfad);
        if (b.isNull())
            throw basis::Fehler(QStringLiteral("Bilddatei \"%1\" kann nicht gelesen werden").arg(pfad) +
                                ort(e));
        return b;
    }
    // Otherwise the image comes from the binding by name; an unknown name gives a null image, so
    // the element draws nothing.
    return m_bindung.bilder.value(e.bild);
}

} // namespace

Seiten setzen(const Layout& layout, const Bindung& bindung) {
    return Setzer(layout, bindung).setzen();
}

} // namespace report
