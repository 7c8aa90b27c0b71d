/*
 * Turns a JSON report layout into a Layout, checking every object against a fixed list of property
 * names and value types and throwing a LayoutFehler with the line and column of the first problem.
 * LayoutAusText parses the bytes, builds a JsonOrte over the same text and hands the root object
 * to a Leser. Leser walks down through page format, font, band set, bands, regions and elements,
 * passing the inherited font and the available width to each level. One Leser keeps a single set
 * of region and element names for the whole document, sub-reports included, so a name can be used
 * only once. LayoutLaden reads a file and records its folder, and the two-argument overload falls
 * back to a built-in layout when loading throws a LayoutFehler.
 */
#include "report/JsonOrte.h"
#include "report/Layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace report {

// The position is put into the message only when zeile is positive. An unreadable file passes 0
// and gets just "quelle: was".
LayoutFehler::LayoutFehler(const QString& quelle, int zeile, int spalte, const QString& was)
    : basis::Fehler(
          zeile > 0
              ? QStringLiteral("%1, Zeile %2, Spalte %3: %4").arg(quelle).arg(zeile).arg(spalte).arg(was)
              : QStringLiteral("%1: %2").arg(quelle, was)),
      m_zeile(zeile), m_spalte(spalte), m_was(was) {}

namespace {

using Namen = std::initializer_list<const char*>;

// Holds references to the text and to the JsonOrte built from it, so both must outlive the Leser.
// LayoutAusText ensures this by using the Leser only as a temporary.
class Leser {
public:
    Leser(const QByteArray& text, const QString& quelle, const JsonOrte& orte)
        : m_text(text), m_quelle(quelle), m_orte(orte) {}

    // Reads the root object. "seite" is required and the document name defaults to "Bericht". The
    // page, the root font and the band set are read in that order, because bandSatz needs the
    // usable width and the font.
    Layout layout(const QJsonObject& o) {
        erlaubt(o, {},
                {"dokument", "seite", "schrift", "seitenkopf", "titel", "gruppen", "detail",
                 "zusammenfassung", "seitenfuss"});
        Layout l;
        l.dokument = text(o, {}, "dokument", QStringLiteral("Bericht"));
        // The explicit check gives a "missing" message. Without it, objekt would report that
        // "seite" must be an object.
        if (!o.contains(QLatin1String("seite"))) fehler({}, QStringLiteral("Eigenschaft \"seite\" fehlt"));
        l.seite = seite(objekt(o, {}, "seite"), QStringLiteral("/seite"));
        l.schrift = schrift(o, {}, Schrift{});
        // The usable width is the page width minus both margins. For example, breite 210, links 20
        // and rechts 15 give 175 mm, and every element in a non-detail band is checked against it.
        const double voll = l.seite.breite - l.seite.links - l.seite.rechts;
        if (voll <= 0)
            fehler(QStringLiteral("/seite/breite"), QStringLiteral("die Ränder lassen keinen Platz"));
        // With more than one column, detail elements must fit the column width instead. For
        // example, 2 columns of 80 mm limit detail elements to 80 mm while the title still gets
        // the full 175 mm.
        const double detail = l.seite.spalten > 1 ? l.seite.spaltenbreite : voll;
        l.baender = bandSatz(o, {}, l.schrift, voll, detail, true);
        return l;
    }

private:
    // Always throws. The path is turned into a byte offset through JsonOrte, pointing at the key
    // when amSchluessel is set and at the value otherwise. A negative offset is clamped to 0, so
    // the error lands at the start of the text.
    [[noreturn]] void fehler(const QString& pfad, const QString& was, bool amSchluessel = false) const {
        const int offset = amSchluessel ? m_orte.schluessel(pfad) : m_orte.wert(pfad);
        int z = 0, s = 0;
        JsonOrte::zeileSpalte(m_text, std::max(offset, 0), z, s);
        throw LayoutFehler(m_quelle, z, s, was);
    }

    // Joins paths in JSON-pointer style. The root path is empty, so p({}, "seite") gives "/seite"
    // and p("/seite", "raender") gives "/seite/raender".
    static QString p(const QString& pfad, const char* name) {
        return pfad + QLatin1Char('/') + QLatin1String(name);
    }

    // "kommentar" is accepted at every level. The first other key not in namen throws, with the
    // error placed on the key and the message listing the allowed names.
    void erlaubt(const QJsonObject& o, const QString& pfad, Namen namen) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == QLatin1String("kommentar")) continue;
            bool gefunden = false;
            for (const char* n : namen)
                gefunden = gefunden || it.key() == QLatin1String(n);
            if (!gefunden) {
                QStringList liste;
                for (const char* n : namen)
                    liste << QLatin1String(n);
                fehler(pfad + QLatin1Char('/') + it.key(),
                       QStringLiteral("unbekannte Eigenschaft \"%1\" (erlaubt: %2)")
                           .arg(it.key(), liste.join(QStringLiteral(", "))),
                       true);
            }
        }
    }

    // An absent property is undefined rather than an object, so a missing value fails here too.
    QJsonObject objekt(const QJsonObject& o, const QString& pfad, const char* name) const {
        const QJsonValue v = o.value(QLatin1String(name));
        if (!v.isObject())
            fehler(p(pfad, name), QStringLiteral("\"%1\" muss ein Objekt sein").arg(QLatin1String(name)));
        return v.toObject();
    }

    // An absent value returns vorgabe without checking it against min. A given value must be a
    // JSON number of at least min; for example, "groesse": 0.5 with min 1 fails.
    double zahl(const QJsonObject& o, const QString& pfad, const char* name, double vorgabe,
                double min = 0) const {
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined()) return vorgabe;
        if (!v.isDouble())
            fehler(p(pfad, name), QStringLiteral("\"%1\" muss eine Zahl sein").arg(QLatin1String(name)));
        if (v.toDouble() < min)
            fehler(p(pfad, name),
                   QStringLiteral("\"%1\" darf nicht kleiner als %2 sein").arg(QLatin1String(name)).arg(min));
        return v.toDouble();
    }

    // Only an absent key yields vorgabe. JSON null is not undefined, so "name": null is rejected
    // as not being text.
    QString text(const QJsonObject& o, const QString& pfad, const char* name,
                 const QString& vorgabe = {}) const {
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined()) return vorgabe;
        if (!v.isString())
            fehler(p(pfad, name), QStringLiteral("\"%1\" muss ein Text sein").arg(QLatin1String(name)));
        return v.toString();
    }

    // Works like text: absent gives vorgabe, and anything but a JSON boolean, null included,
    // throws.
    bool wahr(const QJsonObject& o, const QString& pfad, const char* name, bool vorgabe) const {
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined()) return vorgabe;
        if (!v.isBool())
            fehler(p(pfad, name),
                   QStringLiteral("\"%1\" muss true oder false sein").arg(QLatin1String(name)));
        return v.toBool();
    }

    // The first entry of werte is the default when the property is absent, so werte must not be
    // empty. For example, an absent "ausrichtung" becomes "links".
    QString auswahl(const QJsonObject& o, const QString& pfad, const char* name,
                    const QStringList& werte) const {
        const QString t = text(o, pfad, name, werte.first());
        if (!werte.contains(t))
            fehler(p(pfad, name),
                   QStringLiteral("\"%1\" ist keiner von: %2").arg(t, werte.join(QStringLiteral(", "))));
        return t;
    }

    // Empty names are skipped, so unnamed regions and elements never collide. A second use of a
    // name throws at its "name" property, wherever the first use was.
    void nameMerken(const QString& name, const QString& pfad) {
        if (name.isEmpty()) return;
        if (m_namen.contains(name))
            fehler(p(pfad, "name"), QStringLiteral("der Name \"%1\" ist schon vergeben").arg(name));
        m_namen.insert(name);
    }

    // A nested "schrift" object overrides only the properties it contains and inherits the rest
    // from basis. For example, basis size 10, not bold, with {"fett": true} gives size 10 bold.
    // Without the object, basis is returned unchanged.
    Schrift schrift(const QJsonObject& o, const QString& pfad, const Schrift& basis) const {
        if (!o.contains(QLatin1String("schrift"))) return basis;
        const QString sp = p(pfad, "schrift");
        const QJsonObject s = objekt(o, pfad, "schrift");
        erlaubt(s, sp, {"name", "groesse", "fett", "kursiv", "unterstrichen"});
        Schrift r = basis;
        r.name = text(s, sp, "name", basis.name);
        r.groesse = zahl(s, sp, "groesse", basis.groesse, 1);
        r.fett = wahr(s, sp, "fett", basis.fett);
        r.kursiv = wahr(s, sp, "kursiv", basis.kursiv);
        r.unterstrichen = wahr(s, sp, "unterstrichen", basis.unterstrichen);
        return r;
    }

    // "breite" is required and must be at least 1. The margins, the columns and "hoehe" are
    // optional and default to 0 through zahl.
    Seitenformat seite(const QJsonObject& o, const QString& pfad) const {
        erlaubt(o, pfad, {"breite", "hoehe", "raender", "spalten"});
        Seitenformat s;
        if (!o.contains(QLatin1String("breite"))) fehler(pfad, QStringLiteral("\"breite\" fehlt"));
        s.breite = zahl(o, pfad, "breite", 0, 1);
        s.hoehe = zahl(o, pfad, "hoehe", 0);
        if (o.contains(QLatin1String("raender"))) {
            const QString rp = p(pfad, "raender");
            const QJsonObject r = objekt(o, pfad, "raender");
            erlaubt(r, rp, {"links", "rechts", "oben", "unten"});
            s.links = zahl(r, rp, "links", 0);
            s.rechts = zahl(r, rp, "rechts", 0);
            s.oben = zahl(r, rp, "oben", 0);
            s.unten = zahl(r, rp, "unten", 0);
        }
        if (o.contains(QLatin1String("spalten"))) {
            const QString sp = p(pfad, "spalten");
            const QJsonObject r = objekt(o, pfad, "spalten");
            erlaubt(r, sp, {"anzahl", "abstand", "breite"});
            // The column count is truncated, so 2.7 becomes 2.
            s.spalten = int(zahl(r, sp, "anzahl", 1, 1));
            s.spaltenabstand = zahl(r, sp, "abstand", 0);
            s.spaltenbreite = zahl(r, sp, "breite", s.spaltenabstand, 0);
            if (s.spalten > 1 && s.spaltenabstand <= 0)
                fehler(p(sp, "abstand"), QStringLiteral("mehrere Spalten brauchen einen Abstand"));
            // The columns must end within the right margin, with a 0.01 mm tolerance, and abstand
            // counts from one column start to the next. For example, links 10 plus 2 × 65 plus
            // breite 60 gives 200, which fits breite 210 minus rechts 10.
            if (s.spalten > 1 &&
                s.links + (s.spalten - 1) * s.spaltenabstand + s.spaltenbreite > s.breite - s.rechts + 0.01)
                fehler(sp, QStringLiteral("die Spalten passen nicht auf die Seite"));
        }
        // With hoehe 0 the vertical margin check is skipped. Otherwise oben + unten must stay
        // below hoehe.
        if (s.hoehe > 0 && s.oben + s.unten >= s.hoehe)
            fehler(p(pfad, "hoehe"), QStringLiteral("die Ränder lassen keinen Platz"));
        return s;
    }

    // seitenbaender is false for sub-reports, so they get no page header or footer. Groups keep
    // their array order, and the detail band alone receives detailBreite.
    BandSatz bandSatz(const QJsonObject& o, const QString& pfad, const Schrift& s, double breite,
                      double detailBreite, bool seitenbaender) {
        BandSatz b;
        if (seitenbaender) {
            b.seitenkopf = band(o, pfad, "seitenkopf", s, breite);
            b.seitenfuss = band(o, pfad, "seitenfuss", s, breite);
        }
        b.titel = band(o, pfad, "titel", s, breite);
        if (o.contains(QLatin1String("gruppen"))) {
            const QJsonValue g = o.value(QLatin1String("gruppen"));
            const QString gp = p(pfad, "gruppen");
            if (!g.isArray()) fehler(gp, QStringLiteral("\"gruppen\" muss eine Liste sein"));
            const QJsonArray liste = g.toArray();
            for (int i = 0; i < liste.size(); ++i) {
                // Array entries are addressed by index, for example "/gruppen/0", so JsonOrte can
                // locate them.
                const QString ip = gp + QLatin1Char('/') + QString::number(i);
                if (!liste.at(i).isObject()) fehler(ip, QStringLiteral("eine Gruppe muss ein Objekt sein"));
                const QJsonObject go = liste.at(i).toObject();
                erlaubt(go, ip, {"feld", "neueSeite", "kopf", "fuss"});
                Gruppe gr;
                gr.feld = text(go, ip, "feld");
                // An absent "feld" and an empty one are both rejected, since text returns an empty
                // default.
                if (gr.feld.isEmpty()) fehler(ip, QStringLiteral("eine Gruppe braucht \"feld\""));
                gr.neueSeite = wahr(go, ip, "neueSeite", false);
                gr.kopf = band(go, ip, "kopf", s, breite);
                gr.fuss = band(go, ip, "fuss", s, breite);
                b.gruppen << gr;
            }
        }
        b.detail = band(o, pfad, "detail", s, detailBreite);
        b.zusammenfassung = band(o, pfad, "zusammenfassung", s, breite);
        return b;
    }

    // An absent band is returned default-constructed, and only a present one gets vorhanden set. A
    // top-level "elemente" becomes an unnamed first region ahead of any listed "regionen". Both
    // use the band's own font, which inherits from s.
    Band band(const QJsonObject& eltern, const QString& elternPfad, const char* name, const Schrift& s,
              double breite) {
        Band b;
        if (!eltern.contains(QLatin1String(name))) return b;
        const QString pfad = p(elternPfad, name);
        const QJsonObject o = objekt(eltern, elternPfad, name);
        erlaubt(o, pfad, {"regionen", "elemente", "zusammenhalten", "neueSeite", "schrift"});
        b.vorhanden = true;
        // Bands are kept together unless "zusammenhalten" is explicitly false.
        b.zusammenhalten = wahr(o, pfad, "zusammenhalten", true);
        b.neueSeite = wahr(o, pfad, "neueSeite", false);
        const Schrift bs = schrift(o, pfad, s);
        if (o.contains(QLatin1String("elemente"))) {
            Region r;
            r.elemente = elemente(o, pfad, bs, breite);
            b.regionen << r;
        }
        if (o.contains(QLatin1String("regionen"))) {
            const QJsonValue v = o.value(QLatin1String("regionen"));
            const QString rp = p(pfad, "regionen");
            if (!v.isArray()) fehler(rp, QStringLiteral("\"regionen\" muss eine Liste sein"));
            const QJsonArray liste = v.toArray();
            for (int i = 0; i < liste.size(); ++i)
                b.regionen << region(liste.at(i), rp + QLatin1Char('/') + QString::number(i), bs, breite);
        }
        return b;
    }

    // Reads one region and registers its name. "sichtbarWenn" may be a single string or an array
    // of strings, and every condition is checked before the elements are read. The region's font
    // inherits from the band font.
    Region region(const QJsonValue& v, const QString& pfad, const Schrift& s, double breite) {
        if (!v.isObject()) fehler(pfad, QStringLiteral("eine Region muss ein Objekt sein"));
        const QJsonObject o = v.toObject();
        erlaubt(o, pfad, {"name", "sichtbar", "sichtbarWenn", "hoehe", "schrift", "elemente"});
        Region r;
        r.name = text(o, pfad, "name");
        nameMerken(r.name, pfad);
        r.sichtbar = wahr(o, pfad, "sichtbar", true);
        r.hoehe = zahl(o, pfad, "hoehe", 0);
        const QJsonValue w = o.value(QLatin1String("sichtbarWenn"));
        if (w.isString())
            r.sichtbarWenn << w.toString();
        else if (w.isArray()) {
            for (const QJsonValue x : w.toArray()) {
                if (!x.isString())
                    fehler(p(pfad, "sichtbarWenn"), QStringLiteral("\"sichtbarWenn\" nennt Felder als Text"));
                r.sichtbarWenn << x.toString();
            }
        } else if (!w.isUndefined()) {
            fehler(p(pfad, "sichtbarWenn"),
                   QStringLiteral("\"sichtbarWenn\" muss ein Text oder eine Liste von Texten sein"));
        }
        // Each condition is trimmed and loses one leading '!' before the checks. For example,
        // "!summe(betrag" fails on the unclosed bracket, and "!" alone fails as an empty
        // condition.
        for (const QString& b : std::as_const(r.sichtbarWenn)) {
            QString t = b.trimmed();
            if (t.startsWith(QLatin1Char('!'))) t.remove(0, 1);
            if (t.startsWith(QLatin1String("summe(")) && !t.endsWith(QLatin1Char(')')))
                fehler(p(pfad, "sichtbarWenn"),
                       QStringLiteral("\"%1\": die Klammer von summe( schließt nicht").arg(b));
            if (t.isEmpty()) fehler(p(pfad, "sichtbarWenn"), QStringLiteral("leere Bedingung"));
        }
        const Schrift rs = schrift(o, pfad, s);
        if (o.contains(QLatin1String("elemente"))) r.elemente = elemente(o, pfad, rs, breite);
        return r;
    }

    // Elements keep their array order. A sub-report must be the only element in its list, and that
    // error is raised with the position stored in the element rather than through a path lookup.
    QVector<Element> elemente(const QJsonObject& o, const QString& pfad, const Schrift& s, double breite) {
        const QJsonValue v = o.value(QLatin1String("elemente"));
        const QString ep = p(pfad, "elemente");
        if (!v.isArray()) fehler(ep, QStringLiteral("\"elemente\" muss eine Liste sein"));
        QVector<Element> r;
        const QJsonArray liste = v.toArray();
        for (int i = 0; i < liste.size(); ++i)
            r << element(liste.at(i), ep + QLatin1Char('/') + QString::number(i), s, breite);
        for (const Element& e : std::as_const(r)) {
            if (e.art == Element::Art::Unterbericht && r.size() > 1)
                throw LayoutFehler(m_quelle, e.zeile, e.spalte,
                                   QStringLiteral("ein Unterbericht steht allein in seiner Region"));
        }
        return r;
    }

    Element element(const QJsonValue& v, const QString& pfad, const Schrift& s, double breite);

    // Borrowed from LayoutAusText; the Leser never owns it.
    const QByteArray& m_text;
    QString m_quelle;
    const JsonOrte& m_orte;
    // Collects names across the whole layout, sub-reports included, for nameMerken.
    QSet<QString> m_namen;
};

// The element's own line and column are recorded first, so the sub-report check in elemente can
// report them. "art" is required and decides which properties are allowed.
Element Leser::element(const QJsonValue& v, const QString& pfad, const Schrift& s, double breite) {
    if (!v.isObject()) fehler(pfad, QStringLiteral("ein Element muss ein Objekt sein"));
    const QJsonObject o = v.toObject();
    Element e;
    JsonOrte::zeileSpalte(m_text, std::max(m_orte.wert(pfad), 0), e.zeile, e.spalte);
    const QString art = text(o, pfad, "art");
    static const QStringList arten{QStringLiteral("text"),   QStringLiteral("feld"),  QStringLiteral("summe"),
                                   QStringLiteral("bild"),   QStringLiteral("linie"), QStringLiteral("unterbericht"),
                                   QStringLiteral("barcode")};
    if (art.isEmpty())
        fehler(pfad,
               QStringLiteral("ein Element braucht \"art\" (%1)").arg(arten.join(QStringLiteral(", "))));
    if (!arten.contains(art))
        fehler(p(pfad, "art"), QStringLiteral("unbekannte Elementart \"%1\" (bekannt: %2)")
                                   .arg(art, arten.join(QStringLiteral(", "))));
    // The index in arten is cast to Element::Art, so arten must stay in the same order as the
    // enum's members.
    e.art = Element::Art(arten.indexOf(art));
    // Each kind has its own set of allowed keys. Properties read below for every kind, such as
    // "text", can therefore be non-empty only where erlaubt let them through.
    switch (e.art) {
    case Element::Art::Text:
        erlaubt(o, pfad,
                {"art", "name", "x", "y", "breite", "hoehe", "schrift", "ausrichtung", "umbruch", "text"});
        break;
    case Element::Art::Feld:
        erlaubt(o, pfad,
                {"art", "name", "x", "y", "breite", "hoehe", "schrift", "ausrichtung", "umbruch", "feld",
                 "parameter", "system", "format"});
        break;
    case Element::Art::Summe:
        erlaubt(o, pfad,
                {"art", "name", "x", "y", "breite", "hoehe", "schrift", "ausrichtung", "feld", "ueber",
                 "funktion", "format"});
        break;
    case Element::Art::Bild:
        erlaubt(o, pfad,
                {"art", "name", "x", "y", "breite", "hoehe", "feld", "datei", "bild", "skalierung",
                 "ausrichtung"});
        break;
    case Element::Art::Linie:
        erlaubt(o, pfad,
                {"art", "name", "x", "y", "breite", "hoehe", "stil", "zeichen", "staerke", "schrift"});
        break;
    case Element::Art::Unterbericht:
        erlaubt(o, pfad,
                {"art", "name", "x", "y", "breite", "daten", "schluessel", "masterSchluessel", "titel",
                 "gruppen", "detail", "zusammenfassung", "schrift"});
        break;
    case Element::Art::Barcode:
        erlaubt(o, pfad,
                {"art", "name", "x", "y", "breite", "hoehe", "schrift", "ausrichtung", "feld", "parameter", "typ",
                 "modul", "klartext"});
        break;
    }
    e.name = text(o, pfad, "name");
    nameMerken(e.name, pfad);
    e.x = zahl(o, pfad, "x", 0);
    e.y = zahl(o, pfad, "y", 0);
    // Without "breite", the element reaches to the right edge; for example, x 25 in a 175 mm band
    // gives 150. A hoehe of -1 marks "not given", because a given value must be 0 or more.
    e.breite = zahl(o, pfad, "breite", breite - e.x, 0.1);
    e.hoehe = zahl(o, pfad, "hoehe", -1, 0);
    // For example, x 100 with breite 80 in 175 mm gives 180 and fails. The error is placed on
    // "breite" if it was given, otherwise on "x".
    if (e.x + e.breite > breite + 0.01)
        fehler(o.contains(QLatin1String("breite")) ? p(pfad, "breite") : p(pfad, "x"),
               QStringLiteral("das Element ragt über den Rand (x + breite = %1 mm, Platz %2 mm)")
                   .arg(e.x + e.breite)
                   .arg(breite));
    e.schrift = schrift(o, pfad, s);
    const QString a = auswahl(o, pfad, "ausrichtung",
                              {QStringLiteral("links"), QStringLiteral("mitte"), QStringLiteral("rechts")});
    e.ausrichtung = a == QLatin1String("mitte")    ? Ausrichtung::Mitte
                    : a == QLatin1String("rechts") ? Ausrichtung::Rechts
                                                   : Ausrichtung::Links;
    // true: at word boundaries; "zeichen": after any character, for codes without blanks.
    if (o.value(QLatin1String("umbruch")).toString() == QLatin1String("zeichen"))
        e.umbruch = e.umbruchZeichen = true;
    else
        e.umbruch = wahr(o, pfad, "umbruch", false);
    // These are read for every kind. Each stays empty when absent, and the checks per kind below
    // rely on that.
    e.text = text(o, pfad, "text");
    e.feld = text(o, pfad, "feld");
    e.parameter = text(o, pfad, "parameter");
    e.format = text(o, pfad, "format");

    switch (e.art) {
    case Element::Art::Feld: {
        e.system = o.contains(QLatin1String("system"))
                       ? auswahl(o, pfad, "system", {QStringLiteral("seite"), QStringLiteral("seiten")})
                       : QString();
        // bools add up as 0 or 1, so setting both "feld" and "parameter" gives 2 and setting
        // neither gives 0; both fail.
        const int quellen = !e.feld.isEmpty() + !e.parameter.isEmpty() + !e.system.isEmpty();
        if (quellen != 1)
            fehler(pfad,
                   QStringLiteral("ein Feld nennt genau eines von \"feld\", \"parameter\", \"system\""));
        break;
    }
    case Element::Art::Summe:
        // The defaults are "gruppe" and "summe". A count needs no "feld", but a sum does.
        e.ueberBericht = auswahl(o, pfad, "ueber", {QStringLiteral("gruppe"), QStringLiteral("bericht")}) ==
                         QLatin1String("bericht");
        e.anzahl = auswahl(o, pfad, "funktion", {QStringLiteral("summe"), QStringLiteral("anzahl")}) ==
                   QLatin1String("anzahl");
        if (e.feld.isEmpty() && !e.anzahl) fehler(pfad, QStringLiteral("eine Summe braucht \"feld\""));
        break;
    case Element::Art::Bild:
        e.datei = text(o, pfad, "datei");
        e.bild = text(o, pfad, "bild");
        e.strecken =
            auswahl(o, pfad, "skalierung", {QStringLiteral("einpassen"), QStringLiteral("strecken")}) ==
            QLatin1String("strecken");
        // At most one source is allowed. With none, the element's name becomes the "bild" key; for
        // example, name "logo" gives bild "logo".
        if (!e.feld.isEmpty() + !e.datei.isEmpty() + !e.bild.isEmpty() > 1)
            fehler(pfad, QStringLiteral("ein Bild nennt höchstens eines von \"feld\", \"datei\", \"bild\""));
        if (e.feld.isEmpty() && e.datei.isEmpty() && e.bild.isEmpty()) {
            if (e.name.isEmpty())
                fehler(pfad,
                       QStringLiteral("ein Bild braucht \"feld\", \"datei\", \"bild\" oder einen Namen"));
            e.bild = e.name;
        }
        // Only the -1 default fails here, so "hoehe": 0 is accepted for a picture, unlike for a
        // barcode.
        if (e.hoehe < 0) fehler(pfad, QStringLiteral("ein Bild braucht \"hoehe\""));
        break;
    case Element::Art::Linie: {
        e.textLinie = auswahl(o, pfad, "stil", {QStringLiteral("voll"), QStringLiteral("text")}) ==
                      QLatin1String("text");
        // An absent "zeichen" becomes "-". An explicit empty string is rejected.
        e.zeichen = text(o, pfad, "zeichen", QStringLiteral("-"));
        if (e.zeichen.isEmpty())
            fehler(p(pfad, "zeichen"), QStringLiteral("\"zeichen\" darf nicht leer sein"));
        e.staerke = zahl(o, pfad, "staerke", 0.2, 0.01);
        break;
    }
    // "daten" is required, and "masterSchluessel" defaults to "schluessel" but is refused without
    // it. The nested band set uses the element's font and width both as full and as detail width,
    // and shares the name set with the main layout.
    case Element::Art::Unterbericht: {
        e.daten = text(o, pfad, "daten");
        if (e.daten.isEmpty()) fehler(pfad, QStringLiteral("ein Unterbericht braucht \"daten\""));
        e.schluessel = text(o, pfad, "schluessel");
        e.masterSchluessel = text(o, pfad, "masterSchluessel", e.schluessel);
        if (e.schluessel.isEmpty() && o.contains(QLatin1String("masterSchluessel")))
            fehler(pfad, QStringLiteral("\"masterSchluessel\" ohne \"schluessel\""));
        e.unterbericht =
            std::make_shared<const BandSatz>(bandSatz(o, pfad, e.schrift, e.breite, e.breite, false));
        break;
    }
    case Element::Art::Barcode: {
        if (!e.feld.isEmpty() + !e.parameter.isEmpty() != 1)
            fehler(pfad, QStringLiteral("ein Barcode nennt genau eines von \"feld\", \"parameter\""));
        // The presence check is needed because auswahl would otherwise quietly default to ean13.
        if (!o.contains(QLatin1String("typ")))
            fehler(pfad, QStringLiteral("ein Barcode braucht \"typ\" (ean13, code39)"));
        e.ean13 =
            auswahl(o, pfad, "typ", {QStringLiteral("ean13"), QStringLiteral("code39")}) == QLatin1String("ean13");
        e.modul = zahl(o, pfad, "modul", 0.33, 0.05);
        e.klartext = wahr(o, pfad, "klartext", true);
        if (e.hoehe <= 0) fehler(pfad, QStringLiteral("ein Barcode braucht \"hoehe\""));
        break;
    }
    case Element::Art::Text:
        break;
    }
    return e;
}

} // namespace

Layout LayoutAusText(const QByteArray& text, const QString& quelle) {
    QJsonParseError fehler;
    const QJsonDocument d = QJsonDocument::fromJson(text, &fehler);
    if (fehler.error != QJsonParseError::NoError) {
        int z = 0, s = 0;
        JsonOrte::zeileSpalte(text, fehler.offset, z, s);
        throw LayoutFehler(quelle, z, s, QStringLiteral("kein gültiges JSON (%1)").arg(fehler.errorString()));
    }
    if (!d.isObject())
        throw LayoutFehler(quelle, 1, 1, QStringLiteral("das Layout muss ein JSON-Objekt sein"));
    const JsonOrte orte(text);
    return Leser(text, quelle, orte).layout(d.object());
}

// An unreadable file gets zeile 0, so its message carries no position. ordner, the absolute folder
// of the file, is set only here and not by LayoutAusText.
Layout LayoutLaden(const QString& datei) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutFehler(datei, 0, 0,
                           QStringLiteral("kann nicht gelesen werden (%1)").arg(f.errorString()));
    Layout l = LayoutAusText(f.readAll(), datei);
    l.ordner = QFileInfo(datei).absolutePath();
    return l;
}

// Any LayoutFehler from the file, whether unreadable or invalid, is kept in grund and the built-in
// layout is parsed instead. An error in the built-in layout itself propagates. On fallback, ordner
// is not set and eingebaut is true.
GeladenesLayout LayoutLaden(const QString& datei, const QByteArray& eingebautesLayout) {
    GeladenesLayout r;
    try {
        r.layout = LayoutLaden(datei);
        return r;
    } catch (const LayoutFehler& e) {
        r.grund = e.text();
    }
    r.layout = LayoutAusText(eingebautesLayout, QStringLiteral("eingebautes Layout"));
    r.eingebaut = true;
    return r;
}

} // namespace report
