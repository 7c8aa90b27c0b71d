// Prepares the data folder with the demo shop: creates the databases when
// missing and fills in articles and exhibitors when there are none.
// With "--verkaeufe N --tage D" the shop also gets N sales over the past D
// days, each day closed by the register's daily closing (once: a shop with
// sales keeps them).
#include "demoverkaeufe.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "basis/Datenordner.h"
#include "basis/Fehler.h"

#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <cstdio>

using namespace basis;

int main(int argc, char** argv) {
    // The register's core lays out text: a GUI application, on no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int verkaeufe = 0, tage = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        const int wert = ok ? args.at(i + 1).toInt(&ok) : 0;
        if (ok && wert > 0 && args.at(i) == QLatin1String("--verkaeufe")) verkaeufe = wert, ++i;
        else if (ok && wert > 0 && args.at(i) == QLatin1String("--tage")) tage = wert, ++i;
        else {
            std::fprintf(stderr, "Aufruf: orvenpos-demodaten [--verkaeufe N --tage D]\n");
            return 2;
        }
    }
    if (verkaeufe > 0 && tage <= 0) tage = 1;
    try {
        const QString ordner = Datenordner::anlegen();
        data::Tdm_datenbank dm;
        dm.HauptdatenbankOeffnen(QDir(ordner).filePath(QStringLiteral("ZumoVarelo.db")));
        const int n = data::DemodatenAnlegen(dm);
        // The information text shown on the register, unless the shop has its own.
        QFile info(QDir(ordner).filePath(QStringLiteral("Information.rtf")));
        if (!info.exists() && info.open(QIODevice::WriteOnly))
            info.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu Sans;}}{\\colortbl;\\red0\\green90\\blue150;}\n"
                       "\\pard\\qc{\\fs30\\b\\cf1 Willkommen am Markt!}\\par\n"
                       "\\pard\\qc{\\fs20 Sechs Aussteller \\u8211? ein Bon.}\\par\n"
                       "\\pard\\qc{\\fs20\\i Ge\\u246?ffnet Mo\\u8211?Sa 9\\u8211?18 Uhr}}\n");
        std::printf("%s: %d Demo-Artikel angelegt\n", qPrintable(ordner), n);
        if (verkaeufe > 0) {
            info.close(); // the register reads it next
            dm.Trennen();
            QDir().mkpath(Datenordner::konfigurationsordner());
            const int v = DemoverkaeufeAnlegen(ordner, QDir(Datenordner::konfigurationsordner()).filePath(
                                                            QStringLiteral("orvenpos.ini")),
                                               verkaeufe, tage);
            std::printf("%d Demo-Verkäufe über %d Tage, jeder Tag abgerechnet\n", v, tage);
        }
        return 0;
    } catch (const Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
}
