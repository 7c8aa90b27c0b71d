// Prepares the data folder with the demo shop: creates the databases when
// missing and fills in articles and exhibitors when there are none.
//   --de            German mode on our TSE device (a device folder in the data folder)
//   --verkaeufe N   completes N random demo sales through the register's own core
#include "data/Demodaten.h"
#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <cstdio>

using namespace basis;

namespace {

QString iniDatei() {
    return QDir(Datenordner::konfigurationsordner()).filePath(QStringLiteral("orvenpos.ini"));
}

// The German mode on a device folder in the data folder, as a USB stick would be mounted.
void deutschEinrichten(const QString& ordner, data::Tdm_datenbank& dm) {
    const QString geraet = QDir(ordner).filePath(QStringLiteral("TSE"));
    QDir().mkpath(geraet);
    QFile marker(QDir(geraet).filePath(QStringLiteral("TSE_COMM.DAT")));
    if (!marker.exists() && !marker.open(QIODevice::WriteOnly))
        throw Fehler(QStringLiteral("TSE-Ordner kann nicht angelegt werden: ") + geraet);
    QDir().mkpath(Datenordner::konfigurationsordner());
    Einstellungen e(iniDatei());
    e.laden();
    e.setzen(QStringLiteral("sw_rksv2017.StateOn"), false); // the two regimes exclude each other
    e.setzen(QStringLiteral("sw_kassensichv.StateOn"), true);
    e.setzen(QStringLiteral("ed_laufwerk.Text"), geraet);
    e.speichern();
    dm.RKSVSpeichern(false);
    std::printf("Deutscher Modus: TSE in %s\n", qPrintable(geraet));
}

// Random demo sales: one to five positions, cash, card or credit note, completed
// exactly as the cashier's buttons complete them.
int verkaufen(const QString& ordner, int anzahl) {
    shell::Kasse kasse(ordner, iniDatei());
    const shell::Startergebnis offen = kasse.datenbankenOeffnen(std::nullopt);
    if (!offen.weiter()) throw Fehler(offen.meldung + QLatin1Char(' ') + offen.fehler);
    const shell::Startergebnis start = kasse.startAbschliessen();
    for (const QString& h : start.hinweise)
        std::fprintf(stderr, "%s\n", qPrintable(h));
    if (!start.weiter()) throw Fehler(start.meldung);

    QList<kasse::TArtikelDatenX> artikel;
    for (const data::Zeile& z : kasse.datenbank().haupt().lesen(
             QStringLiteral("select Artikel, Name_AR, Einheit, Preis1 from Artikelstamm where "
                            "IstKassaArtikel = 1 order by Artikel"))) {
        kasse::TArtikelDatenX a;
        a.Artikel = z[0].toString(), a.Name = z[1].toString(), a.Einheit = z[2].toString();
        a.Artikelpreis_1 = z[3].toDouble();
        artikel << a;
    }
    if (artikel.isEmpty()) throw Fehler(QStringLiteral("Keine Kassenartikel vorhanden"));
    const kasse::Zahlknopf knoepfe[] = {kasse::Zahlknopf::Bargeld, kasse::Zahlknopf::Bargeld,
                                        kasse::Zahlknopf::Speichern, kasse::Zahlknopf::Kreditkarte,
                                        kasse::Zahlknopf::Gutschrift};
    QRandomGenerator* z = QRandomGenerator::global();
    kasse::Verkauf& v = kasse.verkauf();
    v.NeuerVerkauf();
    for (int i = 0; i < anzahl; ++i) {
        const int positionen = 1 + int(z->bounded(5));
        for (int p = 0; p < positionen; ++p)
            v.ArtikelHinzufuegen(artikel.at(int(z->bounded(artikel.size()))));
        kasse.abschliessen(knoepfe[z->bounded(int(std::size(knoepfe)))]);
    }
    kasse.schliessen();
    return anzahl;
}

} // namespace

int main(int argc, char** argv) {
    // The register's core draws receipts with fonts; no screen is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        const QString ordner = Datenordner::anlegen();
        int verkaeufe = 0;
        const int stelle = args.indexOf(QStringLiteral("--verkaeufe"));
        if (stelle > 0) {
            bool ok = false;
            verkaeufe = args.value(stelle + 1).toInt(&ok);
            if (!ok || verkaeufe < 0) throw Fehler(QStringLiteral("--verkaeufe braucht eine Anzahl"));
        }
        {
            data::Tdm_datenbank dm;
            dm.HauptdatenbankOeffnen(QDir(ordner).filePath(QStringLiteral("ZumoVarelo.db")));
            const int n = data::DemodatenAnlegen(dm);
            // The information text shown on the register, unless the shop has its own.
            QFile info(QDir(ordner).filePath(QStringLiteral("Information.rtf")));
            if (!info.exists() && info.open(QIODevice::WriteOnly))
                info.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu "
                           "Sans;}}{\\colortbl;\\red0\\green90\\blue150;}\n"
                           "\\pard\\qc{\\fs30\\b\\cf1 Willkommen am Markt!}\\par\n"
                           "\\pard\\qc{\\fs20 Sechs Aussteller \\u8211? ein Bon.}\\par\n"
                           "\\pard\\qc{\\fs20\\i Ge\\u246?ffnet Mo\\u8211?Sa 9\\u8211?18 Uhr}}\n");
            std::printf("%s: %d Demo-Artikel angelegt\n", qPrintable(ordner), n);
            if (args.contains(QStringLiteral("--de"))) deutschEinrichten(ordner, dm);
        }
        if (verkaeufe > 0) std::printf("%d Demo-Verkäufe abgeschlossen\n", verkaufen(ordner, verkaeufe));
        return 0;
    } catch (const Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
}
