#include "masterdata/Artikelimport.h"

#include "basis/Einstellungen.h"
#include "basis/Texte.h"
#include "data/Tdm_datenbank.h"
#include "masterdata/Artikelpflege.h"
#include "masterdata/Aussteller.h"

#include "basis/Regional.h"
#include "data/Verbindung.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringEncoder>
#include <array>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string_view>
#include <unordered_map>
#include <vector>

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


// A price of the usual shape ("1.234,50": ASCII digits, grouping, one decimal
// separator), read without building strings. Anything else (signs, blanks,
// other digits) is left to the general reading: nullopt.
std::optional<Geld> preisEinfach(QStringView t, QChar tausender, QChar komma) {
    __int128 zaehler = 0, nenner = 1;
    int ganz = 0, bruch = 0;
    bool imBruch = false;
    for (const QChar c : t) {
        char16_t u = c.unicode();
        if (!tausender.isNull() && u == tausender.unicode()) continue;
        if (tausender == QLatin1Char(',') && u == u'.') u = u',';
        if (u >= u'0' && u <= u'9') {
            zaehler = zaehler * 10 + (u - u'0');
            if (!imBruch) {
                if (++ganz > 15) return std::nullopt;
            } else {
                if (++bruch > 18) return std::nullopt;
                nenner *= 10;
            }
            continue;
        }
        if (u == komma.unicode() && !imBruch) {
            imBruch = true;
            continue;
        }
        return std::nullopt;
    }
    if (ganz == 0 && bruch == 0) return std::nullopt;
    return Geld::roh(rundenHalbGerade(zaehler * Geld::kFaktor, nenner));
}

// The register's decimal separator when it is one character (else no quick reading).
QChar dezimalzeichen() {
    const QString k = Regional::locale().decimalPoint();
    return k.size() == 1 ? k.at(0) : QChar();
}

// One accepted line as the article table stores it. Its texts sit back to back
// in one UTF-8 buffer (one allocation per line): number, name, search term, barcode.
struct Datensatz {
    enum Text { Artikel, Name, Such, Ean, Texte };
    QByteArray texte;
    std::array<int, Texte + 1> ab{}; // where each text starts; the last entry is the end
    int nummer = 0;                  // its article number among the file's numbers
    double preis = 0;
    int mwst = 1;
    bool aktualisiert = false;

    std::string_view text(Text t) const {
        return {texte.constData() + ab[t], std::size_t(ab[t + 1] - ab[t])};
    }
    void setzen(QStringEncoder& utf8, const std::array<QStringView, Texte>& teile) {
        qsizetype platz = 0;
        for (const QStringView t : teile)
            platz += utf8.requiredSpace(t.size());
        texte.resize(platz);
        char* const anfang = texte.data();
        char* p = anfang;
        for (int i = 0; i < Texte; ++i) {
            ab[i] = int(p - anfang);
            p = utf8.appendToBuffer(p, teile[i]);
        }
        ab[Texte] = int(p - anfang);
        texte.truncate(ab[Texte]);
    }
};

// One article number of the file. Its last line holds the values the row ends
// up with (a later line of the same number updates what an earlier one stored);
// a number the shop lacks is appended once, in the slot of its first line.
struct Nummer {
    int letzter = 0;
    bool vorhanden = false; // in the shop before this run
    bool angelegt = false;
    int platz = 0;
};

struct Importdaten {
    std::vector<Datensatz> saetze;
    std::vector<Nummer> nummern;
    // article number → its place in `nummern`; the keys point into the lines' buffers, which never move
    std::unordered_map<std::string_view, int> index;
};

// The file's article numbers as a table SQLite reads straight from memory:
// one statement updates all present articles, one appends all new ones.
namespace tabelle {

constexpr const char* kName = "orvenpos_artikelimport";

struct Tabelle : sqlite3_vtab {
    const Importdaten* d = nullptr;
};
struct Zeiger : sqlite3_vtab_cursor {
    std::size_t i = 0;
};

int verbinden(sqlite3* h, void* aux, int, const char* const*, sqlite3_vtab** tab, char**) {
    const int rc = sqlite3_declare_vtab(h, "CREATE TABLE x(Artikel TEXT, Name_AR TEXT, Suchbegriff TEXT, "
                                           "EANCode TEXT, Preis REAL, MWST INTEGER, Platz INTEGER, "
                                           "Vorhanden INTEGER)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new Tabelle{};
    t->d = static_cast<const Importdaten*>(aux);
    *tab = t;
    return SQLITE_OK;
}
int trennen(sqlite3_vtab* tab) {
    delete static_cast<Tabelle*>(tab);
    return SQLITE_OK;
}
// Only ever read whole: the other side of a join looks the number up by its key.
int planen(sqlite3_vtab* tab, sqlite3_index_info* info) {
    const auto n = sqlite3_int64(static_cast<Tabelle*>(tab)->d->nummern.size());
    info->estimatedCost = double(n + 1);
    info->estimatedRows = n + 1;
    return SQLITE_OK;
}
int oeffnen(sqlite3_vtab*, sqlite3_vtab_cursor** z) {
    *z = new Zeiger{};
    return SQLITE_OK;
}
int schliessen(sqlite3_vtab_cursor* z) {
    delete static_cast<Zeiger*>(z);
    return SQLITE_OK;
}
int anfangen(sqlite3_vtab_cursor* z, int, const char*, int, sqlite3_value**) {
    static_cast<Zeiger*>(z)->i = 0;
    return SQLITE_OK;
}
int weiter(sqlite3_vtab_cursor* z) {
    ++static_cast<Zeiger*>(z)->i;
    return SQLITE_OK;
}
int ende(sqlite3_vtab_cursor* z) {
    return static_cast<Zeiger*>(z)->i >= static_cast<Tabelle*>(z->pVtab)->d->nummern.size();
}
int spalte(sqlite3_vtab_cursor* z, sqlite3_context* ctx, int k) {
    const Importdaten& d = *static_cast<Tabelle*>(z->pVtab)->d;
    const Nummer& nr = d.nummern[static_cast<Zeiger*>(z)->i];
    const Datensatz& s = d.saetze[nr.letzter];
    auto text = [ctx, &s](Datensatz::Text t) {
        const std::string_view b = s.text(t);
        sqlite3_result_text(ctx, b.data(), int(b.size()), SQLITE_STATIC);
    };
    switch (k) {
    case 0: text(Datensatz::Artikel); break;
    case 1: text(Datensatz::Name); break;
    case 2: text(Datensatz::Such); break;
    case 3: text(Datensatz::Ean); break;
    case 4: sqlite3_result_double(ctx, s.preis); break;
    case 5: sqlite3_result_int(ctx, s.mwst); break;
    case 6: sqlite3_result_int(ctx, nr.platz); break;
    default: sqlite3_result_int(ctx, nr.vorhanden ? 1 : 0);
    }
    return SQLITE_OK;
}
int zeilennummer(sqlite3_vtab_cursor* z, sqlite3_int64* rowid) {
    *rowid = sqlite3_int64(static_cast<Zeiger*>(z)->i);
    return SQLITE_OK;
}

// Without xCreate the table exists by its name alone, for as long as the module is registered.
const sqlite3_module kModul = {
    0,       nullptr,   verbinden, planen,  trennen, trennen, oeffnen, schliessen,
    anfangen, weiter,   ende,      spalte,  zeilennummer, nullptr, nullptr, nullptr,
    nullptr, nullptr,   nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr};

// Registers the table for one run; every statement naming it is finalized before it goes.
class Anmeldung {
  public:
    Anmeldung(sqlite3* h, const Importdaten& d) : m_h(h) {
        if (sqlite3_create_module_v2(h, kName, &kModul, const_cast<Importdaten*>(&d), nullptr) != SQLITE_OK)
            throw basis::DatenbankFehler(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    ~Anmeldung() { sqlite3_create_module_v2(m_h, kName, nullptr, nullptr, nullptr); }
    Anmeldung(const Anmeldung&) = delete;
    Anmeldung& operator=(const Anmeldung&) = delete;

  private:
    sqlite3* m_h;
};

// A statement of this run alone (it names the run's table): prepared, run, finalized.
class Anweisung {
  public:
    Anweisung(sqlite3* h, const QString& sql) : m_h(h), m_sql(sql) {
        if (sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &m_st, nullptr) != SQLITE_OK) fehler();
    }
    ~Anweisung() { sqlite3_finalize(m_st); }
    Anweisung(const Anweisung&) = delete;
    Anweisung& operator=(const Anweisung&) = delete;
    void textBinden(int i, const QByteArray& t) {
        if (sqlite3_bind_text(m_st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT) != SQLITE_OK) fehler();
    }
    // True while it yields rows.
    bool schritt() {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fehler();
        return false;
    }
    sqlite3_int64 ganzzahl(int spalte) const { return sqlite3_column_int64(m_st, spalte); }

  private:
    [[noreturn]] void fehler() const {
        throw basis::DatenbankFehler(QString::fromUtf8(sqlite3_errmsg(m_h)) + QLatin1Char('\n') + m_sql);
    }
    sqlite3* m_h;
    QString m_sql;
    sqlite3_stmt* m_st = nullptr;
};

} // namespace tabelle

// The file's article numbers as a table named tabelle::kName, as the lines stand when it is made.
class Quelle {
  public:
    virtual ~Quelle() = default;
    // Marks the numbers the shop already has.
    virtual void vorhandeneMarkieren(Importdaten& d) = 0;
    // A statement naming the table; `zeit` is bound to its one "?" when valid.
    virtual void ausfuehren(const QString& sql, const QDateTime& zeit = {}) = 0;
};

// SQLite reads the lines straight from memory.
class SpeicherQuelle : public Quelle {
  public:
    SpeicherQuelle(data::Verbindung& v, const Importdaten& d) : m_v(v), m_anmeldung(v.sqlite(), d) {}
    void vorhandeneMarkieren(Importdaten& d) override {
        tabelle::Anweisung vorhanden(
            m_v.sqlite(), QStringLiteral("select z.rowid from %1 z cross join Artikelstamm a on a.Artikel = z.Artikel")
                              .arg(QLatin1String(tabelle::kName)));
        while (vorhanden.schritt())
            d.nummern[std::size_t(vorhanden.ganzzahl(0))].vorhanden = true;
    }
    void ausfuehren(const QString& sql, const QDateTime& zeit) override {
        tabelle::Anweisung a(m_v.sqlite(), sql);
        if (zeit.isValid()) a.textBinden(1, m_v.dialekt().zeit(zeit).toString().toUtf8());
        a.schritt();
    }

  private:
    data::Verbindung& m_v;
    tabelle::Anmeldung m_anmeldung;
};

// A database server gets a temporary table of the transaction, filled a few hundred lines per statement.
class TemporaereQuelle : public Quelle {
  public:
    TemporaereQuelle(data::Verbindung& v, const Importdaten& d) : m_v(v) {
        const data::SqlDialect& dl = v.dialekt();
        using T = data::Spaltentyp;
        m_v.ausfuehren(dl.temporaereTabelle(
            QLatin1String(tabelle::kName),
            QStringLiteral("Nr %1, Artikel %2, Name_AR %3, Suchbegriff %4, EANCode %5, Preis %6, MWST %1, Platz %1, "
                           "Vorhanden %1")
                .arg(dl.typ(T::Int, 0), dl.typ(T::Memo, 0), dl.typ(T::Memo, 0), dl.typ(T::Memo, 0),
                     dl.typ(T::Memo, 0), dl.typ(T::Float, 0))));
        const std::size_t n = d.nummern.size();
        QVariantList werte;
        for (std::size_t ab = 0; ab < n; ab += kStapel) {
            const std::size_t bis = std::min(n, ab + kStapel);
            werte.clear();
            for (std::size_t i = ab; i < bis; ++i) {
                const Nummer& nr = d.nummern[i];
                const Datensatz& s = d.saetze[std::size_t(nr.letzter)];
                werte << int(i) << text(s, Datensatz::Artikel) << text(s, Datensatz::Name)
                      << text(s, Datensatz::Such) << text(s, Datensatz::Ean) << s.preis << s.mwst << nr.platz
                      << (nr.vorhanden ? 1 : 0);
            }
            m_v.ausfuehren(einfuegen(int(bis - ab)), werte);
        }
    }
    ~TemporaereQuelle() override {
        try {
            m_v.ausfuehren(QStringLiteral("drop table if exists %1").arg(QLatin1String(tabelle::kName)));
        } catch (...) {
            // a failed transaction drops it with its rollback
        }
    }
    void vorhandeneMarkieren(Importdaten& d) override {
        for (const data::Zeile& z :
             m_v.lesen(QStringLiteral("select z.Nr from %1 z join Artikelstamm a on a.Artikel = z.Artikel")
                           .arg(QLatin1String(tabelle::kName))))
            d.nummern[std::size_t(z[0].toLongLong())].vorhanden = true;
    }
    void ausfuehren(const QString& sql, const QDateTime& zeit) override {
        m_v.ausfuehren(sql, zeit.isValid() ? QVariantList{zeit} : QVariantList{});
    }

  private:
    static constexpr std::size_t kStapel = 500;
    // An empty text stays an empty text (a null one would be bound as NULL).
    static QString text(const Datensatz& s, Datensatz::Text t) {
        const std::string_view b = s.text(t);
        if (b.empty()) return QString(QLatin1String(""));
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
    static QString einfuegen(int zeilen) {
        QStringList zeile;
        for (int i = 0; i < zeilen; ++i)
            zeile << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        return QStringLiteral("insert into %1 (Nr, Artikel, Name_AR, Suchbegriff, EANCode, Preis, MWST, Platz, "
                              "Vorhanden) values %2")
            .arg(QLatin1String(tabelle::kName), zeile.join(QStringLiteral(", ")));
    }
    data::Verbindung& m_v;
};

std::unique_ptr<Quelle> quelleFuer(data::Verbindung& v, const Importdaten& d) {
    if (v.sqlite()) return std::make_unique<SpeicherQuelle>(v, d);
    return std::make_unique<TemporaereQuelle>(v, d);
}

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
    return preisLesen(feld, tausender, dezimalzeichen(), preis);
}

bool Artikelimport::preisLesen(QStringView feld, QChar tausender, QChar komma, Geld& preis) {
    const QStringView getrimmt = feld.trimmed();
    if (getrimmt.isEmpty()) {
        preis = Geld();
        return true;
    }
    if (!komma.isNull()) {
        if (const std::optional<Geld> p = preisEinfach(getrimmt, tausender, komma)) {
            preis = *p;
            return true;
        }
    }
    QString t = getrimmt.toString();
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
    // A file's rate column holds a handful of values: the last one read is kept with its result.
    struct Steuer {
        QString text;
        int mwst = 1;
        bool unlesbar = false;
        bool gueltig = false;
    } letzteSteuer;
    auto steuerLesen = [&](QStringView feld) -> const Steuer& {
        if (letzteSteuer.gueltig && letzteSteuer.text == feld) return letzteSteuer;
        Steuer st{feld.toString(), 1, false, true};
        const std::optional<Prozent> satz = satzLesen(st.text);
        for (int i = 0; i < 4 && satz; ++i) {
            if (!saetze[i]) {
                st.unlesbar = true;
                break;
            }
            if (*saetze[i] == *satz) st.mwst = i + 1;
        }
        if (!satz) st.unlesbar = true;
        letzteSteuer = std::move(st);
        return letzteSteuer;
    };
    const QChar komma = dezimalzeichen();

    const data::Tabellenschema schema(QStringLiteral("Artikelstamm"),
                                      v.spalten(QStringLiteral("Artikelstamm")));
    data::Satz vorlage(schema);
    NeuerArtikelStandard(vorlage, s.aussteller, true);
    // The columns a line fills, in the order the insert selects them; the other
    // defaults are part of the statement.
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
    QStringList spalten, standardwerte;
    for (const QString& g : gebunden) {
        schema.pflicht(g);
        spalten << g;
    }
    for (int i = 0; i < schema.anzahl(); ++i) {
        const QString& name = schema.spalten().at(i);
        if (!vorlage.gesetzt(i) || gebunden.contains(name, Qt::CaseInsensitive)) continue;
        spalten << name;
        standardwerte << v.dialekt().literal(vorlage.wert(i));
    }
    const QVariant anlage = vorlage.wert(u"Anlagedatum");
    std::optional<int> platz; // the exhibitor's next free slot, found with the first new article
    auto naechsterPlatz = [&] {
        if (!platz) platz = Artikelpflege(m_dm, m_e).naechsterPlatz(s.aussteller);
        return (*platz)++;
    };
    Seitencache cache(v);

    // The lines are taken once they are all read: one statement updates the
    // present articles, one appends the new ones.
    Importdaten d;
    // Texts of the protocol other than the updates, each before the line `vor` of `d.saetze`.
    struct Eintrag {
        QString text;
        std::size_t vor = 0;
    };
    QList<Eintrag> eintraege;
    bool aufgeloest = false; // each line known as new or update

    const int erste = std::max(1, s.abZeile);
    maintenance::TImport imp;
    imp.DateiSetzen(datei);
    imp.verbindung = &v;
    imp.ersteDatenzeile = erste;
    imp.abschlussmeldung = true;
    imp.zeichensatz = s.zeichensatz;
    imp.fortschritt = fortschritt;
    maintenance::Feldteiler teiler(s.trenner);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // About one line per 32 bytes of the file, so the number index rarely grows.
    d.index.reserve(std::size_t(QFileInfo(datei).size() / 32));
    imp.zeile = [&](const QString& zeile, int n) {
        if (QStringView(zeile).trimmed().isEmpty()) return;
        teiler.teilen(zeile);
        auto feld = [&teiler](int k) -> QStringView {
            if (k > teiler.anzahl())
                throw Fehler(QStringLiteral("Die Zeile hat keine Spalte Feld%1 (nur %2 Felder).")
                                 .arg(k)
                                 .arg(teiler.anzahl() - 1));
            return teiler.feld(k - 1);
        };
        auto ablehnen = [&](const QString& grund) {
            eintraege << Eintrag{grund, d.saetze.size()};
            r.abgelehnt << AbgelehnteZeile{n + erste - 1, zeile, grund};
        };
        const QStringView artikel = feld(s.spalteArtikel).trimmed();
        if (artikel.isEmpty())
            return ablehnen(QStringLiteral("Artikelnummer in Zeile %1 darf nicht leer sein!").arg(n));
        const QStringView name = feld(s.spalteName).trimmed().left(50);
        if (name.isEmpty())
            return ablehnen(QStringLiteral("Artikelbezeichnung in Zeile %1 darf nicht leer sein!").arg(n));
        if (artikel.size() > 15)
            return ablehnen(QStringLiteral("Artikelnummer in Zeile %1 ist länger als 15 Zeichen!").arg(n));

        const QStringView such = artikel.left(20);
        QStringView ean;
        if (s.spalteBarcode > 0) ean = feld(s.spalteBarcode).trimmed();
        Datensatz z;
        if (s.spaltePreis > 0) {
            Geld preis;
            if (!preisLesen(feld(s.spaltePreis), s.tausender, komma, preis))
                throw Fehler(QStringLiteral("'%1' ist kein gültiger Preis.").arg(feld(s.spaltePreis)));
            z.preis = preis.alsDouble();
        }
        if (s.spalteMwSt > 0) {
            const Steuer& st = steuerLesen(feld(s.spalteMwSt));
            z.mwst = st.mwst;
            if (st.unlesbar)
                eintraege << Eintrag{QStringLiteral("Zeile %1.Mehrwertsteuerwert konnte nicht gelesen werden!").arg(n),
                                     d.saetze.size()};
        }
        z.setzen(utf8, {artikel, name, such, ean});
        const auto [it, erstmals] = d.index.try_emplace(z.text(Datensatz::Artikel), int(d.nummern.size()));
        if (erstmals) d.nummern.emplace_back();
        z.nummer = it->second;
        d.nummern[std::size_t(z.nummer)].letzter = int(d.saetze.size());
        d.saetze.push_back(std::move(z));
    };

    // Which numbers the shop has: every line is then an update or a new article, in file order.
    auto aufloesen = [&] {
        if (aufgeloest) return;
        quelleFuer(v, d)->vorhandeneMarkieren(d);
        for (Datensatz& z : d.saetze) {
            Nummer& nr = d.nummern[std::size_t(z.nummer)];
            if (nr.vorhanden || nr.angelegt) {
                z.aktualisiert = true;
                ++r.aktualisiert;
                continue;
            }
            nr.angelegt = true;
            nr.platz = naechsterPlatz();
            ++r.neu;
        }
        aufgeloest = true;
    };
    imp.abschluss = [&] {
        aufloesen();
        const std::unique_ptr<Quelle> quelle = quelleFuer(v, d);
        const QString name = QLatin1String(tabelle::kName);
        // A row that already holds the line's values is left as it is (nothing to write).
        auto aendern = [&](const QStringList& setzen) {
            QStringList anders;
            for (const QString& z : setzen) {
                const qsizetype gleich = z.indexOf(QLatin1String(" = "));
                anders << v.dialekt().verschieden(QStringLiteral("Artikelstamm.") + z.left(gleich), z.mid(gleich + 3));
            }
            quelle->ausfuehren(QStringLiteral("update Artikelstamm set %1 from %2 z where z.Vorhanden = 1 and "
                                              "Artikelstamm.Artikel = z.Artikel and (%3)")
                                   .arg(setzen.join(QStringLiteral(", ")), name, anders.join(QStringLiteral(" or "))));
        };
        if (r.aktualisiert > 0) {
            QStringList setzen{QStringLiteral("Name_AR = z.Name_AR"), QStringLiteral("Einheit = ''"),
                               QStringLiteral("Buttontext1 = z.Name_AR")};
            if (s.spaltePreis > 0)
                for (int i = 1; i <= 6; ++i)
                    setzen << QStringLiteral("Preis%1 = z.Preis").arg(i);
            if (s.spalteMwSt > 0) setzen << QStringLiteral("MWST = z.MWST");
            aendern(setzen);
            // The indexed columns apart: naming a column rewrites its index entry even when
            // the value stays, and a price list seldom changes a barcode or a name.
            QStringList indiziert{QStringLiteral("Suchbegriff = z.Suchbegriff")};
            if (s.spalteBarcode > 0) indiziert << QStringLiteral("EANCode = z.EANCode");
            aendern(indiziert);
        }
        if (r.neu > 0) {
            QStringList auswahl{QStringLiteral("z.Artikel"), QStringLiteral("z.Name_AR"),
                                QStringLiteral("z.Suchbegriff"), QStringLiteral("z.Name_AR"),
                                QStringLiteral("z.EANCode"), QStringLiteral("z.MWST")};
            for (int i = 0; i < 6; ++i)
                auswahl << QStringLiteral("z.Preis");
            auswahl << QStringLiteral("z.Platz") << QStringLiteral("?") << standardwerte;
            quelle->ausfuehren(
                QStringLiteral("insert into Artikelstamm (%1) select %2 from %3 z where z.Vorhanden = 0")
                    .arg(spalten.join(QStringLiteral(", ")), auswahl.join(QStringLiteral(", ")), name),
                anlage.toDateTime());
        }
    };
    aussteller.platzSicherstellen(s.aussteller);
    r.lauf = imp.ausfuehren();
    r.zeichensatz = imp.gelesenerZeichensatz();
    if (!r.lauf.erfolgreich && !aufgeloest) {
        // The protocol still tells which of the lines read were updates (the database is as before).
        try {
            aufloesen();
        } catch (const std::exception&) {
        }
    }
    // The protocol in file order: each line's own texts, then its update.
    std::size_t e = 0;
    for (std::size_t i = 0; i <= d.saetze.size(); ++i) {
        for (; e < std::size_t(eintraege.size()) && eintraege[e].vor <= i; ++e)
            r.protokoll << eintraege[e].text;
        if (i < d.saetze.size() && d.saetze[i].aktualisiert) {
            const std::string_view artikel = d.saetze[i].text(Datensatz::Artikel);
            r.protokoll << QLatin1String("Artikel ") + QString::fromUtf8(artikel.data(), qsizetype(artikel.size())) +
                               QLatin1String(" wurde aktualisiert!");
        }
    }
    if (!r.lauf.erfolgreich) {
        r.neu = r.aktualisiert = 0; // rolled back: nothing of the file is stored
        return r;
    }
    m_dm.protokoll(QStringLiteral("Artikelimport: ") + r.zusammenfassung());
    return r;
}

} // namespace masterdata
