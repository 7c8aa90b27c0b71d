#include "masterdata/Artikelimport.h"

#include "basis/Einstellungen.h"
#include "basis/Texte.h"
#include "data/Tdm_datenbank.h"
#include "masterdata/Artikelpflege.h"
#include "masterdata/Aussteller.h"

#include <QDateTime>
#include <QFileInfo>
#include <array>
#include <optional>

using namespace basis;

namespace masterdata {

namespace {

QChar zeichen(const QString& text, QChar standard) {
    const QString t = text;
    return t.isEmpty() ? standard : t.at(0);
}

// A VAT rate as a file or a setting writes it; English files write "10.7".
std::optional<Prozent> satzLesen(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    Prozent p;
    if (Prozent::ausText(t, p)) return p;
    if (!t.contains(QLatin1Char(',')) &&
        Prozent::ausText(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')), p))
        return p;
    return std::nullopt;
}

// One of our own default values as an SQL literal: the insert of a new article
// binds only what the line brings, the defaults are part of the statement.
QString literal(const QVariant& w) {
    switch (w.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(w.toLongLong());
    case QMetaType::Double:
        return QString::number(w.toDouble(), 'g', 17);
    default:
        return QLatin1Char('\'') + w.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    }
}

// A larger page cache while the import runs: the article table and its indexes
// stay in memory instead of going to the file between the lines.
class Seitencache {
  public:
    explicit Seitencache(data::Verbindung& v) : m_v(v) {
        if (m_v.dialekt().name() != QLatin1String("sqlite")) return;
        m_alt = m_v.wert(QStringLiteral("PRAGMA cache_size"));
        m_v.ausfuehren(QStringLiteral("PRAGMA cache_size = -65536"));
    }
    ~Seitencache() {
        if (!m_alt.isValid()) return;
        try {
            m_v.ausfuehren(QStringLiteral("PRAGMA cache_size = %1").arg(m_alt.toLongLong()));
        } catch (...) {
        }
    }

  private:
    data::Verbindung& m_v;
    QVariant m_alt;
};

} // namespace

Importeinstellungen Importeinstellungen::aus(const Einstellungen& e) {
    Importeinstellungen s;
    s.datei = e.text(QStringLiteral("ed_artikeldatei.Text"));
    s.abZeile = std::clamp(e.zahl(QStringLiteral("ed_datensatzab.Value")), 1, 100);
    s.trenner = zeichen(e.text(QStringLiteral("ed_trennzeichen.Text")), QLatin1Char(';'));
    s.tausender = zeichen(e.text(QStringLiteral("ed_tausender.Text")), QChar());
    s.spalteArtikel = e.zahl(QStringLiteral("cb_artikelnummer.ItemIndex"));
    s.spalteBarcode = e.zahl(QStringLiteral("cb_barcode.ItemIndex"));
    s.spalteName = e.zahl(QStringLiteral("cb_artikelname1.ItemIndex"));
    s.spaltePreis = e.zahl(QStringLiteral("cb_preis1.ItemIndex"));
    s.spalteMwSt = e.zahl(QStringLiteral("cb_mwst.ItemIndex"));
    return s;
}

QString Importergebnis::zusammenfassung() const {
    return QStringLiteral("%1 neu, %2 aktualisiert, %3 abgelehnt (gelesen als %4)")
        .arg(neu)
        .arg(aktualisiert)
        .arg(abgelehnt.size())
        .arg(maintenance::ZeichensatzName(zeichensatz));
}

bool Artikelimport::PreisLesen(const QString& feld, QChar tausender, Geld& preis) {
    QString t = feld.trimmed();
    if (t.isEmpty()) {
        preis = Geld();
        return true;
    }
    if (!tausender.isNull()) t.remove(tausender);
    // With "," grouping the thousands, the file's decimal point is ".".
    if (tausender == QLatin1Char(',')) t.replace(QLatin1Char('.'), QLatin1Char(','));
    return Geld::ausText(t, preis);
}

Importergebnis Artikelimport::ausfuehren(const Importeinstellungen& s,
                                         const maintenance::Fortschrittsanzeige& fortschritt) {
    Importergebnis r;
    Ausstellerpflege aussteller(m_dm);
    aussteller.standardSicherstellen();
    const QString datei = AnfuehrungszeichenEntfernen(s.datei.trimmed());
    if (datei.isEmpty() || !QFileInfo(datei).isFile())
        throw Fehler(QStringLiteral("Artikeldatei existiert nicht!\r\rÜberprüfen sie den Pfad."));
    if (s.spalteArtikel <= 0 || s.spalteName <= 0)
        throw Fehler(QStringLiteral("Artikelnummer und Artikelbezeichnung muß befüllt werden!"));

    data::Verbindung& v = m_dm.haupt();
    // The settings' rates once per run; an unreadable one stays empty.
    std::array<std::optional<Prozent>, 4> saetze;
    const char* const satzSchluessel[] = {"ed_mwst_a.Text", "ed_mwst_b.Text", "ed_mwst_c.Text",
                                          "ed_mwst_d.Text"};
    for (int i = 0; i < 4; ++i) {
        const QString t = m_e.text(QLatin1String(satzSchluessel[i]));
        saetze[i] = t.trimmed().isEmpty() ? std::optional<Prozent>(Prozent()) : satzLesen(t);
    }

    // One statement updates an existing article; a new one is appended from the defaults.
    QString aenderung =
        QStringLiteral("update Artikelstamm set Name_AR = ?, Einheit = ?, Suchbegriff = ?, Buttontext1 = ?");
    if (s.spalteBarcode > 0) aenderung += QStringLiteral(", EANCode = ?");
    if (s.spaltePreis > 0)
        aenderung +=
            QStringLiteral(", Preis1 = ?, Preis2 = ?, Preis3 = ?, Preis4 = ?, Preis5 = ?, Preis6 = ?");
    if (s.spalteMwSt > 0) aenderung += QStringLiteral(", MWST = ?");
    aenderung += QStringLiteral(" where Artikel = ?");

    const data::Tabellenschema schema(QStringLiteral("Artikelstamm"),
                                      v.spalten(QStringLiteral("Artikelstamm")));
    data::Satz vorlage(schema);
    NeuerArtikelStandard(vorlage, s.aussteller, true);
    // The columns a line fills, in the order the insert binds them.
    enum { Artikel, Name, Such, Knopf, Ean, Mwst, Preis1, Platz = Preis1 + 6, Anlage, Anzahl };
    const QStringList gebunden{QStringLiteral("Artikel"),
                               QStringLiteral("Name_AR"),
                               QStringLiteral("Suchbegriff"),
                               QStringLiteral("Buttontext1"),
                               QStringLiteral("EANCode"),
                               QStringLiteral("MWST"),
                               QStringLiteral("Preis1"),
                               QStringLiteral("Preis2"),
                               QStringLiteral("Preis3"),
                               QStringLiteral("Preis4"),
                               QStringLiteral("Preis5"),
                               QStringLiteral("Preis6"),
                               QStringLiteral("ReihenfolgeInGruppe"),
                               QStringLiteral("Anlagedatum")};
    QStringList spalten, platzhalter;
    for (const QString& g : gebunden) {
        schema.pflicht(g);
        spalten << g;
        platzhalter << QStringLiteral("?");
    }
    for (int i = 0; i < schema.anzahl(); ++i) {
        const QString& name = schema.spalten().at(i);
        if (!vorlage.gesetzt(i) || gebunden.contains(name, Qt::CaseInsensitive)) continue;
        spalten << name;
        platzhalter << literal(vorlage.wert(i));
    }
    const QString einfuegen =
        QStringLiteral("insert into Artikelstamm (%1) values (%2)")
            .arg(spalten.join(QStringLiteral(", ")), platzhalter.join(QStringLiteral(", ")));
    QVariantList neu(Anzahl);
    neu[Anlage] = vorlage.wert(u"Anlagedatum");
    std::optional<int> platz; // the exhibitor's next free slot, found with the first new article
    Seitencache cache(v);

    const int erste = std::max(1, s.abZeile);
    maintenance::TImport imp;
    imp.DateiSetzen(datei);
    imp.verbindung = &v;
    imp.ersteDatenzeile = erste;
    imp.abschlussmeldung = true;
    imp.zeichensatz = s.zeichensatz;
    imp.fortschritt = fortschritt;
    QVariantList werte;
    imp.zeile = [&](const QString& zeile, int n) {
        if (zeile.trimmed().isEmpty()) return;
        const QStringList f = maintenance::FelderTeilen(zeile, s.trenner);
        auto feld = [&f](int k) -> const QString& {
            if (k > f.size())
                throw Fehler(QStringLiteral("Die Zeile hat keine Spalte Feld%1 (nur %2 Felder).")
                                 .arg(k)
                                 .arg(f.size() - 1));
            return f.at(k - 1);
        };
        auto ablehnen = [&](const QString& grund) {
            r.protokoll << grund;
            r.abgelehnt << AbgelehnteZeile{n + erste - 1, zeile, grund};
        };
        const QString artikel = feld(s.spalteArtikel).trimmed();
        if (artikel.isEmpty())
            return ablehnen(QStringLiteral("Artikelnummer in Zeile %1 darf nicht leer sein!").arg(n));
        const QString name = feld(s.spalteName).trimmed().left(50);
        if (name.isEmpty())
            return ablehnen(QStringLiteral("Artikelbezeichnung in Zeile %1 darf nicht leer sein!").arg(n));
        if (artikel.size() > 15)
            return ablehnen(QStringLiteral("Artikelnummer in Zeile %1 ist länger als 15 Zeichen!").arg(n));

        const QString such = name.left(20);
        QString ean;
        if (s.spalteBarcode > 0) ean = feld(s.spalteBarcode).trimmed();
        Geld preis;
        if (s.spaltePreis > 0 && !PreisLesen(feld(s.spaltePreis), s.tausender, preis))
            throw Fehler(QStringLiteral("'%1' ist kein gültiger Preis.").arg(feld(s.spaltePreis)));
        int mwst = 1;
        if (s.spalteMwSt > 0) {
            const std::optional<Prozent> satz = satzLesen(feld(s.spalteMwSt));
            for (int i = 0; i < 4 && satz; ++i) {
                if (!saetze[i]) {
                    r.protokoll
                        << QStringLiteral("Zeile %1.Mehrwertsteuerwert konnte nicht gelesen werden!").arg(n);
                    break;
                }
                if (*saetze[i] == *satz) mwst = i + 1;
            }
            if (!satz)
                r.protokoll
                    << QStringLiteral("Zeile %1.Mehrwertsteuerwert konnte nicht gelesen werden!").arg(n);
        }

        werte.clear();
        werte << name << QString() << such << name;
        if (s.spalteBarcode > 0) werte << ean;
        if (s.spaltePreis > 0)
            for (int i = 0; i < 6; ++i)
                werte << preis.alsDouble();
        if (s.spalteMwSt > 0) werte << mwst;
        werte << artikel;
        if (v.ausfuehren(aenderung, werte) > 0) {
            ++r.aktualisiert;
            r.protokoll << QStringLiteral("Artikel %1 wurde aktualisiert!").arg(artikel);
            return;
        }
        if (!platz) platz = Artikelpflege(m_dm, m_e).naechsterPlatz(s.aussteller);
        neu[Artikel] = artikel;
        neu[Name] = name;
        neu[Such] = such;
        neu[Knopf] = name;
        neu[Ean] = ean;
        neu[Mwst] = mwst;
        for (int i = 0; i < 6; ++i)
            neu[Preis1 + i] = preis.alsDouble();
        neu[Platz] = (*platz)++;
        v.ausfuehren(einfuegen, neu);
        ++r.neu;
    };
    aussteller.platzSicherstellen(s.aussteller);
    r.lauf = imp.ausfuehren();
    r.zeichensatz = imp.gelesenerZeichensatz();
    if (!r.lauf.erfolgreich) {
        r.neu = r.aktualisiert = 0; // rolled back: nothing of the file is stored
        return r;
    }
    m_dm.protokoll(QStringLiteral("Artikelimport: ") + r.zusammenfassung());
    return r;
}

} // namespace masterdata
