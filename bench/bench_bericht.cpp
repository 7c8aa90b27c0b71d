// Report engine: a 30-position receipt from layout file to PDF bytes.
#include "BerichtBeispiel.h"

#include "basis/Regional.h"
#include "report/Layout.h"
#include "report/Maler.h"
#include "report/RtfAusgabe.h"
#include "report/Seiten.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Everything a receipt print costs after the data is read: layout, pass, PDF.
void BonAlsPdf(benchmark::State& state) {
    const report::Bindung b = beispiel::bon(30);
    for (auto _ : state) {
        const report::Layout l = report::LayoutLaden(beispiel::layoutDatei());
        const report::Seiten s = report::setzen(l, b);
        benchmark::DoNotOptimize(report::pdf(s));
    }
}
BENCHMARK(BonAlsPdf)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BonSetzen(benchmark::State& state) {
    const report::Bindung b = beispiel::bon(30);
    const report::Layout l = report::LayoutLaden(beispiel::layoutDatei());
    for (auto _ : state)
        benchmark::DoNotOptimize(report::setzen(l, b));
}
BENCHMARK(BonSetzen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BonAlsRtf(benchmark::State& state) {
    const report::Seiten s = report::setzen(report::LayoutLaden(beispiel::layoutDatei()), beispiel::bon(30));
    for (auto _ : state)
        benchmark::DoNotOptimize(report::rtf(s));
}
BENCHMARK(BonAlsRtf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    basis::Regional::setzen(QLocale(QLocale::German, QLocale::Germany));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
