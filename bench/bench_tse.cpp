// Completing a sale of ten positions in the German mode, where the TSE
// finishes the transaction inside the sale's database transaction; next to it
// the same completion without a fiscal mode, and the two TSE steps of a sale
// alone (opening at the first position, finishing at the completion).
#include "BenchUmgebung.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/tse/Betrieb.h"
#include "fiscal/tse/TTSESwissBit.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPositionen = 10;

// A fresh TSE device folder.
struct Geraet {
    QTemporaryDir ordner;
    Geraet() {
        QFile(QDir(ordner.path()).filePath(QStringLiteral("TSE_COMM.DAT"))).open(QIODevice::WriteOnly);
    }
    QString pfad() const { return ordner.path(); }
};

// Args: the shop (empty, large); 0 no fiscal mode, 1 German mode on the device library.
void Abschluss10PositionenTse(benchmark::State& state) {
    const bool deutsch = state.range(1) == 1;
    BenchLaden& laden = BenchLaden::schreibbar(state.range(0));
    Geraet geraet;
    shell::Kasse kasse(laden.ordner(), laden.ordner() + QStringLiteral("/kasse_tse.ini"));
    kasse.sicherungBeimSchliessenSetzen(false);
    basis::Einstellungen& e = kasse.einstellungen();
    e.setzen(QStringLiteral("sw_kassensichv.StateOn"), deutsch);
    e.setzen(QStringLiteral("ed_laufwerk.Text"), geraet.pfad());
    // The same rows in both runs, nothing else: no cash book, no receipt to print.
    e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
    if (!kasse.datenbankenOeffnen(std::nullopt).weiter()) return state.SkipWithError("Start fehlgeschlagen");
    const shell::Startergebnis start = kasse.startAbschliessen();
    if (deutsch && !kasse.fiskal().bereit())
        return state.SkipWithError(start.hinweise.join(QLatin1Char(' ')).toStdString().c_str());
    // Articles in the first VAT band, so the process data carry a split.
    kasse.datenbank().haupt().ausfuehren(QStringLiteral("update Artikelstamm set MWST = 1 where MWST <> 1"));
    kasse::Verkauf& verkauf = kasse.verkauf();
    verkauf.NeuerVerkauf();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The first position opens the TSE transaction: part of entering, not of completing.
        for (int p = 0; p < kPositionen; ++p)
            verkauf.BarcodeEingeben(laden.barcode(i++));
        state.ResumeTiming();
        benchmark::DoNotOptimize(kasse.abschliessen(kasse::Zahlknopf::Speichern));
    }
    state.SetLabel((laden.name() + (deutsch ? QStringLiteral(", TSE") : QStringLiteral(", ohne Fiskalmodus")))
                       .toStdString());
}

// The device as the register starts it.
struct Sitzung {
    Geraet geraet;
    tse::TTSESwissBit t{tse::Betrieb::bibliothekspfad()};
    bool bereit() {
        return t.Init(geraet.pfad()) == 0 && t.RunSelfTest(QStringLiteral("KASSE1")) == 0 &&
               t.Login(1, QStringLiteral("61738")) == 0 && t.UpdateTime(QDateTime::currentDateTime()) == 0;
    }
};

// The clock update alone: the completion runs one before the finish.
void TseZeitAktualisieren(benchmark::State& state) {
    Sitzung s;
    if (!s.bereit()) return state.SkipWithError("TSE nicht bereit");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.t.UpdateTime(QDateTime::currentDateTime()));
}

// What the first position of a sale costs: clock update and transaction start.
void TseTransaktionOeffnen(benchmark::State& state) {
    Sitzung s;
    if (!s.bereit()) return state.SkipWithError("TSE nicht bereit");
    for (auto _ : state) {
        s.t.UpdateTime(QDateTime::currentDateTime());
        benchmark::DoNotOptimize(
            s.t.TransactionStart(QStringLiteral("KASSE1"), {}, QStringLiteral("Kassenbeleg-V1")));
    }
}

// What the completion's TSE step costs: clock update and transaction finish
// (the update statement of the receipt rows is not in it).
void TseTransaktionAbschliessen(benchmark::State& state) {
    Sitzung s;
    if (!s.bereit()) return state.SkipWithError("TSE nicht bereit");
    const QByteArray daten("Beleg^25.00_0.00_0.00_0.00_0.00^25.00:Bar");
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 nr = s.t.TransactionStart(QStringLiteral("KASSE1"), {}, QStringLiteral("Kassenbeleg-V1"))
                              .transaktionsnummer;
        state.ResumeTiming();
        s.t.UpdateTime(QDateTime::currentDateTime());
        const tse::TTransaktionEnde ende =
            s.t.TransactionFinish(QStringLiteral("KASSE1"), nr, QStringLiteral("Kassenbeleg-V1"), daten);
        if (ende.ergebnis != 0) return state.SkipWithError("Abschluss fehlgeschlagen");
    }
}

} // namespace

BENCHMARK(Abschluss10PositionenTse)
    ->Args({BenchLaden::Leer, 0})
    ->Args({BenchLaden::Leer, 1})
    ->Args({BenchLaden::Gross, 0})
    ->Args({BenchLaden::Gross, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TseZeitAktualisieren)->Unit(benchmark::kMicrosecond);
BENCHMARK(TseTransaktionOeffnen)->Unit(benchmark::kMicrosecond);
BENCHMARK(TseTransaktionAbschliessen)->Unit(benchmark::kMicrosecond);
ORVENPOS_BENCH_MAIN()
