// Completing a sale of ten positions, on an empty shop and on the large one,
// next to a hand-written SQLite transaction that inserts the same rows with
// the same durability settings (WAL, synchronous FULL).
#include "BenchUmgebung.h"
#include "basis/Einstellungen.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <optional>
#include <string>

using namespace basis;

namespace {

// Positions per sale, shared by both benchmarks so they write the same number of rows per
// iteration.
constexpr int kPositionen = 10;

// The register's own core on the shop's data folder, as the program runs it.
void Abschluss10Positionen(benchmark::State& state) {
    // The same writable shop object HandgeschriebeneTransaktion gets for this kind, so both
    // benchmarks add their sales to one database.
    BenchLaden& laden = BenchLaden::schreibbar(state.range(0));
    shell::Kasse kasse(laden.ordner(), laden.ordner() + QStringLiteral("/kasse.ini"));
    kasse.sicherungBeimSchliessenSetzen(false);
    // The same rows as below, nothing else: no cash book, no receipt to print.
    kasse.einstellungen().setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
    // Skipping must happen before the timing loop; returning right after avoids running it on a
    // register that failed to open.
    if (!kasse.datenbankenOeffnen(std::nullopt).weiter()) {
        state.SkipWithError("Start fehlgeschlagen");
        return;
    }
    kasse::Verkauf& verkauf = kasse.verkauf();
    verkauf.NeuerVerkauf();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Scanning is untimed; i keeps counting across iterations, so each sale takes the next ten
        // articles of the barcode cycle.
        for (int p = 0; p < kPositionen; ++p) verkauf.BarcodeEingeben(laden.barcode(i++));
        state.ResumeTiming();
        // Only the completion itself is timed; DoNotOptimize keeps its result from being
        // discarded.
        benchmark::DoNotOptimize(kasse.abschliessen(kasse::Zahlknopf::Speichern));
    }
    state.SetLabel(laden.name().toStdString());
}

// The same rows (same columns and values) in one raw SQLite transaction.
// With a second argument of 1 the register scans the same ten positions
// before each transaction (untimed, then cleared), so both sides start from
// the caches a cashier's scanning leaves behind.
void HandgeschriebeneTransaktion(benchmark::State& state) {
    BenchLaden& laden = BenchLaden::schreibbar(state.range(0));
    const bool scannen = state.range(1) == 1;
    // Built only when the scanning variant needs a register alongside the raw connection.
    std::optional<shell::Kasse> kasse;
    if (scannen) {
        kasse.emplace(laden.ordner(), laden.ordner() + QStringLiteral("/kasse.ini"));
        kasse->sicherungBeimSchliessenSetzen(false);
        if (!kasse->datenbankenOeffnen(std::nullopt).weiter()) {
            state.SkipWithError("Start fehlgeschlagen");
            return;
        }
        kasse->verkauf().NeuerVerkauf();
    }
    int i = 0;
    sqlite3* db = nullptr;
    sqlite3_open_v2(laden.hauptdatei().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // busy_timeout lets a write wait up to 15 s for the register's connection to release its lock
    // instead of failing at once.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=15000", nullptr, nullptr,
                 nullptr);
    std::string spalten =
        "ID_Barverkaufspositionen, Firma, Periode_bv, Barverkauf_nr, Position_X, Filiale, Kassa, Angestellte, Erfassung, "
        "Kunde, Artikel, Menge, Preis, Rabatt, Einkaufspreis, Status, Benutzer, Benutzerdatum, Tagesabrechnung, "
        "BarBetrag, Zahlungsart, Barbetrag2, Zahlungsart2, KundeBruttoNetto, MWSTABetrag, MWSTBBetrag, MWSTCBetrag, "
        "MWSTDBetrag, NettoABetrag, NettoBBetrag, NettoCBetrag, NettoDBetrag, KartenBelegNr, AngNr, "
        "Groessenbezeichnung, Seriennummer, AnzahlTickets, Zusatztext1, Periode_au_merken, Auftrag_nr_merken, "
        "ArtikelMwSt, AusserhausMwSt, NichtSteuerpflichtig, MwStProzent, KassenID";
    // The 45 fixed columns above; the loop adds Menge1 to Menge30, giving 75 columns and 75
    // placeholders.
    int anzahl = 45;
    for (int m = 1; m <= 30; ++m) spalten += ", Menge" + std::to_string(m), ++anzahl;
    std::string platz = "?";
    for (int k = 1; k < anzahl; ++k) platz += ", ?";
    const std::string sql = "insert into Barverkaeufe (" + spalten + ") values (" + platz + ")";
    sqlite3_stmt *einfuegen = nullptr, *maxNr = nullptr, *maxId = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &einfuegen, nullptr);
    sqlite3_prepare_v2(db, "select max(Barverkauf_nr) from Barverkaeufe", -1, &maxNr, nullptr);
    sqlite3_prepare_v2(db, "select max(ID_Barverkaufspositionen) from Barverkaeufe", -1, &maxId, nullptr);
    for (auto _ : state) {
        if (scannen) {
            state.PauseTiming();
            for (int p = 0; p < kPositionen; ++p) kasse->verkauf().BarcodeEingeben(laden.barcode(i++));
            kasse->verkauf().abgeschlossen();
            state.ResumeTiming();
        }
        const std::string jetzt = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
        // IMMEDIATE takes the write lock before reading the maxima, so no other writer can take
        // the same numbers before the inserts.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(maxNr);
        // On an empty table max() is NULL, which sqlite3_column_int reads as 0, so the first sale
        // gets number 1.
        const int nr = sqlite3_column_int(maxNr, 0) + 1;
        sqlite3_reset(maxNr);
        sqlite3_step(maxId);
        int id = sqlite3_column_int(maxId, 0) + 1;
        sqlite3_reset(maxId);
        for (int p = 0; p < kPositionen; ++p) {
            int k = 1;
            // k restarts at 1 per row because bind indices are 1-based; each helper binds the next
            // column in declaration order, so the 75 calls must match the column list one to one.
            auto ganz = [&](long long v) { sqlite3_bind_int64(einfuegen, k++, v); };
            auto zahl = [&](double v) { sqlite3_bind_double(einfuegen, k++, v); };
            // SQLITE_TRANSIENT makes SQLite copy the text, needed because literals like "" become
            // temporaries that die after the call.
            auto text = [&](const std::string& v) { sqlite3_bind_text(einfuegen, k++, v.c_str(), -1, SQLITE_TRANSIENT); };
            // id++ gives each of the ten rows its own ID while all share nr; Position_X runs 1 to
            // 10.
            ganz(id++), ganz(1), ganz(20120101), ganz(nr), ganz(p + 1), ganz(0), ganz(1), text(""), text(jetzt);
            ganz(0), text("A0000001"), zahl(1), zahl(2.5), zahl(0), zahl(0), ganz(0), text(""), text(jetzt);
            text("1899-12-30 00:00:00"), zahl(25), ganz(0), zahl(25), ganz(0), ganz(0);
            for (int m = 0; m < 4; ++m) zahl(1.5);
            for (int m = 0; m < 4; ++m) zahl(10);
            ganz(-1), ganz(-1), text(""), text(""), ganz(0), text(""), ganz(-1), ganz(-1), zahl(19), ganz(-1), ganz(0),
                zahl(19), text("1");
            for (int m = 0; m < 30; ++m) zahl(0);
            sqlite3_step(einfuegen);
            // Reset lets the prepared insert run again for the next row; all 75 values are bound
            // anew each time.
            sqlite3_reset(einfuegen);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Statements are finalized first, since sqlite3_close refuses to close a connection with
    // unfinalized statements.
    sqlite3_finalize(einfuegen);
    sqlite3_finalize(maxNr);
    sqlite3_finalize(maxId);
    sqlite3_close(db);
    state.SetLabel(laden.name().toStdString());
}

} // namespace

BENCHMARK(Abschluss10Positionen)->Arg(BenchLaden::Leer)->Arg(BenchLaden::Gross)->Unit(benchmark::kMicrosecond);
// Second argument 0 runs the raw transaction alone, 1 with the untimed scanning by the register
// before it.
BENCHMARK(HandgeschriebeneTransaktion)
    ->Args({BenchLaden::Leer, 0})
    ->Args({BenchLaden::Gross, 0})
    ->Args({BenchLaden::Leer, 1})
    ->Args({BenchLaden::Gross, 1})
    ->Unit(benchmark::kMicrosecond);
ORVENPOS_BENCH_MAIN()
