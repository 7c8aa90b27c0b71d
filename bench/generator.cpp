// Fills a database with a large synthetic shop: exhibitors, articles with
// barcodes and button slots, years of closed sales with their daily closings.
// Uses SQLite directly with one prepared statement per table: millions of rows
// in well under a minute.
#include "data/Demodaten.h"
#include "basis/Einstellungen.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "basis/Fehler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <string>

using namespace basis;

namespace {

// Defaults for a full run; main overwrites each field from its option, and a missing target stops
// the program before anything is written.
struct Parameter {
    QString ziel;
    int gruppen = 200;
    int artikel = 200000;
    long long positionen = 2000000;
    int tage = 3 * 365;
};

// OK, DONE and ROW all count as success, so one check serves prepare, exec and step alike; any
// other code throws Fehler with the statement text (or "step") and SQLite's own message.
void pruefen(int rc, sqlite3* db, const char* was) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Fehler(QStringLiteral("%1: %2").arg(QLatin1String(was), QString::fromUtf8(sqlite3_errmsg(db))));
}

// One prepared statement reused for every row of a table: bind each column, then los; the
// destructor finalizes it. Text is bound with SQLITE_TRANSIENT, so SQLite copies it and the
// temporary std::string may die right after the call.
struct Anweisung {
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    Anweisung(sqlite3* d, const char* sql) : db(d) { pruefen(sqlite3_prepare_v2(d, sql, -1, &st, nullptr), d, sql); }
    ~Anweisung() { sqlite3_finalize(st); }
    void text(int i, const std::string& s) { sqlite3_bind_text(st, i, s.c_str(), int(s.size()), SQLITE_TRANSIENT); }
    void ganz(int i, long long v) { sqlite3_bind_int64(st, i, v); }
    void zahl(int i, double v) { sqlite3_bind_double(st, i, v); }
    // The reset after each step lets the next row be bound and stepped; reset keeps the old
    // bindings, which is why every column is rebound per row.
    void los() {
        pruefen(sqlite3_step(st), db, "step");
        sqlite3_reset(st);
    }
};

void exec(sqlite3* db, const char* sql) { pruefen(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

std::string zeit(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }

// The fixed seed gives the same articles, prices and receipts for the same parameters; only the
// dates move with today.
void erzeugen(const Parameter& p) {
    QFile::remove(p.ziel);
    {
        data::Tdm_datenbank dm(QStringLiteral("generator"));
        dm.HauptdatenbankOeffnen(p.ziel); // full schema, indexes and reference rows
    }
    sqlite3* db = nullptr;
    pruefen(sqlite3_open(p.ziel.toUtf8().constData(), &db), db, "open");
    // Synchronous writes off and a single transaction around all inserts keep the millions of rows
    // fast.
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, "BEGIN");
    std::mt19937 zufall(20261211);

    {
        // Group numbers are i + 2, so 200 groups take the numbers 2 to 201.
        Anweisung g(db, "insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge, Farbe, Aktiv, IstKassaGruppe) "
                        "values (?, ?, ?, 33023, 1, 1)");
        for (int i = 0; i < p.gruppen; ++i) {
            g.ganz(1, i + 2);
            g.text(2, "Aussteller " + std::to_string(i + 1));
            g.ganz(3, i + 1);
            g.los();
        }
    }
    // Prices are kept in memory so each sales row reuses its article's price without a query.
    std::vector<double> preise(p.artikel);
    {
        Anweisung a(db, "insert into Artikelstamm (Artikel, Name_AR, Artikelgruppe, Preis1, Einkaufspreis, Suchbegriff, "
                        "Einheit, MWST, EANCode, IstFavorit, Favoritenreihenfolge, ButtonFarbe, IstKassaArtikel, "
                        "ReihenfolgeInGruppe, Buttontext1, Buttontext2) "
                        "values (?, ?, ?, ?, ?, ?, 'Stk', ?, ?, ?, ?, 12632256, 1, ?, ?, '')");
        std::uniform_int_distribution<int> cent(50, 9999);
        // Ceiling division: 200,000 articles in 200 groups give 1,000 per group; 10 articles in 3
        // groups give 4, so the groups get 4, 4 and 2, and i % proGruppe + 1 is the slot inside
        // the group.
        const int proGruppe = (p.artikel + p.gruppen - 1) / p.gruppen;
        for (int i = 0; i < p.artikel; ++i) {
            char nummer[16];
            std::snprintf(nummer, sizeof nummer, "A%07d", i + 1);
            char zwoelf[13];
            std::snprintf(zwoelf, sizeof zwoelf, "29%010d", i + 1);
            // 50 to 9999 cents gives 0.50 to 99.99; the purchase price is always 60% of it.
            preise[i] = cent(zufall) / 100.0;
            const std::string name = std::string("Artikel ") + nummer;
            a.text(1, nummer);
            a.text(2, name);
            a.ganz(3, i / proGruppe + 2);
            a.zahl(4, preise[i]);
            a.zahl(5, preise[i] * 0.6);
            a.text(6, name);
            // Even indexes get VAT band 1 and odd ones band 2, the same parity the sales below use
            // for 19% and 7%.
            a.ganz(7, 1 + i % 2);
            a.text(8, data::Ean13(QString::fromLatin1(zwoelf)).toStdString());
            // Only the first 56 articles are favourites, ordered 1 to 56; all others carry -1.
            a.ganz(9, i < 56 ? 1 : 0);
            a.ganz(10, i < 56 ? i + 1 : -1);
            a.ganz(11, i % proGruppe + 1);
            a.text(12, name);
            a.los();
        }
    }
    {
        Anweisung v(db,
                    "insert into Barverkaeufe (ID_Barverkaufspositionen, Firma, Periode_bv, Barverkauf_nr, Position_X, "
                    "Filiale, Kassa, Angestellte, Erfassung, Kunde, Artikel, Menge, Preis, Rabatt, Einkaufspreis, Status, "
                    "Tagesabrechnung, BarBetrag, Zahlungsart, Barbetrag2, Zahlungsart2, KundeBruttoNetto, MWSTABetrag, "
                    "MWSTBBetrag, MWSTCBetrag, MWSTDBetrag, NettoABetrag, NettoBBetrag, NettoCBetrag, NettoDBetrag, "
                    "KartenBelegNr, AngNr, TagesabrechnungNummer, ArtikelMwSt, MwStProzent, KassenID) "
                    "values (?, 1, 20120101, ?, ?, 0, 1, '', ?, 0, ?, ?, ?, 0, ?, 1, ?, ?, ?, ?, 0, 0, ?, ?, 0, 0, ?, ?, "
                    "0, 0, -1, -1, ?, ?, ?, '1')");
        std::uniform_int_distribution<int> groesse(1, 7), artikelWahl(0, p.artikel - 1), menge(1, 3), zahlart(0, 9);
        // With the defaults, 2,000,000 / 1,095 gives 1,826 positions a day; the integer remainder
        // lands on the last day, whose end is set to the full count.
        const long long proTag = p.positionen / p.tage;
        const QDateTime start(QDate::currentDate().addDays(-p.tage), QTime(9, 0));
        long long id = 0;
        int bon = 0;
        for (int tag = 0; tag < p.tage && id < p.positionen; ++tag) {
            const QDateTime abschluss(start.date().addDays(tag), QTime(19, 0));
            const std::string abschlussText = zeit(abschluss);
            const long long ende = tag == p.tage - 1 ? p.positionen : std::min(p.positionen, id + proTag);
            int sekunde = 0;
            while (id < ende) {
                ++bon;
                // The receipt size of 1 to 7 is cut to what is left of the day, so each day ends
                // exactly at its end id.
                const int n = int(std::min<long long>(groesse(zufall), ende - id));
                struct Pos {
                    int artikel;
                    int menge;
                };
                std::vector<Pos> pos(n);
                double gesamt = 0, a = 0, b = 0;
                for (auto& x : pos) {
                    x = {artikelWahl(zufall), menge(zufall)};
                    const double betrag = x.menge * preise[x.artikel];
                    gesamt += betrag;
                    (x.artikel % 2 == 0 ? a : b) += betrag;
                }
                // Payment type 0 has a 7 in 10 chance; only type 0 fills BarBetrag.
                const int art = zahlart(zufall) < 7 ? 0 : 1;
                // One minute per receipt from 9:00; the modulo of 36,000 seconds keeps every time
                // before the 19:00 closing, wrapping back to 9:00 after 600 receipts in a day.
                sekunde += 60;
                const std::string erfassung = zeit(start.addDays(tag).addSecs(sekunde % 36000));
                for (int k = 0; k < n; ++k) {
                    const int art_i = pos[k].artikel;
                    char nummer[16];
                    std::snprintf(nummer, sizeof nummer, "A%07d", art_i + 1);
                    v.ganz(1, ++id);
                    v.ganz(2, bon);
                    v.ganz(3, k + 1);
                    v.text(4, erfassung);
                    v.text(5, nummer);
                    v.zahl(6, pos[k].menge);
                    v.zahl(7, preise[art_i]);
                    v.zahl(8, preise[art_i] * 0.6);
                    // Every sale is stored as already closed: the column carries that day's 19:00
                    // closing, and column 17 carries the closing number tag + 1.
                    v.text(9, abschlussText);
                    v.zahl(10, gesamt);
                    v.ganz(11, art);
                    v.zahl(12, art == 0 ? gesamt : 0);
                    // Each position repeats its receipt's totals: with a band A gross of 119, the
                    // VAT is 119 - 100 = 19 and the net is 100.
                    v.zahl(13, a - a / 1.19);
                    v.zahl(14, b - b / 1.07);
                    v.zahl(15, a / 1.19);
                    v.zahl(16, b / 1.07);
                    v.ganz(17, tag + 1);
                    v.zahl(18, art_i % 2 == 0 ? 19 : 7);
                    v.zahl(19, art_i % 2 == 0 ? 19 : 7);
                    v.los();
                }
            }
        }
    }
    exec(db, "COMMIT");
    // ANALYZE runs after the commit, so the query planner sees statistics for the full tables.
    exec(db, "ANALYZE");
    sqlite3_close(db);
    // The sums every closing keeps, as the register's own closing would have written them.
    data::Tdm_datenbank dm(QStringLiteral("generator_summen"));
    dm.HauptdatenbankOeffnen(p.ziel);
    basis::Einstellungen e(QDir(QFileInfo(p.ziel).absolutePath()).filePath(QStringLiteral("generator.ini")));
    closing::Tagesabrechnung(dm, e).summenNachtragen();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Parameter p;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Reads the value after an option by advancing i; a missing, non-numeric, zero or negative
        // value throws and ends the program with code 2.
        auto naechste = [&]() -> long long {
            if (i + 1 >= args.size()) throw Fehler(QStringLiteral("Wert fehlt nach ") + a);
            bool ok = false;
            const long long v = args.at(++i).toLongLong(&ok);
            if (!ok || v <= 0) throw Fehler(QStringLiteral("Ungültige Zahl nach ") + a);
            return v;
        };
        try {
            if (a == QLatin1String("--gruppen")) p.gruppen = int(naechste());
            else if (a == QLatin1String("--artikel")) p.artikel = int(naechste());
            else if (a == QLatin1String("--positionen")) p.positionen = naechste();
            else if (a == QLatin1String("--tage")) p.tage = int(naechste());
            else if (p.ziel.isEmpty() && !a.startsWith(QLatin1Char('-'))) p.ziel = a;
            else throw Fehler(QStringLiteral("Unbekannte Option: ") + a);
        } catch (const Fehler& f) {
            std::fprintf(stderr, "%s\n", qPrintable(f.text()));
            return 2;
        }
    }
    if (p.ziel.isEmpty()) {
        std::fprintf(stderr, "Aufruf: orvenpos-generator ZIEL.db [--gruppen N] [--artikel N] [--positionen N] [--tage N]\n");
        return 2;
    }
    QElapsedTimer uhr;
    uhr.start();
    try {
        erzeugen(p);
    } catch (const Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
    // The time covers the whole generation including the closing sums; milliseconds divided by
    // 1000 give seconds.
    std::printf("%s: %d Aussteller, %d Artikel, %lld Positionen über %d Tage in %.1f s\n", qPrintable(p.ziel), p.gruppen,
                p.artikel, p.positionen, p.tage, uhr.elapsed() / 1000.0);
    return 0;
}
