/*
 * Exercises the backup that packs the register database into a cabinet archive, and its weekday
 * variant that keeps one archive per weekday folder. Each test gets a fresh temporary data folder
 * holding the database and calls sichern or wochentagsSicherung with a fixed time, so archive
 * names are predictable. The archive is then read with cabextract, gcab and the project's own
 * extractor, and the data folder is checked for leftovers. Failures must leave folders and earlier
 * archives as they were, and one test backs up while a separate writer process keeps committing
 * sales.
 */
#include "Kassendatei.h"
#include "maintenance/Kabinett.h"
#include "maintenance/Sicherung.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace maintenance;
using namespace testhilfe;

namespace {

// Wednesday 1 January 2025 at 09:05; a plain backup at this time is named
// ZumoVarelo010120250905.cab, from day, month, year, hour and minute.
const QDateTime kNeujahr(QDate(2025, 1, 1), QTime(9, 5));
// Tuesday 7 January 2025, whose weekday folder is Dienstag.
const QDate kDienstag(2025, 1, 7);

class SicherungTest : public ::testing::Test {
  protected:
    // Declared before daten and db, which are initialised in declaration order and need this
    // folder's path.
    QTemporaryDir tmp;
    QString daten = tmp.filePath("daten");
    QString db = daten + "/ZumoVarelo.db";

    void SetUp() override {
        QDir().mkpath(daten);
        // A fresh register database is created before every test, so each test starts from the
        // same content.
        kassendateiAnlegen(db, 200);
    }
    // The database inside an archive, extracted by cabextract.
    QString auspacken(const QString& archiv, const QString& wohin) {
        QString ausgabe;
        EXPECT_EQ(starten("cabextract", {"-q", "-d", wohin, archiv}, &ausgabe), 0) << qPrintable(ausgabe);
        // The archive stores the database under the name ZumoVareloS.db, not the live file's name,
        // so the returned path points there.
        return wohin + "/ZumoVareloS.db";
    }
};

TEST_F(SicherungTest, ArchiveIsNamedByMinuteAndHoldsTheDatabaseAlone) {
    // Table contents before the backup, compared later with what the archive unpacks to.
    const QString vorher = inhalt(db);
    const Ergebnis e = sichern(db, daten, "", kNeujahr);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    // From kNeujahr, 01 01 2025 09 05 gives the name; with no chosen folder the archive goes to
    // daten/Sicherungen.
    const QString archiv = daten + "/Sicherungen/ZumoVarelo010120250905.cab";
    EXPECT_EQ(e.datei, archiv);
    EXPECT_EQ(eintraege(daten + "/Sicherungen"), QStringList{"ZumoVarelo010120250905.cab"});
    // Only the archive folder and the live database may remain; a working copy or journal left in
    // the data folder fails here.
    EXPECT_EQ(eintraege(daten), (QStringList{"Sicherungen", "ZumoVarelo.db"}))
        << "temporary files left behind";

    QString liste;
    // -l lists without extracting; the entry line and the closing all-done line show cabextract
    // read the archive cleanly.
    ASSERT_EQ(starten("cabextract", {"-l", archiv}, &liste), 0);
    EXPECT_TRUE(liste.contains(" | ZumoVareloS.db")) << qPrintable(liste);
    EXPECT_TRUE(liste.contains("All done, no errors.")) << qPrintable(liste);
    // Exactly one entry: nothing but the database copy is packed.
    ASSERT_EQ(kabinettInhalt(archiv).size(), 1);

    // Two independent readers agree on every byte, and the bytes are the database.
    const QString ausCabextract = auspacken(archiv, tmp.filePath("cx"));
    QString ausgabe;
    // gcab extracts into the gc folder given by -C and must exit with 0 as well.
    ASSERT_EQ(starten("gcab", {"-x", "-C", tmp.filePath("gc"), archiv}, &ausgabe, tmp.path()), 0);
    kabinettEntpacken(archiv, "ZumoVareloS.db", tmp.filePath("eigen.db"));
    const QByteArray bytes = dateiBytes(ausCabextract);
    EXPECT_TRUE(bytes == dateiBytes(tmp.filePath("gc/ZumoVareloS.db")));
    EXPECT_TRUE(bytes == dateiBytes(tmp.filePath("eigen.db")));
    // Offsets 18 and 19 of an SQLite header hold the write and read format versions; 1 in both
    // marks rollback-journal mode, so the copy opens without a -wal file beside it.
    EXPECT_EQ(bytes.mid(18, 2), QByteArray("\x01\x01", 2)) << "copy must not depend on a WAL file";
    // The unpacked copy must pass the integrity check and hold the same rows as before the backup.
    EXPECT_EQ(integritaet(ausCabextract), "ok");
    EXPECT_EQ(inhalt(ausCabextract), vorher);
}

TEST_F(SicherungTest, SecondBackupInTheSameMinuteFailsAndKeepsTheFirst) {
    ASSERT_TRUE(sichern(db, daten, "", kNeujahr).ok);
    const QString archiv = daten + "/Sicherungen/ZumoVarelo010120250905.cab";
    // Bytes of the first archive, to prove the failed second attempt left it untouched.
    const QByteArray erste = dateiBytes(archiv);
    // Changes the database so a second archive, if written, would differ from the first.
    verkaeufeAnhaengen(db, 5);

    // 40 seconds later is 09:05:40, still minute 0905, so the name collides with the existing
    // archive; the backup must fail and name that file in its message.
    const Ergebnis zweite = sichern(db, daten, "", kNeujahr.addSecs(40));
    EXPECT_FALSE(zweite.ok);
    EXPECT_TRUE(zweite.meldung.contains("ZumoVarelo010120250905.cab")) << qPrintable(zweite.meldung);
    EXPECT_TRUE(dateiBytes(archiv) == erste);
    EXPECT_EQ(eintraege(daten + "/Sicherungen"), QStringList{"ZumoVarelo010120250905.cab"});
    EXPECT_EQ(eintraege(daten), (QStringList{"Sicherungen", "ZumoVarelo.db"}));

    // 60 seconds later is 09:06, giving ZumoVarelo010120250906.cab, so there is no collision.
    EXPECT_TRUE(sichern(db, daten, "", kNeujahr.addSecs(60)).ok) << "the next minute is a new archive";
}

TEST_F(SicherungTest, ChosenFolderIsCreatedAndTrimmed) {
    const QString ziel = tmp.filePath("usb/kasse/sicher");
    // Spaces around the chosen folder are trimmed and the missing usb/kasse/sicher chain is
    // created; with a chosen folder the default Sicherungen folder must not appear.
    const Ergebnis e = sichern(db, daten, "  " + ziel + "  ", kNeujahr);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_EQ(eintraege(ziel), QStringList{"ZumoVarelo010120250905.cab"});
    EXPECT_FALSE(QFile::exists(daten + "/Sicherungen"));
}

TEST_F(SicherungTest, LeftOverCopyOfAnInterruptedBackupIsReplaced) {
    // Files named like the working copy and its journal, as an interrupted run would leave them;
    // the backup must overwrite them and leave neither behind.
    schreiben(daten + "/ZumoVareloS.db", "Rest einer abgebrochenen Sicherung");
    schreiben(daten + "/ZumoVareloS.db-journal", "alter Journalrest");
    const Ergebnis e = sichern(db, daten, "", kNeujahr);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    // The archive holds the current database, not the leftover text.
    EXPECT_EQ(inhalt(auspacken(e.datei, tmp.filePath("x"))), inhalt(db));
    EXPECT_EQ(eintraege(daten), (QStringList{"Sicherungen", "ZumoVarelo.db"}));
}

TEST_F(SicherungTest, FailuresLeaveNothingBehind) {
    // One failure scenario: a label for the trace, a step that breaks the fresh data folder, and
    // the target folder, empty for the default.
    struct Fall {
        const char* name;
        std::function<void(const QString& daten, const QString& db)> vorbereiten;
        QString ziel;
    };
    const QString tmpPfad = tmp.path();
    // The target path is an ordinary file, the database is gone, the database is 8192 bytes of
    // filler, or a non-empty folder sits where the working copy must be written.
    const std::vector<Fall> faelle = {
        {"target is a file", [&](const QString&, const QString&) { schreiben(tmpPfad + "/datei", "x"); },
         tmpPfad + "/datei"},
        {"database missing", [](const QString&, const QString& d) { QFile::remove(d); }, {}},
        {"database is no SQLite file",
         [](const QString&, const QString& d) { schreiben(d, QByteArray(8192, 'x')); },
         {}},
        {"copy blocked by a folder",
         [](const QString& da, const QString&) { QDir().mkpath(da + "/ZumoVareloS.db/belegt"); },
         {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case gets its own data folder and small database, so one case's damage cannot reach
        // the next.
        QTemporaryDir eigen;
        const QString d = eigen.filePath("daten"), datei = d + "/ZumoVarelo.db";
        QDir().mkpath(d);
        kassendateiAnlegen(datei, 3);
        f.vorbereiten(d, datei);
        // Listing taken after the damage, so the check is that the backup itself added or removed
        // nothing.
        const QStringList vorher = eintraege(d);
        const Ergebnis e = sichern(datei, d, f.ziel, kNeujahr);
        EXPECT_FALSE(e.ok);
        EXPECT_FALSE(e.meldung.isEmpty());
        EXPECT_TRUE(e.datei.isEmpty());
        QStringList nachher = eintraege(d);
        // The default Sicherungen folder is allowed to exist after a failure, but it must hold no
        // archive.
        nachher.removeAll("Sicherungen");
        EXPECT_EQ(nachher, vorher);
        EXPECT_TRUE(eintraege(d + "/Sicherungen").isEmpty());
    }
}

// wochentagsordner puts the German weekday name under Sicherungen, e.g. 7 January 2025 gives
// /d/Sicherungen/Dienstag.
TEST_F(SicherungTest, WeekdayFolderNames) {
    const QStringList namen = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                               "Freitag", "Samstag",  "Sonntag"};
    for (int i = 0; i < 7; ++i) // 6 January 2025 is a Monday
        EXPECT_EQ(wochentagsordner("/d", QDate(2025, 1, 6).addDays(i)), "/d/Sicherungen/" + namen[i]);
}

TEST_F(SicherungTest, ClosingTwiceOnATuesdayLeavesOneArchive) {
    struct Fall {
        QTime erste, zweite;
    };
    // In the first case both runs fall in minute 1800, so the second archive has the first one's
    // name and must still replace it; in the second, 0815 and 1945 give two names and the earlier
    // archive must go.
    for (const Fall& f : {Fall{QTime(18, 0), QTime(18, 0, 30)}, Fall{QTime(8, 15), QTime(19, 45)}}) {
        SCOPED_TRACE(f.zweite.toString().toStdString());
        const QString ordner = daten + "/Sicherungen/Dienstag";
        // Each case starts with a Dienstag folder holding only a week-old archive, which the first
        // run must remove.
        QDir(ordner).removeRecursively();
        QDir().mkpath(ordner);
        schreiben(ordner + "/ZumoVarelo311220241700.cab", "die Sicherung von vor einer Woche");
        ASSERT_TRUE(wochentagsSicherung(db, daten, QDateTime(kDienstag, f.erste)).ok);
        verkaeufeAnhaengen(db, 3);
        const QString stand = inhalt(db);
        const QDateTime zweite(kDienstag, f.zweite);
        const Ergebnis e = wochentagsSicherung(db, daten, zweite);
        ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
        // Only the second run's archive, named after its own minute, remains.
        EXPECT_EQ(eintraege(ordner), QStringList{archivName(zweite)});
        EXPECT_EQ(e.datei, ordner + "/" + archivName(zweite));
        EXPECT_EQ(inhalt(auspacken(e.datei, tmp.filePath("t" + f.zweite.toString("hhmmss")))), stand)
            << "the archive must hold the later state";
    }
    // No other weekday folder was created and no working copy is left in the data folder.
    EXPECT_EQ(eintraege(daten + "/Sicherungen"), QStringList{"Dienstag"});
    EXPECT_EQ(eintraege(daten), (QStringList{"Sicherungen", "ZumoVarelo.db"}));
}

TEST_F(SicherungTest, FailingWeekdayBackupKeepsTheOlderArchive) {
    const QString ordner = daten + "/Sicherungen/Dienstag";
    // A week earlier, Tuesday 31 December 2024 at 18:00, gives ZumoVarelo311220241800.cab in the
    // same Dienstag folder.
    ASSERT_TRUE(wochentagsSicherung(db, daten, QDateTime(kDienstag.addDays(-7), QTime(18, 0))).ok);
    const QString alt = ordner + "/ZumoVarelo311220241800.cab";
    const QByteArray altBytes = dateiBytes(alt);
    // More than 100 bytes shows a real archive was written, not an empty file.
    ASSERT_GT(altBytes.size(), 100);

    // The database went bad since: the backup must not throw the good archive away.
    schreiben(db, QByteArray(16384, '\x5a'));
    // The new archive cannot be made from the overwritten database, so the old one in the folder
    // must stay byte for byte.
    const Ergebnis e = wochentagsSicherung(db, daten, QDateTime(kDienstag, QTime(18, 0)));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(eintraege(ordner), QStringList{"ZumoVarelo311220241800.cab"});
    EXPECT_TRUE(dateiBytes(alt) == altBytes);
    EXPECT_EQ(eintraege(daten), (QStringList{"Sicherungen", "ZumoVarelo.db"}));
}

TEST_F(SicherungTest, BackupWhileAnotherProcessCompletesSales) {
    // Enough data that packing takes a while.
    verkaeufeAnhaengen(db, 1);
    // The recursive query adds 60000 rows of random hex text to Protokoll; the copy is later
    // expected to hold 60001 rows.
    ausfuehren(
        db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
        "INSERT INTO Protokoll SELECT '2025-01-07T09:00:00', 'Eintrag ' || i || ' ' || hex(randomblob(40)), "
        "'Kasse' FROM n");
    const QString stop = tmp.filePath("stop");
    QProcess schreiber;
    // schreiblast completes sales in the same database, reports progress as one number per line
    // and is told to end by writing the stop file.
    schreiber.start(testprogramm("schreiblast"), {db, stop});
    ASSERT_TRUE(schreiber.waitForStarted());
    int letzte = 0;
    // Drains every complete line and keeps the last number; with nothing new it returns the
    // previous value.
    auto zuletzt = [&] {
        while (schreiber.canReadLine())
            letzte = schreiber.readLine().trimmed().toInt();
        return letzte;
    };
    QElapsedTimer uhr;
    uhr.start();
    // Polls every 100 ms until the writer reports at least 300, giving up after 20 seconds.
    while (zuletzt() < 300 && uhr.elapsed() < 20000)
        schreiber.waitForReadyRead(100);
    ASSERT_GE(zuletzt(), 300) << "writer does not get going";

    // Every sale committed up to here must be in the backup.
    const int vorDerSicherung = wert(db, "SELECT max(Barverkauf_nr) FROM Barverkaeufe").toInt();
    const Ergebnis e = sichern(db, daten, "", kNeujahr);
    // Read right after the backup; a higher number shows sales were committed while it ran.
    const int waehrendDerSicherung = wert(db, "SELECT max(Barverkauf_nr) FROM Barverkaeufe").toInt();
    schreiben(stop, "");
    ASSERT_TRUE(schreiber.waitForFinished(30000));
    EXPECT_EQ(schreiber.exitCode(), 0) << schreiber.readAllStandardError().toStdString();
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_GT(waehrendDerSicherung, vorDerSicherung) << "the backup held the writer up";

    const QString kopie = auspacken(e.datei, tmp.filePath("zurueck"));
    EXPECT_EQ(integritaet(kopie), "ok");
    // Maps sale number to row count; each sale here has 3 rows, so any other count marks a sale
    // copied halfway.
    const QMap<int, int> zeilen = zeilenJeVerkauf(kopie);
    for (int nr = 1; nr <= vorDerSicherung; ++nr)
        ASSERT_EQ(zeilen.value(nr), 3) << "sale " << nr;
    for (auto it = zeilen.begin(); it != zeilen.end(); ++it)
        EXPECT_EQ(it.value(), 3) << "sale " << it.key() << " only partly in the copy";
    EXPECT_EQ(wert(kopie, "SELECT count(*) FROM Protokoll").toInt(), 60001);
}

} // namespace
