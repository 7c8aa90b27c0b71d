#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

// The generated shop (a file or a server address) may be older than this
// version: it gets this version's tables and indexes once per process, as at a
// register's start, before anything copies it.
void aufDenStandBringen(const QString& adresse);

// The large shop loaded into PostgreSQL: $ORVENPOS_BENCH_PG names the server
// database holding it (bash scripts/bench.sh loads it once). Benchmarks that
// write get a copy the server makes from it; the copy is dropped at the end.
class PgKopie {
public:
    PgKopie(); // exits with a message when $ORVENPOS_BENCH_PG is not set
    ~PgKopie();
    // Benchmarks on the server are skipped without it.
    static bool verfuegbar() { return !qEnvironmentVariableIsEmpty("ORVENPOS_BENCH_PG"); }
    const QString& adresse() const { return m_adresse; }

private:
    QString m_vorlage, m_name, m_adresse;
};

// A shop to measure on: "Leer" is a fresh database holding just the articles
// the benchmarks touch; "Gross" is the generator's large shop
// ($ORVENPOS_GROSSER_LADEN). The sale being entered lives in a local database
// of its own, as on a register.
class BenchLaden {
public:
    enum Art { Leer = 0, Gross = 1, GrossPg = 2 };
    static BenchLaden& fuer(long art);
    // A shop of its own to write into (the large shop as a copy).
    static BenchLaden& schreibbar(long art);

    data::Tdm_datenbank& dm() { return *m_dm; }
    basis::Einstellungen& einstellungen() { return *m_e; }
    const QString& name() const { return m_name; }
    QString ordner() const { return m_ordner.path(); }
    // The barcode of one of the first articles of group 2 (the same in both shops).
    QString barcode(int i) const;
    const QString& hauptdatei() const { return m_hauptdatei; }

private:
    BenchLaden(Art art, bool kopie);
    QTemporaryDir m_ordner;
    QString m_name, m_hauptdatei;
    std::unique_ptr<PgKopie> m_pg; // outlives the connections to it
    std::unique_ptr<data::Tdm_datenbank> m_dm;
    std::unique_ptr<basis::Einstellungen> m_e;
};

// Benchmarks need a Qt application object for the SQL drivers.
#define ORVENPOS_BENCH_MAIN()                                                                                          \
    int main(int argc, char** argv) {                                                                                  \
        BenchAnwendung app(argc, argv);                                                                                \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }

class BenchAnwendung {
public:
    BenchAnwendung(int& argc, char** argv);
    ~BenchAnwendung();

private:
    struct Daten;
    std::unique_ptr<Daten> d;
};
