// The article import of a large price list against SQLite's own loader, and
// the register's page fill before and after it.
//
// The file has 100,000 lines: every other one updates one of 50,000 articles
// already in the shop, the rest are new. sqlite3's ".import" loads the same
// file into a plain table (no indexes, no lookups) in the same run; the
// import's counter "faktor" is its time over that one.
#include "BenchUmgebung.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "masterdata/Artikelimport.h"
#include "register/Knopfseiten.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace masterdata;

namespace {

constexpr int kZeilen = 100000;

QString nummer(int i) {
    return QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0'));
}

QByteArray zeile(int i) {
    return QStringLiteral("%1;Artikel %2 aus der Preisliste;40%3;%4.%5,50;19\r\n")
        .arg(nummer(i))
        .arg(i)
        .arg(i, 11, 10, QLatin1Char('0'))
        .arg(1 + i % 9)
        .arg(i % 1000, 3, 10, QLatin1Char('0'))
        .toUtf8();
}

struct Lauf {
    BenchLaden& laden = BenchLaden::schreibbar(BenchLaden::Leer);
    QTemporaryDir ordner;
    QString datei;
    double sqliteSekunden = 0;

    static Lauf& get() {
        static Lauf l;
        return l;
    }
    // The 50,000 articles the file updates, once, before the first import is measured.
    void bestandAnlegen() {
        if (m_bestand) return;
        m_bestand = true;
        const QString bestand = QDir(ordner.path()).filePath(QStringLiteral("bestand.csv"));
        QFile b(bestand);
        b.open(QIODevice::WriteOnly);
        for (int i = 1; i <= kZeilen / 2; ++i)
            b.write(zeile(i));
        b.close();
        const Importergebnis r = importieren(bestand);
        if (!r.lauf.erfolgreich || r.neu != kZeilen / 2) {
            std::fprintf(stderr, "Bestand nicht angelegt: %s\n", qPrintable(r.lauf.meldung));
            std::exit(2);
        }
    }
    Importeinstellungen einstellungen(const QString& pfad) const {
        Importeinstellungen s;
        s.datei = pfad;
        s.spalteArtikel = 1;
        s.spalteName = 2;
        s.spalteBarcode = 3;
        s.spaltePreis = 4;
        s.spalteMwSt = 5;
        s.aussteller = 2; // the exhibitor on the register's first group button
        return s;
    }
    Importergebnis importieren(const QString& pfad) {
        return Artikelimport(laden.dm(), laden.einstellungen()).ausfuehren(einstellungen(pfad));
    }
    // The articles the file adds go again, so every run adds and updates the same.
    void neueEntfernen() {
        laden.dm().haupt().ausfuehren(
            QStringLiteral("delete from Artikelstamm where Artikel like 'B%' and Artikel > ?"),
            {nummer(kZeilen / 2)});
    }
    // sqlite3's own loader, on the same file into a plain table of a fresh database.
    double sqliteImport() {
        const QString db = QDir(ordner.path()).filePath(QStringLiteral("roh.db"));
        QFile::remove(db);
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("sqlite3"), {db});
        p.write(QStringLiteral(".mode csv\n.separator ;\ncreate table t(a, b, c, d, e);\n.import '%1' t\n")
                    .arg(datei)
                    .toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3 .import fehlgeschlagen: %s\n",
                         p.readAllStandardError().constData());
            std::exit(2);
        }
        return t.nsecsElapsed() / 1e9;
    }

  private:
    Lauf() {
        datei = QDir(ordner.path()).filePath(QStringLiteral("preisliste.csv"));
        QFile f(datei);
        f.open(QIODevice::WriteOnly);
        for (int i = 1; i <= kZeilen / 2; ++i) {
            f.write(zeile(i));               // an update
            f.write(zeile(kZeilen / 2 + i)); // a new article
        }
    }
    bool m_bestand = false;
};

void seiteFuellen(benchmark::State& state) {
    Lauf& l = Lauf::get();
    kasse::Knopfseiten seiten(l.laden.dm(), l.laden.einstellungen(), l.laden.ordner());
    seiten.start();
    for (auto _ : state) {
        seiten.gruppeDruecken(1);
        benchmark::DoNotOptimize(seiten.artikel());
    }
}

void ArtikelseiteVorImport(benchmark::State& state) {
    seiteFuellen(state);
}
void ArtikelseiteNachImport(benchmark::State& state) {
    seiteFuellen(state);
}

void SqliteCsvImport(benchmark::State& state) {
    Lauf& l = Lauf::get();
    double summe = 0;
    for (auto _ : state)
        summe += l.sqliteImport();
    l.sqliteSekunden = summe / double(state.iterations());
    state.counters["zeilen/s"] =
        benchmark::Counter(kZeilen * double(state.iterations()), benchmark::Counter::kIsRate);
}

void ArtikelImport100000(benchmark::State& state) {
    Lauf& l = Lauf::get();
    l.bestandAnlegen();
    if (l.sqliteSekunden == 0) l.sqliteSekunden = l.sqliteImport();
    double summe = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l.neueEntfernen();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const Importergebnis r = l.importieren(l.datei);
        summe += t.nsecsElapsed() / 1e9;
        if (!r.lauf.erfolgreich || r.neu != kZeilen / 2 || r.aktualisiert != kZeilen / 2) {
            state.SkipWithError(qPrintable(QStringLiteral("Import: ") + r.zusammenfassung() +
                                           QLatin1Char(' ') + r.lauf.meldung));
            break;
        }
    }
    state.counters["zeilen/s"] =
        benchmark::Counter(kZeilen * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faktor"] = summe / double(state.iterations()) / l.sqliteSekunden;
}

} // namespace

BENCHMARK(ArtikelseiteVorImport)->Unit(benchmark::kMicrosecond);
BENCHMARK(SqliteCsvImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ArtikelImport100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ArtikelseiteNachImport)->Unit(benchmark::kMicrosecond);
ORVENPOS_BENCH_MAIN()
