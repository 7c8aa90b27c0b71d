// The Austrian mode: completing a signed sale of ten positions (the card
// program runs four times per receipt), and one run of the card program alone.
#include "BenchUmgebung.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Belegsignatur.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPositionen = 10;

// A software card of the shop, found by the card program through the environment.
bool karteAnlegen(const QString& ordner) {
    const QString karte = ordner + QStringLiteral("/Signaturkarte");
    qputenv("ORVENPOS_SIGNATURKARTE", karte.toLocal8Bit());
    if (QFile::exists(karte + QStringLiteral("/karte.key"))) return true;
    return QProcess::execute(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/ATrustRegistrierkasseExe"),
                             {QStringLiteral("--card_init")}) == 0;
}

void SignierterAbschluss10Positionen(benchmark::State& state) {
    BenchLaden& laden = BenchLaden::schreibbar(state.range(0));
    if (!karteAnlegen(laden.ordner())) return state.SkipWithError("Karte nicht angelegt");
    shell::Kasse kasse(laden.ordner(), laden.ordner() + QStringLiteral("/kasse_at.ini"));
    kasse.sicherungBeimSchliessenSetzen(false);
    basis::Einstellungen& e = kasse.einstellungen();
    // The same rows as the plain completion, signed: no cash book, no receipt to print.
    e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
    e.setzen(QStringLiteral("sw_rksv2017.StateOn"), true);
    for (const auto& [k, v] : {std::pair{"ed_mwst_a.Text", "20"},
                               {"ed_mwst_b.Text", "10"},
                               {"ed_mwst_c.Text", "13"},
                               {"ed_mwst_d.Text", "0"}})
        e.setzen(QLatin1String(k), QLatin1String(v));
    if (!kasse.datenbankenOeffnen(std::nullopt).weiter())
        return state.SkipWithError("Datenbanken nicht geöffnet");
    if (const shell::Startergebnis s = kasse.startAbschliessen(); !s.weiter())
        return state.SkipWithError(qPrintable(s.meldung));
    const QString id = e.text(QStringLiteral("ed_kassenID.Text"));
    if (!rksv::VorherigenBelegLesen(kasse.datenbank().haupt(), id).signiert()) {
        kasse.rksv().sonderbelege().kassenIdPruefen();
        kasse.rksv().sonderbelege().erstellen(rksv::Nullbelegart::Start);
    }
    kasse::Verkauf& verkauf = kasse.verkauf();
    rksv::Kartenprogramm& programm = kasse.rksv().programm();
    programm.messungZuruecksetzen();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        verkauf.NeuerVerkauf();
        for (int p = 0; p < kPositionen; ++p)
            verkauf.BarcodeEingeben(laden.barcode(i++));
        state.ResumeTiming();
        benchmark::DoNotOptimize(kasse.abschliessen(kasse::Zahlknopf::Speichern));
    }
    const double n = double(state.iterations());
    state.counters["Kartenprogramm_ms"] = double(programm.messung().nanosekunden) / 1e6 / n;
    state.counters["Aufrufe"] = double(programm.messung().aufrufe) / n;
    state.SetLabel(laden.name().toStdString());
}

// One run of the card program as the register starts it: process start, the
// card folder, one hash, the result file.
void KartenprogrammEinAufruf(benchmark::State& state) {
    QTemporaryDir ordner;
    rksv::Kartenprogramm programm(QCoreApplication::applicationDirPath(), ordner.path());
    const QString datei = QStringLiteral("ATrustVorigerBeleg.txt");
    for (auto _ : state) {
        if (programm.ausfuehren(QStringLiteral(" --hash_sig_voriger_beleg KASSE1") + programm.ausgabe(datei),
                                datei) != 0)
            return state.SkipWithError("Kartenprogramm fehlgeschlagen");
    }
}

} // namespace

BENCHMARK(SignierterAbschluss10Positionen)
    ->Arg(BenchLaden::Leer)
    ->Arg(BenchLaden::Gross)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(KartenprogrammEinAufruf)->Unit(benchmark::kMillisecond)->Repetitions(5);
ORVENPOS_BENCH_MAIN()
