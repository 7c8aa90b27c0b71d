// The daily closing and its screens on the generator's large shop (Arg 1)
// next to a shop that holds only the rows asked for (Arg 0): opening the
// closing tab and the article journal for a month, the period report over a
// year, and "KASSE ABRECHNEN" on a busy day of 2,000 receipts. Arg 2 runs the
// same on the large shop loaded into PostgreSQL ($ORVENPOS_BENCH_PG).
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "closing/AbrechnungsReiter.h"
#include "closing/Abrechnungsberichte.h"
#include "closing/Artikeljournal.h"
#include "closing/Bondruck.h"
#include "closing/JournalReiter.h"
#include "closing/Listenmodelle.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"
#include "report/Maler.h"
#include "shell/Kasse.h"
#include "BenchUmgebung.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

using namespace basis;

namespace {

enum Art { Klein = 0, Gross = 1, GrossPg = 2 };

// The month of the tabs and the year of the report: the last days and the
// last full year before today, all closed by the generator.
const QDate kHeute = QDate::currentDate();
const QDate kMonatVon = kHeute.addDays(-30), kMonatBis = kHeute;
const QDate kJahrVon = kHeute.addYears(-1).addDays(-1), kJahrBis = kHeute.addDays(-1);

QString grosserLaden() {
    const QString d = QString::fromLocal8Bit(qgetenv("ORVENPOS_GROSSER_LADEN"));
    if (d.isEmpty() || !QFile::exists(d)) {
        std::fprintf(stderr, "ORVENPOS_GROSSER_LADEN fehlt: erst orvenpos-generator laufen lassen "
                             "(bash scripts/bench.sh macht das).\n");
        std::exit(2);
    }
    aufDenStandBringen(d);
    return d;
}

QString zeit(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); }

// A register on a data folder of its own, as the program runs it.
struct Laden {
    QTemporaryDir ordner;
    std::unique_ptr<PgKopie> pg; // the server's copy of the large shop, dropped after the register closes
    std::unique_ptr<shell::Kasse> kasse;
    QString datei() const { return QDir(ordner.path()).filePath(QStringLiteral("ZumoVarelo.db")); }
    void starten() {
        kasse = std::make_unique<shell::Kasse>(ordner.path(), QDir(ordner.path()).filePath(QStringLiteral("k.ini")));
        kasse->sicherungBeimSchliessenSetzen(false);
        kasse->einstellungen().setzen(QStringLiteral("sw_kassenbuch.StateOn"), false);
        // The register finds a server database as the program does: through the environment.
        if (pg) qputenv("ORVENPOS_DATENBANK", pg->adresse().toUtf8());
        const bool gestartet = kasse->datenbankenOeffnen(std::nullopt).weiter() && kasse->startAbschliessen().weiter();
        qunsetenv("ORVENPOS_DATENBANK");
        if (!gestartet) throw Fehler(QStringLiteral("Start fehlgeschlagen"));
    }
};

// The large shop as a copy (the benchmarks write into it), or a new shop with
// the same articles and only the sales rows and closings of the month and the year.
std::unique_ptr<Laden> ladenAnlegen(Art art) {
    auto l = std::make_unique<Laden>();
    if (art == GrossPg) {
        l->pg = std::make_unique<PgKopie>();
    } else if (art == Gross) {
        if (!QFile::copy(grosserLaden(), l->datei())) throw Fehler(QStringLiteral("Kopie fehlgeschlagen"));
    } else {
        data::Tdm_datenbank dm(QStringLiteral("bench_klein"));
        dm.HauptdatenbankOeffnen(l->datei());
        data::Verbindung& v = dm.haupt();
        v.ausfuehren(QStringLiteral("attach database ? as g"), {grosserLaden()});
        v.ausfuehren(QStringLiteral("BEGIN"));
        v.ausfuehren(QStringLiteral("insert into Artikelgruppen select * from g.Artikelgruppen where Artikelgruppe <> 1"));
        v.ausfuehren(QStringLiteral("insert into Artikelstamm select * from g.Artikelstamm"));
        v.ausfuehren(QStringLiteral("insert into Barverkaeufe select * from g.Barverkaeufe where Erfassung >= ?"),
                     {zeit(kMonatVon.addDays(-1))});
        for (const char* t : {"Tagesabrechnungen", "TagesabrechnungSummen", "TagesabrechnungAussteller"})
            v.ausfuehren(QStringLiteral("insert into %1 select * from g.%1 where Tagesabrechnung >= ?").arg(QLatin1String(t)),
                         {zeit(kJahrVon)});
        v.ausfuehren(QStringLiteral("COMMIT"));
        v.ausfuehren(QStringLiteral("detach database g"));
        v.ausfuehren(QStringLiteral("ANALYZE")); // as the generator does for the large shop
    }
    l->starten();
    return l;
}

// The shops live until main ends them, before the application object.
std::map<long, std::unique_ptr<Laden>>& laeden() {
    static std::map<long, std::unique_ptr<Laden>> l;
    return l;
}

// One shop at a time: the register's connections are named, a second one would take them over.
Laden& laden(long art) {
    std::erase_if(laeden(), [art](const auto& l) { return l.first != art; });
    auto& x = laeden()[art];
    if (!x) x = ladenAnlegen(Art(art));
    return *x;
}

void beschriften(benchmark::State& state) {
    state.SetLabel(state.range(0) == GrossPg ? "gross-pg" : state.range(0) == Gross ? "gross" : "klein");
}

// The shop on the server needs the loaded copy; without it the benchmark is skipped.
bool ohneServer(benchmark::State& state) {
    if (state.range(0) != GrossPg || PgKopie::verfuegbar()) return false;
    state.SkipWithError("ORVENPOS_BENCH_PG nicht gesetzt");
    return true;
}

// Opening the closing tab: the last 30 days' closings, their totals, the
// receipts and exhibitor chart of the newest, the open receipts; shown on screen.
void TagesabrechnungReiterOeffnen(benchmark::State& state) {
    if (ohneServer(state)) return;
    Laden& l = laden(state.range(0));
    closing::AbrechnungsReiter reiter(*l.kasse);
    reiter.resize(1280, 720);
    reiter.show();
    QApplication::processEvents();
    for (auto _ : state) {
        reiter.betreten();
        QApplication::processEvents();
    }
    state.counters["Tagesabrechnungen"] = double(reiter.findChild<QAbstractItemView*>("gr_tagesabrechnungen")->model()->rowCount());
    state.counters["BONs"] = double(reiter.findChild<QAbstractItemView*>("gr_tagesabrechnung_details")->model()->rowCount());
    beschriften(state);
}

// The article journal for a month, on screen.
void ArtikeljournalEinMonat(benchmark::State& state) {
    if (ohneServer(state)) return;
    Laden& l = laden(state.range(0));
    closing::JournalReiter reiter(*l.kasse);
    reiter.resize(1280, 720);
    reiter.show();
    reiter.findChild<QDateEdit*>("ed_vondatumj")->setDate(kMonatVon);
    reiter.findChild<QDateEdit*>("ed_bisdatumj")->setDate(kMonatBis);
    QApplication::processEvents();
    for (auto _ : state) {
        reiter.btn_journalneuClick();
        QApplication::processEvents();
    }
    state.counters["Positionen"] = double(reiter.modell().rowCount());
    beschriften(state);
}

// The same month's journal without the screen: the query, amounts and order.
void ArtikeljournalLesen(benchmark::State& state) {
    if (ohneServer(state)) return;
    Laden& l = laden(state.range(0));
    const closing::Journalfilter f{1, 1, QDateTime(kMonatVon, QTime(0, 0)), QDateTime(kMonatBis, QTime(23, 59, 59)), -1};
    int n = 0;
    for (auto _ : state) n = int(closing::JournalLesen(l.kasse->datenbank(), f).zeilen.size());
    state.counters["Positionen"] = n;
    beschriften(state);
}

// "Abrechnungen" over a whole year: data, layout pass and the PDF.
void ZeitraumberichtEinJahr(benchmark::State& state) {
    if (ohneServer(state)) return;
    Laden& l = laden(state.range(0));
    shell::Kasse& k = *l.kasse;
    closing::Abrechnungsberichte b(k.datenbank(), k.einstellungen(), k.zustand(), k.bondruck().vorlagen(),
                                   k.drucksystem());
    qsizetype bytes = 0;
    int zeilen = 0;
    for (auto _ : state) {
        const std::optional<report::Bindung> daten = b.zeitraum(1, 1, 1, kJahrVon, kJahrBis);
        if (!daten) {
            state.SkipWithError("keine Tagesabrechnungen im Jahr");
            return;
        }
        zeilen = daten->daten.zeilen();
        bytes = report::pdf(b.setzen(closing::Vorlage::TagesabrechnungW, *daten)).size();
    }
    state.counters["Zeilen"] = zeilen;
    state.counters["PDF-Bytes"] = double(bytes);
    beschriften(state);
}

// A busy day's open sales of register 1: 2,000 receipts of five positions.
void offenerTag(data::Verbindung& v, int& bon, qint64& id, const QDate& tag, std::mt19937& zufall) {
    std::uniform_int_distribution<int> artikel(1, 1000), menge(1, 3), art(0, 9);
    data::Transaktion t(v, QStringLiteral("Tag"));
    for (int b = 0; b < 2000; ++b) {
        ++bon;
        const QDateTime erfassung(tag, QTime(8, 0).addSecs(b * 18));
        const int zahlungsart = art(zufall) < 7 ? 0 : 1;
        double preise[5], gesamt = 0;
        int nr[5], mengen[5];
        for (int p = 0; p < 5; ++p) {
            nr[p] = artikel(zufall), mengen[p] = menge(zufall), preise[p] = 1 + nr[p] % 40;
            gesamt += mengen[p] * preise[p];
        }
        for (int p = 0; p < 5; ++p)
            v.ausfuehren(QStringLiteral(
                             "insert into Barverkaeufe (ID_Barverkaufspositionen, Firma, Periode_bv, Barverkauf_nr, "
                             "Position_X, Filiale, Kassa, Erfassung, Kunde, Artikel, Menge, Preis, Rabatt, Einkaufspreis, "
                             "Status, Tagesabrechnung, BarBetrag, Zahlungsart, Barbetrag2, KundeBruttoNetto, MWSTABetrag, "
                             "NettoABetrag, MwStProzent, ArtikelMwSt) values (?, 1, 20120101, ?, ?, 0, 1, ?, 0, ?, ?, ?, "
                             "0, 0, 0, ?, ?, ?, ?, 0, ?, ?, 19, 19)"),
                         {++id, bon, p + 1, erfassung, QStringLiteral("A%1").arg(nr[p], 7, 10, QLatin1Char('0')),
                          mengen[p], preise[p], data::Nullzeit(), gesamt, zahlungsart, zahlungsart == 0 ? gesamt : 0.0,
                          gesamt - gesamt / 1.19, gesamt / 1.19});
    }
    t.commit();
}

// "KASSE ABRECHNEN" of the busy day: one transaction over its 10,000 rows.
void TagesabrechnungGrosserTag(benchmark::State& state) {
    if (ohneServer(state)) return;
    Laden& l = laden(state.range(0));
    data::Verbindung& v = l.kasse->datenbank().haupt();
    int bon = v.wert(QStringLiteral("select max(Barverkauf_nr) from Barverkaeufe")).toInt();
    qint64 id = v.wert(QStringLiteral("select max(ID_Barverkaufspositionen) from Barverkaeufe")).toLongLong();
    std::mt19937 zufall(4711);
    QDate tag = kHeute;
    int belege = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tag = tag.addDays(1);
        offenerTag(v, bon, id, tag, zufall);
        state.ResumeTiming();
        const closing::Tagesabrechnung::Lauf lauf = l.kasse->kasseAbrechnen(QDateTime(tag, QTime(20, 0)));
        if (!lauf.fehler.isEmpty()) {
            state.SkipWithError(qPrintable(lauf.fehler));
            return;
        }
        belege = lauf.ergebnis.belege;
    }
    state.counters["Belege"] = belege;
    beschriften(state);
}

} // namespace

// Each shop's benchmarks together (it is made once), the reading ones first: the
// closing benchmark adds days to the shop.
#define ABRECHNUNG_BENCHMARKS(art)                                                                                    \
    BENCHMARK(TagesabrechnungReiterOeffnen)->Arg(art)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(); \
    BENCHMARK(ArtikeljournalEinMonat)->Arg(art)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();   \
    BENCHMARK(ArtikeljournalLesen)->Arg(art)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();      \
    BENCHMARK(ZeitraumberichtEinJahr)->Arg(art)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();   \
    BENCHMARK(TagesabrechnungGrosserTag)->Arg(art)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly()
ABRECHNUNG_BENCHMARKS(Klein);
ABRECHNUNG_BENCHMARKS(Gross);
ABRECHNUNG_BENCHMARKS(GrossPg);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    laeden().clear();
    return 0;
}
