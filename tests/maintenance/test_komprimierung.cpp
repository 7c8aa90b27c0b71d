/*
 * Tests datenbankKomprimieren on a data folder whose name holds a blank. An external program,
 * chosen by jetcomp() and steered through JETCOMP_FEHLER, compacts ZumoVarelo.db into
 * ZumoVareloR.db; the copy then takes its place and the old file stays as ZumoVareloOOO.db. The
 * tests cover the parameter text, leftovers of earlier runs, sales left in a crashed register's
 * WAL, failing exit codes, a blocked rename and a database another process holds open.
 */
#include "Kassendatei.h"
#include "basis/Fehler.h"
#include "maintenance/Komprimierung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace maintenance;
using namespace testhilfe;

namespace {

class KomprimierungTest : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    // The blank in the folder name checks that paths are quoted in the parameter text.
    QString daten = tmp.filePath("daten mit blank");
    QString db = daten + "/ZumoVarelo.db";
    QString ooo = daten + "/ZumoVareloOOO.db";

    void SetUp() override {
        QDir().mkpath(daten);
        // 3000 sales, then all but the first 100 are deleted, so compacting must shrink the file.
        kassendateiAnlegen(db, 3000);
        // Most of it goes again, as after archiving old sales: room to win.
        ausfuehren(db, "DELETE FROM Barverkaeufe WHERE Barverkauf_nr > 100");
    }

    // Returns the error text of one compaction with the password kwpfnab, or an empty string when
    // it succeeds.
    QString fehlerBeim(const QString& programm) {
        try {
            datenbankKomprimieren(daten, "kwpfnab", programm);
        } catch (const basis::Fehler& f) {
            return f.text();
        }
        return QString();
    }
};

TEST_F(KomprimierungTest, ParameterTextOfBothRuns) {
    const QString o = QDir(daten).absolutePath() + "/";
    // Paths are absolute; only the first run passes -v3, and an empty password still gives -w with
    // empty quotes.
    EXPECT_EQ(jetcompParameter(daten, "kwpfnab", true),
              "-v3 -src:\"" + o + "ZumoVarelo.db\" -w\"kwpfnab\" -dest:\"" + o + "ZumoVareloR.db\"");
    EXPECT_EQ(jetcompParameter(daten, "", false),
              "-src:\"" + o + "ZumoVarelo.db\" -w\"\" -dest:\"" + o + "ZumoVareloR.db\"");
}

TEST_F(KomprimierungTest, SecondRunWithoutV3CompletesTheSwap) {
    // Hands the value v3 to the program; the compaction must still succeed and finish the swap.
    Umgebung schalter("JETCOMP_FEHLER", "v3");
    const QString vorher = inhalt(db);
    const qint64 alteGroesse = QFileInfo(db).size();
    // Leftovers of an earlier run, in the copy and in the old-database slot, which the successful
    // run replaces.
    schreiben(daten + "/ZumoVareloR.db", "Rest eines abgebrochenen Laufs");
    schreiben(ooo, "die vorletzte Datenbank");

    ASSERT_EQ(fehlerBeim(jetcomp()), QString());
    EXPECT_EQ(inhalt(db), vorher);
    EXPECT_EQ(integritaet(db), "ok");
    // With 2900 of 3000 sales deleted the compacted file must be under half the old size.
    EXPECT_LT(QFileInfo(db).size(), alteGroesse / 2) << "nothing was compacted";
    EXPECT_EQ(inhalt(ooo), vorher) << "the previous database must survive as ZumoVareloOOO.db";
    EXPECT_EQ(QFileInfo(ooo).size(), alteGroesse);
    EXPECT_EQ(eintraege(daten), (QStringList{"ZumoVarelo.db", "ZumoVareloOOO.db"}));
}

TEST_F(KomprimierungTest, SalesLeftInTheWalOfACrashedRegisterSurvive) {
    QString ausgabe;
    ASSERT_EQ(starten(testprogramm("schreiblast"), {db, "-", "absturz", "40"}, &ausgabe), 0)
        << qPrintable(ausgabe);
    const QString vorher = inhaltUnberuehrt(db);
    ASSERT_TRUE(QFile::exists(db + "-wal"));

    ASSERT_EQ(fehlerBeim(jetcomp()), QString());
    EXPECT_EQ(inhalt(db), vorher);
    // 100 sales kept in SetUp plus 40 written by the crashed writer give 140.
    EXPECT_EQ(zeilenJeVerkauf(db).size(), 140);
    EXPECT_EQ(inhalt(ooo), vorher);
    EXPECT_EQ(eintraege(daten), (QStringList{"ZumoVarelo.db", "ZumoVareloOOO.db"}))
        << "journal files left behind";
}

TEST_F(KomprimierungTest, FailingRunsRaiseTheExitCodeAndChangeNothing) {
    struct Fall {
        const char* schalter;
        QString programm;
        QString meldung;
    };
    // Exit code 4 for immer, 7 for immer:7, and -1 when the program cannot be started.
    const QList<Fall> faelle = {
        {"immer", jetcomp(), "Fehler bei Datenbankreparatur:Fehlercode 4"},
        {"immer:7", jetcomp(), "Fehler bei Datenbankreparatur:Fehlercode 7"},
        {"", tmp.filePath("gibtsnicht/JETCOMP"), "Fehler bei Datenbankreparatur:Fehlercode -1"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.schalter);
        Umgebung schalter("JETCOMP_FEHLER", f.schalter);
        const QString vorher = inhalt(db);
        EXPECT_EQ(fehlerBeim(f.programm), f.meldung);
        EXPECT_EQ(inhalt(db), vorher);
        // After a failure only the original database is left in the folder.
        EXPECT_EQ(eintraege(daten), QStringList{"ZumoVarelo.db"});
    }
}

TEST_F(KomprimierungTest, BlockedRenameKeepsTheDatabaseInPlace) {
    // A folder with content at the ZumoVareloOOO.db path, so moving the old database there fails.
    QDir().mkpath(ooo + "/belegt");
    const QString vorher = inhalt(db);
    EXPECT_EQ(fehlerBeim(jetcomp()), "Datenbank ZumoVarelo.db konnte nicht umbenannt werden!");
    EXPECT_EQ(inhalt(db), vorher);
    EXPECT_EQ(inhalt(daten + "/ZumoVareloR.db"), vorher) << "the compacted copy stays for inspection";
}

TEST_F(KomprimierungTest, RefusedWhileAnotherRegisterHasTheDatabaseOpen) {
    const QString stop = tmp.filePath("stop");
    QProcess schreiber;
    schreiber.start(testprogramm("schreiblast"), {db, stop});
    ASSERT_TRUE(schreiber.waitForStarted());
    // Waits up to 200 times 100 ms for the writer's first output line before compacting.
    for (int i = 0; i < 200 && !schreiber.canReadLine(); ++i)
        schreiber.waitForReadyRead(100);
    ASSERT_TRUE(schreiber.canReadLine());

    const QString meldung = fehlerBeim(jetcomp());
    // Creating the stop file lets the writer end.
    schreiben(stop, "");
    ASSERT_TRUE(schreiber.waitForFinished(30000));
    EXPECT_EQ(meldung, "Datenbank ZumoVarelo.db wird noch benutzt und kann nicht komprimiert werden!");
    // The refusal comes before any copy or rename, so neither file appears.
    EXPECT_FALSE(QFile::exists(ooo));
    EXPECT_FALSE(QFile::exists(daten + "/ZumoVareloR.db"));
    EXPECT_EQ(integritaet(db), "ok");
}

} // namespace
