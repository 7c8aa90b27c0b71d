/*
 * Provides the shops the benchmarks measure on, inside an offscreen Qt application whose lifetime
 * bounds theirs. Shops are made lazily on first request and kept in a process-wide registry keyed
 * by kind and by whether they may be written, so every benchmark asking for the same pair shares
 * one object. Each shop gets a temporary folder with its own settings file and local database,
 * plus a main database: a fresh file, the generator's file or a copy of it, or a PostgreSQL copy
 * made from a template. Large shops first get their schema brought up to date, once per address,
 * and the empty shop is filled with 1,000 articles whose barcodes match the generator's.
 */
#include "BenchUmgebung.h"

#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Regional.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include "data/Verbindung.h"
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace basis;

struct BenchAnwendung::Daten {
    QGuiApplication app;
    // The comma operator sets QT_QPA_PLATFORM before QGuiApplication reads it in its constructor,
    // and still yields argc itself as an lvalue, so the application gets the int& it requires.
    Daten(int& argc, char** argv) : app((qputenv("QT_QPA_PLATFORM", "offscreen"), argc), argv) {}
};

namespace {
// The shops live until the application ends, and must be closed before it.
std::map<std::pair<long, bool>, std::unique_ptr<BenchLaden>>& laeden() {
    // Key is (kind, writable); a function-local static, so the map exists before the first shop is
    // requested.
    static std::map<std::pair<long, bool>, std::unique_ptr<BenchLaden>> l;
    return l;
}
} // namespace

BenchAnwendung::BenchAnwendung(int& argc, char** argv) : d(std::make_unique<Daten>(argc, argv)) {}
// Clearing here closes every shop's databases while the QGuiApplication still exists, because
// member d is only destroyed after this body runs.
BenchAnwendung::~BenchAnwendung() { laeden().clear(); }

namespace {
// The generator numbers its articles from 1 and gives article i the code 29 + i (ten digits) + check digit;
// group 2 holds the first thousand.
QString generatorBarcode(int i) { return data::Ean13(QStringLiteral("29%1").arg(i + 1, 10, 10, QLatin1Char('0'))); }
} // namespace

// operator[] inserts an empty pointer on the first request for this kind; reset(new …) is used
// because the constructor is private and std::make_unique could not reach it.
BenchLaden& BenchLaden::fuer(long art) {
    auto& l = laeden()[{art, false}];
    if (!l) l.reset(new BenchLaden(Art(art), false));
    return *l;
}

// A separate key from fuer, so a writable shop never shares its database with the read-only shop
// of the same kind.
BenchLaden& BenchLaden::schreibbar(long art) {
    auto& l = laeden()[{art, true}];
    if (!l) l.reset(new BenchLaden(Art(art), true));
    return *l;
}

namespace {
// A connection to the server's maintenance database, for creating and dropping copies.
void aufDemServer(const QString& vorlage, const QString& sql) {
    // The path is swapped for the maintenance database because PostgreSQL neither drops the
    // database a session is connected to nor copies a template that has other sessions on it.
    QUrl u(vorlage);
    u.setPath(QStringLiteral("/postgres"));
    data::Verbindung v(QStringLiteral("bench_pg_verwaltung"));
    v.oeffnenPostgres(u);
    v.ausfuehren(sql);
    v.schliessen();
}
} // namespace

void aufDenStandBringen(const QString& adresse) {
    // An address is recorded only after SchemaAktualisieren returns, so a call that throws is
    // retried on the next request.
    static QSet<QString> erledigt;
    if (erledigt.contains(adresse)) return;
    data::Tdm_datenbank dm(QStringLiteral("bench_stand"));
    dm.HauptdatenbankOeffnen(adresse);
    dm.SchemaAktualisieren();
    erledigt.insert(adresse);
}

PgKopie::PgKopie() : m_vorlage(QString::fromLocal8Bit(qgetenv("ORVENPOS_BENCH_PG")).trimmed()) {
    if (m_vorlage.isEmpty()) {
        std::fprintf(stderr, "ORVENPOS_BENCH_PG fehlt: bash scripts/bench.sh lädt den großen Laden in PostgreSQL.\n");
        std::exit(2);
    }
    // Process id plus a per-process counter keeps names apart across concurrent runs and within
    // one run; e.g. pid 4711, second copy gives bench_kopie_4711_2.
    static int n = 0;
    m_name = QStringLiteral("bench_kopie_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
    // The URL path "/name" without its leading slash is the template database's name.
    const QString vorlage = QUrl(m_vorlage).path().mid(1);
    // Updating the template first means every copy made from it already has the current tables.
    aufDenStandBringen(m_vorlage);
    aufDemServer(m_vorlage, QStringLiteral("create database %1 template %2").arg(m_name, vorlage));
    QUrl u(m_vorlage);
    u.setPath(QLatin1Char('/') + m_name);
    m_adresse = u.toString();
}

PgKopie::~PgKopie() {
    // A destructor must not let an exception out (that would end the program), so a failed drop is
    // only reported.
    try {
        aufDemServer(m_vorlage, QStringLiteral("drop database if exists %1").arg(m_name));
    } catch (const Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
    }
}

BenchLaden::BenchLaden(Art art, bool kopie) {
    m_e = std::make_unique<Einstellungen>(QDir(m_ordner.path()).filePath(QStringLiteral("orvenpos.ini")));
    // Connection name built from kind and writability, so each shop's connection is distinct.
    m_dm = std::make_unique<data::Tdm_datenbank>(QStringLiteral("bench%1_%2").arg(int(art)).arg(kopie));
    if (art == GrossPg) {
        // Always a copy: the loaded shop stays as it is for the next run.
        m_pg = std::make_unique<PgKopie>();
        m_hauptdatei = m_pg->adresse();
        m_name = QStringLiteral("gross-pg");
    } else if (art == Gross) {
        m_hauptdatei = QString::fromLocal8Bit(qgetenv("ORVENPOS_GROSSER_LADEN"));
        if (m_hauptdatei.isEmpty() || !QFile::exists(m_hauptdatei)) {
            std::fprintf(stderr, "ORVENPOS_GROSSER_LADEN fehlt: erst orvenpos-generator laufen lassen "
                                 "(bash scripts/bench.sh macht das).\n");
            std::exit(2);
        }
        m_name = QStringLiteral("gross");
        // Updated before the copy below, so the copy and the shared original both carry the
        // current schema.
        aufDenStandBringen(m_hauptdatei);
        if (kopie) {
            const QString ziel = QDir(m_ordner.path()).filePath(QStringLiteral("ZumoVarelo.db"));
            // The target is in this shop's fresh temporary folder, so a failed copy is reported
            // instead of reusing an old file.
            if (!QFile::copy(m_hauptdatei, ziel)) throw Fehler(QStringLiteral("Kopie fehlgeschlagen: ") + ziel);
            m_hauptdatei = ziel;
        }
    } else {
        m_hauptdatei = QDir(m_ordner.path()).filePath(QStringLiteral("ZumoVarelo.db"));
        m_name = QStringLiteral("leer");
    }
    m_dm->HauptdatenbankOeffnen(m_hauptdatei);
    // Its own local database: the register core of a benchmark keeps ZumoVarelo_Lokal.db to itself.
    m_dm->LokaleDatenbankOeffnen(QDir(m_ordner.path()).filePath(QStringLiteral("Bench_Lokal.db")));
    if (art == Leer) {
        // The same first thousand articles of group 2 as in the large shop, and nothing else.
        m_dm->haupt().ausfuehren(QStringLiteral("insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge) "
                                                       "values (2, 'Aussteller 1', 1)"));
        // One transaction around the 1,000 inserts instead of one per statement.
        m_dm->haupt().ausfuehren(QStringLiteral("BEGIN"));
        for (int i = 0; i < 1000; ++i) {
            // i = 0 gives "A0000001", the same article number every benchmark row below refers to.
            const QString nr = QStringLiteral("A%1").arg(i + 1, 7, 10, QLatin1Char('0'));
            m_dm->haupt().ausfuehren(QStringLiteral("insert into Artikelstamm (Artikel, Name_AR, Artikelgruppe, Preis1, Suchbegriff, "
                                            "EANCode, ReihenfolgeInGruppe, Buttontext1) values (?, ?, 2, 2.5, ?, ?, ?, ?)"),
                             {nr, QStringLiteral("Artikel ") + nr, nr, generatorBarcode(i), i + 1, nr});
        }
        m_dm->haupt().ausfuehren(QStringLiteral("COMMIT"));
    }
}

// 37 and 1000 share no factor, so 1,000 consecutive i reach every article exactly once before
// repeating; i = 0 gives the first article, i = 27 the thousandth (999 % 1000).
QString BenchLaden::barcode(int i) const { return generatorBarcode((i * 37) % 1000); }

