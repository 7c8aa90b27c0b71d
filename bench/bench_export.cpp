// The DSFinV-K export of the last month of the large shop (about 55,000
// positions): every file, index.xml and the check of what was written; on
// the SQLite file and on the same shop loaded into PostgreSQL.
#include "BenchUmgebung.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "export/Dsfinvk.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void DsfinvkMonat(benchmark::State& state) {
    if (state.range(0) == BenchLaden::GrossPg && !PgKopie::verfuegbar()) {
        state.SkipWithError("ORVENPOS_BENCH_PG nicht gesetzt");
        return;
    }
    // A copy: the export runs in a transaction of its own on the shop's file.
    BenchLaden& laden = BenchLaden::schreibbar(state.range(0));
    basis::Einstellungen& e = laden.einstellungen();
    e.setzen(QStringLiteral("sw_kassensichv.StateOn"), true);
    QTemporaryDir ziel;
    exporte::DsfinvkAuftrag a = exporte::DsfinvkAuftragAus(e);
    a.ordner = ziel.path();
    // The generator's closings end yesterday.
    a.bis = QDate::currentDate().addDays(-1);
    a.von = a.bis.addDays(-29);
    const qlonglong positionen =
        laden.dm()
            .haupt()
            .wert(QStringLiteral("select count(*) from %1").arg(exporte::DsfinvkVerkaeufe()),
                  exporte::DsfinvkVerkaeufeWerte(a))
            .toLongLong();
    int belege = 0, abweichungen = 0;
    for (auto _ : state) {
        const exporte::Exportergebnis r = exporte::DsfinvkExport(laden.dm(), e).ausfuehren(a);
        belege = r.pruefung.belege;
        // The generator's closings carry no location record: the check says so, once per closing.
        abweichungen = int(r.pruefung.fehler.size());
    }
    state.counters["Positionen"] = double(positionen);
    state.counters["Belege"] = belege;
    state.counters["Abweichungen"] = abweichungen;
}
BENCHMARK(DsfinvkMonat)
    ->Arg(BenchLaden::Gross)
    ->Arg(BenchLaden::GrossPg)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

ORVENPOS_BENCH_MAIN()
