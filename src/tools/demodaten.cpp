// Prepares the data folder with the demo shop: creates the databases when
// missing and fills in articles and exhibitors when there are none.
//   --at            Austrian mode: RKSV on, rates 20/10/13/0, the start receipt
//                   issued (the signature card must be set up in the data folder)
//   --de            German mode on our TSE device (a device folder "TSE" in the data folder)
//   --verkaeufe N   completes N sales through the register's own completion,
//                   in whatever fiscal mode the settings hold, with an opening
//                   deposit, a withdrawal, and (from 3 sales on) a few
//                   payment-type changes and cancellations
//   --abrechnen     the daily closing of the register after the sales
//   --offen         leaves one sale being entered at the end (its positions and
//                   TSE transaction stay with the local sale for the next run)
//   --tage D        with --verkaeufe: the sales spread over the D days before
//                   today, each day closed by the daily closing (once: a shop
//                   with sales keeps them; made before a fiscal mode is switched on)
#include "data/Demodaten.h"
#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "shell/Startregeln.h"
#include "tools/Demoverkaeufe.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

using namespace basis;

int main(int argc, char** argv) {
    // The register's core needs a GUI application (fonts, images), never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const demo::Auftrag auftrag = demo::AuftragLesen(app.arguments());
    if (!auftrag.gueltig) return 2;
    try {
        const QString ordner = Datenordner::anlegen();
        data::Tdm_datenbank dm;
        // The database the register will open: the same choice of file or server.
        QDir().mkpath(Datenordner::konfigurationsordner());
        const Einstellungen e(QDir(Datenordner::konfigurationsordner()).filePath(QStringLiteral("orvenpos.ini")));
        dm.HauptdatenbankOeffnen(shell::Startregeln::HauptdatenbankDatei(e, ordner));
        const int n = data::DemodatenAnlegen(dm);
        dm.Trennen(); // the register's core opens its own connections
        // The information text shown on the register, unless the shop has its own.
        QFile info(QDir(ordner).filePath(QStringLiteral("Information.rtf")));
        if (!info.exists() && info.open(QIODevice::WriteOnly))
            info.write(
                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu Sans;}}{\\colortbl;\\red0\\green90\\blue150;}\n"
                "\\pard\\qc{\\fs30\\b\\cf1 Willkommen am Markt!}\\par\n"
                "\\pard\\qc{\\fs20 Sechs Aussteller \\u8211? ein Bon.}\\par\n"
                "\\pard\\qc{\\fs20\\i Ge\\u246?ffnet Mo\\u8211?Sa 9\\u8211?18 Uhr}}\n");
        info.close(); // the register reads it next
        std::printf("%s: %d Demo-Artikel angelegt\n", qPrintable(ordner), n);
        {
            // A real-looking shop: the register starts without its set-up form.
            Einstellungen shop(e.datei());
            shop.laden();
            if (demo::FirmendatenEintragen(shop, auftrag.oesterreich)) {
                shop.speichern();
                std::printf("Demo-Firmendaten eingetragen: %s\n",
                            qPrintable(shop.text(QStringLiteral("ed_firma.Text"))));
            }
        }
        demo::KasseBetreiben(ordner, auftrag);
        return 0;
    } catch (const Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
}
