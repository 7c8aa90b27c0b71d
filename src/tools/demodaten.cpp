// Prepares the data folder with the demo shop: creates the databases when
// missing and fills in articles and exhibitors when there are none.
//   --at            Austrian mode: RKSV on, rates 20/10/13/0, the start receipt
//                   issued (the signature card must be set up in the data folder)
//   --verkaeufe N   completes N sales through the register's own completion,
//                   in whatever fiscal mode the settings hold
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "basis/Datenordner.h"
#include "basis/Fehler.h"
#include "shell/Kasse.h"
#include "tools/Demoverkaeufe.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

using namespace basis;

namespace {

// The register's core on the data folder, as the program starts it.
int kasseBetreiben(const QString& ordner, bool oesterreich, int verkaeufe) {
    QDir().mkpath(Datenordner::konfigurationsordner());
    shell::Kasse kasse(ordner, QDir(Datenordner::konfigurationsordner()).filePath(QStringLiteral("orvenpos.ini")));
    if (oesterreich) demo::OesterreichEinschalten(kasse);
    shell::Startergebnis s = kasse.datenbankenOeffnen(std::nullopt);
    if (s.weiter()) s = kasse.startAbschliessen();
    if (!s.weiter()) throw Fehler(s.meldung + (s.fehler.isEmpty() ? QString() : QStringLiteral(" ") + s.fehler));
    if (demo::StartbelegFallsNoetig(kasse)) std::printf("Startbeleg erstellt\n");
    demo::VerkaeufeAbschliessen(kasse, verkaeufe);
    if (verkaeufe > 0) std::printf("%d Demo-Verkäufe abgeschlossen\n", verkaeufe);
    kasse.schliessen();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The register's core needs a GUI application (fonts, images), never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList argumente = app.arguments();
    const bool oesterreich = argumente.contains(QStringLiteral("--at"));
    int verkaeufe = 0;
    if (const qsizetype i = argumente.indexOf(QStringLiteral("--verkaeufe")); i >= 0) {
        bool ok = false;
        verkaeufe = argumente.value(i + 1).toInt(&ok);
        if (!ok || verkaeufe < 0) {
            std::fprintf(stderr, "--verkaeufe erwartet eine Anzahl\n");
            return 2;
        }
    }
    try {
        const QString ordner = Datenordner::anlegen();
        {
            data::Tdm_datenbank dm;
            dm.HauptdatenbankOeffnen(QDir(ordner).filePath(QStringLiteral("ZumoVarelo.db")));
            const int n = data::DemodatenAnlegen(dm);
            std::printf("%s: %d Demo-Artikel angelegt\n", qPrintable(ordner), n);
        }
        // The information text shown on the register, unless the shop has its own.
        QFile info(QDir(ordner).filePath(QStringLiteral("Information.rtf")));
        if (!info.exists() && info.open(QIODevice::WriteOnly))
            info.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu Sans;}}{\\colortbl;\\red0\\green90\\blue150;}\n"
                       "\\pard\\qc{\\fs30\\b\\cf1 Willkommen am Markt!}\\par\n"
                       "\\pard\\qc{\\fs20 Sechs Aussteller \\u8211? ein Bon.}\\par\n"
                       "\\pard\\qc{\\fs20\\i Ge\\u246?ffnet Mo\\u8211?Sa 9\\u8211?18 Uhr}}\n");
        if (oesterreich || verkaeufe > 0) return kasseBetreiben(ordner, oesterreich, verkaeufe);
        return 0;
    } catch (const Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
}
