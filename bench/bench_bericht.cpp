// Report engine: a 30-position receipt from layout file to PDF bytes, and the
// register's own receipt path: a stored sale read, filled, laid out and printed
// to the built-in PDF printer.
#include "BerichtBeispiel.h"

#include "basis/Einstellungen.h"
#include "basis/Regional.h"
#include "closing/Bondruck.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "report/Layout.h"
#include "report/Maler.h"
#include "report/RtfAusgabe.h"
#include "report/Seiten.h"
#include "shell/Kasse.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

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

// A shop with one stored sale of 30 positions (discounts and extra texts among them).
struct Belegladen {
    QTemporaryDir ordner;
    std::unique_ptr<shell::Kasse> kasse;
    int nummer = 0;

    Belegladen() {
        kasse = std::make_unique<shell::Kasse>(ordner.path(), ordner.filePath("kasse.ini"));
        kasse->sicherungBeimSchliessenSetzen(false);
        basis::Einstellungen& e = kasse->einstellungen();
        e.setzen("ed_mwst_a.Text", "20");
        e.setzen("ed_mwst_b.Text", "10");
        e.setzen("cb_drucker.Text", "PDF");
        e.setzen("sw_kassenbuch.StateOn", false);
        kasse->datenbankenOeffnen(std::nullopt);
        kasse->startAbschliessen();
        data::Verbindung& db = kasse->datenbank().haupt();
        kasse::Verkauf& v = kasse->verkauf();
        v.NeuerVerkauf();
        for (int i = 1; i <= 30; ++i) {
            const QString nr = QStringLiteral("P%1").arg(i);
            db.ausfuehren("insert into Artikelstamm (Artikel, Name_AR, MWST) values (?, ?, ?)",
                          {nr,
                           i == 4 ? QStringLiteral("Sehr langer Artikelname mit Größenangabe XXL")
                                  : QStringLiteral("Artikel %1").arg(i),
                           i % 3 == 0 ? 2 : 1});
            kasse::TArtikelDatenX a;
            a.Artikel = nr;
            a.Name = nr;
            a.Artikelpreis_1 = 1.5 * i + (i % 3) * 0.45;
            v.ArtikelHinzufuegen(a);
            if (i % 7 == 0) v.ZusatztextSetzen(QStringLiteral("ohne Zwiebeln"));
        }
        nummer = kasse->abschliessen(kasse::Zahlknopf::Speichern).nummer;
    }
    static Belegladen& get() {
        static Belegladen l;
        return l;
    }
};

// BonDrucken of a stored 30-position sale to the PDF printer: query, fields,
// layout pass and the PDF file.
void BonDruckenPdf(benchmark::State& state) {
    Belegladen& l = Belegladen::get();
    closing::Bondruck& druck = l.kasse->bondruck();
    for (auto _ : state)
        if (!druck.BonDrucken(1, 20120101, l.nummer, "PDF", "Custom", "Default", 1, false, true, false,
                              false))
            state.SkipWithError("kein Bon");
}
BENCHMARK(BonDruckenPdf)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// What a completion prints with three receipts and the archive copy: one
// pass, three jobs and the RTF file from the same pages.
void BonDreiMalMitRtf(benchmark::State& state) {
    Belegladen& l = Belegladen::get();
    closing::Bonauftrag a;
    a.nummer = l.nummer;
    a.drucker = "PDF";
    a.auftraege = 3;
    a.rtfArchiv = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.kasse->bondruck().ausgeben(a));
}
BENCHMARK(BonDreiMalMitRtf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same three receipts and archive copy laid out four times, as four calls would.
void BonDreiMalMitRtfEinzeln(benchmark::State& state) {
    Belegladen& l = Belegladen::get();
    closing::Bondruck& druck = l.kasse->bondruck();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i)
            druck.BonDrucken(1, 20120101, l.nummer, "PDF", "Custom", "Default", 1, false, true, false, false);
        druck.BonDrucken(1, 20120101, l.nummer, "PDF", "Custom", "Default", 1, false, false, false, true);
    }
}
BENCHMARK(BonDreiMalMitRtfEinzeln)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
