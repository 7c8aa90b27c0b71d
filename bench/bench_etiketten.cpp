// Article labels: the preview of 1,000 labels of one exhibitor, as the label
// form makes it: the rows read, the delivered layout read, every barcode drawn
// by zint, the labels laid out on A4 pages, the first page painted for the screen.
#include "BenchUmgebung.h"

#include "masterdata/Artikeletiketten.h"
#include "report/Layout.h"
#include "report/Maler.h"

#include <benchmark/benchmark.h>

namespace {

void EtikettenVorschau1000(benchmark::State& state) {
    BenchLaden& laden = BenchLaden::fuer(BenchLaden::Leer);
    masterdata::Artikeletiketten etiketten(laden.dm());
    masterdata::Etikettenwahl w; // all exhibitors, group header, EAN-13
    const QString datei = QStringLiteral(ORVENPOS_SOURCE_DIR "/reports/ArtikelEtiketten.json");
    int anzahl = 0, seiten = 0;
    for (auto _ : state) {
        const masterdata::Etikettenlauf r = etiketten.ausfuehren(w, false, [&] { return report::LayoutLaden(datei); });
        benchmark::DoNotOptimize(report::bild(r.seiten, 0, 96));
        anzahl = r.etiketten;
        seiten = r.seiten.anzahl();
    }
    state.counters["etiketten"] = anzahl;
    state.counters["seiten"] = seiten;
}
BENCHMARK(EtikettenVorschau1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Of it: the 1,000 rows read (every column of the article and its exhibitor) with their barcode data.
void EtikettenZeilen1000(benchmark::State& state) {
    masterdata::Artikeletiketten etiketten(BenchLaden::fuer(BenchLaden::Leer).dm());
    const masterdata::Etikettenwahl w;
    for (auto _ : state)
        benchmark::DoNotOptimize(etiketten.daten(w));
}
BENCHMARK(EtikettenZeilen1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

ORVENPOS_BENCH_MAIN()
