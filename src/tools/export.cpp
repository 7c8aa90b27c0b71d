// The tax-audit exports without the screen, on the register's data folder
// ($ORVENPOS_HOME) and settings:
//   orvenpos-export dsfinvk --von YYYY-MM-DD --bis YYYY-MM-DD [--ordner DIR]
//   orvenpos-export dep --von YYYY-MM-DD --bis YYYY-MM-DD [--datei FILE]
//   orvenpos-export krypto --datei FILE
//   orvenpos-export tse [--ordner DIR]   the TSE's own archive (nothing deleted)
//   orvenpos-export umzug --nach postgresql://... [--von DATEI]
// Exit 0 when written and checked; 1 on an error, 2 on a wrong call, 3 when
// the files were written but their check found a fault (the report says which).
#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "export/Dep.h"
#include "export/Dsfinvk.h"
#include "fiscal/tse/Betrieb.h"
#include "fiscal/tse/TTSESwissBit.h"
#include "shell/Startregeln.h"
#include "tools/Umzug.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

int aufruf(const char* text) {
    std::fprintf(stderr,
                 "%s\n"
                 "Aufruf: orvenpos-export dsfinvk --von JJJJ-MM-TT --bis JJJJ-MM-TT [--ordner ORDNER]\n"
                 "        orvenpos-export dep --von JJJJ-MM-TT --bis JJJJ-MM-TT [--datei DATEI]\n"
                 "        orvenpos-export krypto --datei DATEI\n"
                 "        orvenpos-export tse [--ordner ORDNER]\n"
                 "        orvenpos-export umzug --nach postgresql://... [--von DATEI]\n",
                 text);
    return 2;
}

QString option(const QStringList& a, const char* name) {
    const qsizetype i = a.indexOf(QLatin1String(name));
    return i >= 0 ? a.value(i + 1) : QString();
}

// What the device tells about itself, when it is plugged in; the rest comes from the receipts.
exporte::Tsedaten geraetLesen(const basis::Einstellungen& e, exporte::Tsedaten t) {
    try {
        tse::TTSESwissBit g(tse::Betrieb::bibliothekspfad());
        const QString ort = tse::TTSESwissBit::FindTseDrive(QStringLiteral("TSE_COMM.DAT"),
                                                            e.text(QStringLiteral("ed_laufwerk.Text")).trimmed());
        if (ort.isEmpty() || g.Init(ort) != 0) return t;
        if (g.Info().ergebnis != 0) return t;
        // What the device tells now wins over what the register stored at its last start.
        auto nehmen = [](QString& ziel, const QString& wert) {
            if (!wert.trimmed().isEmpty()) ziel = wert;
        };
        nehmen(t.publicKey, g.PublicKey());
        nehmen(t.seriennummer, g.SerialNumber());
        nehmen(t.zertifikat, g.LogMessageCertificate());
    } catch (const basis::Fehler&) {
    }
    return t;
}

// The device's own tar archive, as an auditor asks for it beside the DSFinV-K files.
int tseExportieren(const basis::Einstellungen& e, const QString& ordner) {
    if (!QDir(ordner).exists()) throw basis::Fehler(QStringLiteral("Ordner für Exportablage existiert nicht!"));
    tse::TTSESwissBit g(tse::Betrieb::bibliothekspfad());
    const QString ort = tse::TTSESwissBit::FindTseDrive(QStringLiteral("TSE_COMM.DAT"),
                                                        e.text(QStringLiteral("ed_laufwerk.Text")).trimmed());
    if (ort.isEmpty()) throw basis::Fehler(QStringLiteral("Keine TSE gefunden."));
    if (const int rc = g.Init(ort); rc != 0)
        throw basis::Fehler(QStringLiteral("Fehler tse_init:") + tse::TTSESwissBit::ErrorText(rc));
    const tse::Exportergebnis r = g.ExportTar(ordner);
    if (!r.ok())
        throw basis::Fehler(r.schreibfehler.isEmpty()
                                ? QStringLiteral("TSE-Export fehlgeschlagen! Fehler:") +
                                      tse::TTSESwissBit::ErrorText(r.ergebnis)
                                : QStringLiteral("TSE-Export konnte nicht geschrieben werden: ") + r.schreibfehler);
    std::printf("%s\n", qPrintable(r.datei));
    return 0;
}

int ausgeben(const QString& meldung, const exporte::Pruefergebnis& p, const QString& bericht) {
    std::printf("%s\n", qPrintable(meldung));
    std::printf("Prüfbericht: %s\n", qPrintable(bericht));
    if (p.ok()) {
        std::printf("Prüfung bestanden: %d Belege, %d Abschlüsse, %d Signaturen\n", p.belege, p.abschluesse,
                    p.signaturen);
        return 0;
    }
    std::fprintf(stderr, "Prüfung NICHT bestanden:\n");
    for (const QString& f : p.fehler)
        std::fprintf(stderr, "  %s\n", qPrintable(f));
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    const QString art = a.value(0);
    if (art == QLatin1String("umzug")) return umzug::befehl(a.mid(1));
    const bool tse = art == QLatin1String("tse");
    if (art != QLatin1String("dsfinvk") && art != QLatin1String("dep") && art != QLatin1String("krypto") && !tse)
        return aufruf("Unbekannter Export.");
    QDate von, bis;
    if (tse) {
    } else if (art != QLatin1String("krypto")) {
        von = QDate::fromString(option(a, "--von"), Qt::ISODate);
        bis = QDate::fromString(option(a, "--bis"), Qt::ISODate);
        if (!von.isValid() || !bis.isValid()) return aufruf("--von und --bis erwarten ein Datum JJJJ-MM-TT.");
        if (bis < von) return aufruf("--bis liegt vor --von.");
    } else if (option(a, "--datei").isEmpty()) {
        return aufruf("krypto erwartet --datei.");
    }

    try {
        const QString ordner = basis::Datenordner::pfad();
        if (!QDir(ordner).exists()) throw basis::Fehler(QStringLiteral("Datenordner existiert nicht: ") + ordner);
        basis::Einstellungen e(
            QDir(basis::Datenordner::konfigurationsordner()).filePath(QStringLiteral("orvenpos.ini")));
        e.laden();
        if (tse)
            return tseExportieren(e, option(a, "--ordner").isEmpty()
                                         ? QDir(ordner).filePath(QStringLiteral("Sicherungen"))
                                         : QDir::current().absoluteFilePath(option(a, "--ordner")));
        data::Tdm_datenbank dm(QStringLiteral("orvenpos_export"));
        dm.HauptdatenbankOeffnen(shell::Startregeln::HauptdatenbankDatei(e, ordner));

        if (art == QLatin1String("dsfinvk")) {
            exporte::DsfinvkAuftrag auftrag = exporte::DsfinvkAuftragAus(e);
            auftrag.von = von;
            auftrag.bis = bis;
            if (!option(a, "--ordner").isEmpty())
                auftrag.ordner = option(a, "--ordner");
            else if (auftrag.ordner.isEmpty())
                auftrag.ordner = QDir(ordner).filePath(QStringLiteral("Finanzpruefung"));
            auftrag.tse = exporte::TsedatenErgaenzen(geraetLesen(e, auftrag.tse), dm, auftrag);
            const exporte::Exportergebnis r = exporte::DsfinvkExport(dm, e).ausfuehren(auftrag);
            if (!r.hinweis.isEmpty()) std::fprintf(stderr, "Warnung: %s\n", qPrintable(r.hinweis));
            return ausgeben(r.meldung, r.pruefung, r.berichtdatei);
        }
        exporte::DepAuftrag auftrag = exporte::DepAuftragAus(e, ordner, von, bis);
        if (!option(a, "--datei").isEmpty()) auftrag.datei = QDir::current().absoluteFilePath(option(a, "--datei"));
        if (art == QLatin1String("krypto")) {
            std::printf("%s\n", qPrintable(exporte::DepExport(dm).kryptoSchreiben(auftrag)));
            return 0;
        }
        const exporte::DepErgebnis r = exporte::DepExport(dm).ausfuehren(auftrag);
        std::printf("%s\n%s\n", qPrintable(r.datei), qPrintable(r.kryptodatei));
        return ausgeben(r.meldung, r.pruefung, r.berichtdatei);
    } catch (const basis::Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
}
