// Whole runs as a shop would do them: the demo tool sells and closes on three
// days (the later ones under faketime), `orvenpos-export` writes the exports,
// and the auditor's side checks what it wrote.
#include "Pruefer.h"
#include "TseGeraet.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Lauf {
    int code = -1;
    QString aus, fehler;
};

struct Datenordner {
    QTemporaryDir dir;
    QString daten() const { return dir.filePath("daten"); }

    Lauf starten(const QString& programm, const QStringList& argumente, int tage = 0) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENPOS_HOME", daten());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("ORVENPOS_MELDUNGEN", "stderr");
        env.remove("ORVENPOS_SIGNATURKARTE");
        env.remove("ORVENPOS_WORMAPI");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        if (tage > 0)
            p.start("faketime", QStringList{"-f", QStringLiteral("+%1d").arg(tage), programm} + argumente);
        else
            p.start(programm, argumente);
        Lauf l;
        if (!p.waitForFinished(180000)) return l;
        l.code = p.exitCode();
        l.aus = QString::fromUtf8(p.readAllStandardOutput());
        l.fehler = QString::fromUtf8(p.readAllStandardError());
        return l;
    }
    Lauf demo(const QStringList& argumente, int tage) {
        return starten(ORVENPOS_BIN_DIR "/orvenpos-demodaten", argumente, tage);
    }
    Lauf exportieren(const QStringList& argumente) { return starten(ORVENPOS_BIN_DIR "/orvenpos-export", argumente); }

    // Three days of sales, each closed; the first switches the mode on and
    // leaves a sale open across the end of the program.
    void dreiTage(const QString& modus) {
        for (int tag = 0; tag < 3; ++tag) {
            QStringList a{"--verkaeufe", "15", "--abrechnen"};
            if (tag == 0) a << modus << "--offen";
            const Lauf l = demo(a, tag);
            ASSERT_EQ(l.code, 0) << "Tag " << tag << ": " << qPrintable(l.aus + l.fehler);
        }
    }
};

QString datum(int tage) {
    return QDate::currentDate().addDays(tage).toString(Qt::ISODate);
}

} // namespace

TEST(ExportEndeZuEnde, DeutschlandDreiTageDsfinvk) {
    Datenordner o;
    ASSERT_TRUE(o.dir.isValid());
    o.dreiTage("--de");
    const QString ziel = o.dir.filePath("fa");
    QDir().mkpath(ziel);
    const Lauf l = o.exportieren({"dsfinvk", "--von", datum(0), "--bis", datum(2), "--ordner", ziel});
    ASSERT_EQ(l.code, 0) << qPrintable(l.aus + l.fehler);
    EXPECT_TRUE(l.aus.contains("Die Exportdateien für den DSFinV-K Export finden Sie im Ordner: " + ziel));
    EXPECT_TRUE(l.aus.contains("Prüfung bestanden")) << qPrintable(l.aus);
    // The demo shop has its company data: nothing to warn of, the shop named in the closings.
    EXPECT_FALSE(l.fehler.contains("Firmendaten fehlen")) << qPrintable(l.fehler);

    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ziel);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.abschluesse, 3);
    EXPECT_GE(b.belege, 45); // the sales and their cancellations
    EXPECT_EQ(b.signaturen, b.belege);
    // Three days, and both payment kinds.
    const CsvDatei ab = CsvLesen(QDir(ziel).filePath("cashpointclosing.csv"));
    QSet<QString> tage;
    for (const QStringList& z : ab.zeilen) {
        tage << ab.wert(z, "Z_BUCHUNGSTAG");
        EXPECT_EQ(ab.wert(z, "NAME"), "Kunsthandwerk am Markt");
        EXPECT_EQ(ab.wert(z, "USTID"), "DE123456789");
    }
    EXPECT_EQ(tage, (QSet<QString>{datum(0), datum(1), datum(2)}));
    const CsvDatei zahl = CsvLesen(QDir(ziel).filePath("payment.csv"));
    QSet<QString> arten;
    for (const QStringList& z : zahl.zeilen)
        arten << zahl.wert(z, "ZAHLART_TYP");
    EXPECT_TRUE(arten.contains("Bar") && arten.size() >= 2) << qPrintable(QStringList(arten.values()).join(','));

    // Only the first day: one closing.
    const Lauf erster = o.exportieren({"dsfinvk", "--von", datum(0), "--bis", datum(0), "--ordner", ziel});
    ASSERT_EQ(erster.code, 0) << qPrintable(erster.aus + erster.fehler);
    EXPECT_EQ(DsfinvkOrdnerPruefen(ziel).abschluesse, 1);

    // The first day moved to the archive (the speed-up), a backup restored that
    // holds everything, one that is older refused: the whole range still
    // exports, and every transaction the device finished is in it.
    const QString db = QDir(o.daten()).filePath("ZumoVarelo.db");
    const QString wartung = ORVENPOS_BIN_DIR "/orvenpos-wartung";
    const QString alt = o.dir.filePath("alt");
    QDir().mkpath(alt);
    ASSERT_EQ(o.starten(wartung, {"sichern", db, alt}, 0).code, 0);
    const Lauf vierter = o.demo({"--verkaeufe", "3", "--abrechnen"}, 3);
    ASSERT_EQ(vierter.code, 0) << qPrintable(vierter.aus + vierter.fehler);
    ASSERT_EQ(o.starten(wartung, {"verschieben", db, datum(1)}, 0).code, 0);
    const QString neu = o.dir.filePath("neu");
    QDir().mkpath(neu);
    ASSERT_EQ(o.starten(wartung, {"sichern", db, neu}, 0).code, 0);
    const QString neueSicherung = QDir(neu).entryInfoList({"*.cab"}, QDir::Files).value(0).absoluteFilePath();
    const QString alteSicherung = QDir(alt).entryInfoList({"*.cab"}, QDir::Files).value(0).absoluteFilePath();
    const Lauf abgelehnt = o.starten(wartung, {"wiederherstellen", alteSicherung, db}, 0);
    EXPECT_EQ(abgelehnt.code, 1);
    EXPECT_TRUE(abgelehnt.fehler.contains("signierte Belege")) << qPrintable(abgelehnt.fehler);
    const Lauf zurueck = o.starten(wartung, {"wiederherstellen", neueSicherung, db}, 0);
    EXPECT_EQ(zurueck.code, 0) << qPrintable(zurueck.aus + zurueck.fehler);

    const Lauf alles = o.exportieren({"dsfinvk", "--von", datum(0), "--bis", datum(3), "--ordner", ziel});
    ASSERT_EQ(alles.code, 0) << qPrintable(alles.aus + alles.fehler);
    const DsfinvkBefund gesamt = DsfinvkOrdnerPruefen(ziel);
    EXPECT_TRUE(gesamt.probleme.isEmpty()) << qPrintable(gesamt.probleme.join('\n'));
    EXPECT_EQ(gesamt.abschluesse, 4);
    // The sale left open at the end of the first day was abandoned by the next day's first sale.
    const CsvDatei bons = CsvLesen(QDir(ziel).filePath("transactions.csv"));
    int abbrueche = 0;
    for (const QStringList& z : bons.zeilen)
        abbrueche += bons.wert(z, "BON_TYP") == "AVBelegabbruch";
    EXPECT_EQ(abbrueche, 1);
    QSet<QString> exportiert;
    const CsvDatei tse = CsvLesen(QDir(ziel).filePath("transactions_tse.csv"));
    for (const QStringList& z : tse.zeilen)
        exportiert << tse.wert(z, "TSE_TANR");

    const QString tar = o.dir.filePath("tse");
    QDir().mkpath(tar);
    const Lauf geraet = o.exportieren({"tse", "--ordner", tar});
    ASSERT_EQ(geraet.code, 0) << qPrintable(geraet.aus + geraet.fehler);
    const QString archiv = geraet.aus.trimmed();
    ASSERT_TRUE(QFile::exists(archiv)) << qPrintable(archiv);
    const QString ausgepackt = auspacken(archiv);
    // Checked as an auditor does, with the key and serial the DSFinV-K export names.
    const CsvDatei stamm = CsvLesen(QDir(ziel).filePath("tse.csv"));
    ASSERT_FALSE(stamm.zeilen.isEmpty());
    const tsecheck::ExportReport r =
        tsecheck::checkExport(ausgepackt.toStdString(), ausBase64(stamm.wert(stamm.zeilen.first(), "TSE_PUBLIC_KEY")),
                              ausHex(stamm.wert(stamm.zeilen.first(), "TSE_SERIAL")));
    for (const std::string& p : r.problems)
        ADD_FAILURE() << p;
    QSet<QString> beendet;
    for (const tsecheck::ExportedLog& l : r.logs)
        if (l.message.type == tsecheck::kTransactionLog && l.message.text(0) == "FinishTransaction")
            beendet << QString::number(*l.message.taggedInteger(5));
    EXPECT_GE(beendet.size(), 48);
    const QSet<QString> fehlend = beendet - exportiert;
    EXPECT_TRUE(fehlend.isEmpty()) << qPrintable(QStringList(fehlend.values()).join(','));
}

TEST(ExportEndeZuEnde, OesterreichDreiTageDepUndKryptomaterial) {
    Datenordner o;
    ASSERT_TRUE(o.dir.isValid());
    QDir().mkpath(o.daten());
    ASSERT_EQ(o.starten(ORVENPOS_BIN_DIR "/ATrustRegistrierkasseExe", {"--card_init"}).code, 0);
    o.dreiTage("--at");
    const QString dep = o.dir.filePath("dep.json");
    const Lauf l = o.exportieren({"dep", "--von", datum(0), "--bis", datum(2), "--datei", dep});
    ASSERT_EQ(l.code, 0) << qPrintable(l.aus + l.fehler);
    EXPECT_TRUE(l.aus.contains("Prüfung bestanden")) << qPrintable(l.aus);
    const QString krypto = o.dir.filePath("dep-Kryptomaterial.json");
    ASSERT_TRUE(QFile::exists(krypto));

    const DepBefund b = DepPruefen(dep, krypto);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.gruppen, 1);
    EXPECT_GE(b.belege, 1 + 45);

    // The container alone, for a verifier that has the DEP already.
    const QString nurKrypto = o.dir.filePath("krypto.json");
    ASSERT_EQ(o.exportieren({"krypto", "--datei", nurKrypto}).code, 0);
    EXPECT_TRUE(DepPruefen(dep, nurKrypto).probleme.isEmpty());
}

// Past days cannot be made in a fiscal mode (signed receipts keep the time
// they were signed at): the demo tool says so and fails.
TEST(ExportEndeZuEnde, DemotoolOhneVerkaufScheitert) {
    Datenordner o;
    ASSERT_TRUE(o.dir.isValid());
    ASSERT_EQ(o.demo({"--de"}, 0).code, 0);
    const Lauf l = o.demo({"--verkaeufe", "5", "--tage", "2"}, 0);
    EXPECT_EQ(l.code, 1);
    EXPECT_TRUE(l.fehler.contains("keine Demo-Verkäufe gemacht")) << qPrintable(l.aus + l.fehler);
}

TEST(ExportEndeZuEnde, FalscheAufrufeUndFehler) {
    Datenordner o;
    ASSERT_TRUE(o.dir.isValid());
    ASSERT_EQ(o.demo({}, 0).code, 0); // the demo shop, no fiscal mode, no sales
    const struct {
        QStringList argumente;
        int code;
        const char* meldung;
    } faelle[] = {
        {{}, 2, "Aufruf:"},
        {{"dsfinvk", "--von", "2026-13-01", "--bis", "2026-12-31"}, 2, "--von und --bis"},
        {{"dep", "--von", "2026-12-31", "--bis", "2026-12-01"}, 2, "--bis liegt vor --von"},
        {{"krypto"}, 2, "krypto erwartet --datei"},
        {{"dsfinvk", "--von", "2026-12-01", "--bis", "2026-12-31"}, 1, "TSE muß zuerst aktiviert werden!"},
        {{"dep", "--von", "2026-12-01", "--bis", "2026-12-31"}, 1, "keine Daten für Export!"},
    };
    for (const auto& f : faelle) {
        const Lauf l = o.exportieren(f.argumente);
        EXPECT_EQ(l.code, f.code) << qPrintable(f.argumente.join(' '));
        EXPECT_TRUE(l.fehler.contains(QString::fromUtf8(f.meldung))) << qPrintable(l.fehler);
    }
}
