/*
 * Tests restoring a register database from a backup archive. SetUp makes a database with 20 sales,
 * backs it up with sichern and then appends 5 more sales, so the live file always differs from the
 * archive. Each test calls wiederherstellen, sometimes after archivPruefen, and checks three
 * things: the returned Ergebnis (ok, meldung, datei), the database content through inhalt, and the
 * listing of the data folder. The cases are a good restore that sets the old file aside, refusals
 * because of signed receipts or TSE records newer than the backup, a WAL left by a crashed writer,
 * an empty target folder, damaged archives, and a database still open in another process.
 */
#include "Kassendatei.h"
#include "maintenance/Kabinett.h"
#include "maintenance/Sicherung.h"
#include "maintenance/Wiederherstellung.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace maintenance;
using namespace testhilfe;

namespace {

// Fixed restore time passed to every wiederherstellen call; the set-aside file name is built from
// its day, month, year, hour and minute.
const QDateTime kZeit(QDate(2025, 3, 5), QTime(14, 7));
// Schema version of the test databases; an archive made with a higher version is refused.
constexpr int kVersion = 3;

class WiederherstellungTest : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    QString daten = tmp.filePath("daten");
    QString db = daten + "/ZumoVarelo.db";
    // Name the restore is expected to give the old database, with the kZeit timestamp as suffix.
    QString beiseite = daten + "/ZumoVarelo_vor_Wiederherstellung_050320251407.db";
    QString archiv;    // a good backup of the first 20 sales
    QString gesichert; // its content

    void SetUp() override {
        QDir().mkpath(daten);
        // 20 sales at version kVersion; gesichert captures this state before anything else is
        // added.
        kassendateiAnlegen(db, 20, kVersion);
        gesichert = inhalt(db);
        // The backup is stamped a day before kZeit, so the archive is older than the restore time.
        const Ergebnis e = sichern(db, daten, tmp.filePath("sicher"), kZeit.addDays(-1));
        ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
        archiv = e.datei;
        // The 5 extra sales (21 to 25) exist only in the live file, so a successful restore is
        // visible as a content change.
        verkaeufeAnhaengen(db, 5);
    }

    // An archive holding one file under the given name.
    QString packen(const QString& datei, const QString& name = "ZumoVareloS.db") {
        // The archive is written next to the source file, so several calls on files in the same
        // folder stay separate.
        const QString a = datei + ".cab";
        kabinettSchreiben(a, {{name, datei}});
        return a;
    }
};

TEST_F(WiederherstellungTest, GoodArchiveReplacesTheDatabaseAndKeepsTheOldOne) {
    // The archive must pass the standalone check before a restore is attempted, or the rest of the
    // test is meaningless.
    ASSERT_TRUE(archivPruefen(archiv, kVersion).ok);
    const QString vorher = inhalt(db);
    const Ergebnis e = wiederherstellen(archiv, db, kVersion, kZeit);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_EQ(e.datei, beiseite);
    EXPECT_TRUE(e.meldung.contains("ZumoVarelo_vor_Wiederherstellung_050320251407.db"))
        << qPrintable(e.meldung);
    // The database now holds exactly the backed-up 20 sales and passes SQLite's integrity_check.
    EXPECT_EQ(inhalt(db), gesichert);
    EXPECT_EQ(integritaet(db), "ok");
    EXPECT_EQ(inhalt(beiseite), vorher);
    // Only the restored database and the set-aside copy remain; no temporary or extracted files
    // are left in the folder.
    EXPECT_EQ(eintraege(daten),
              (QStringList{"ZumoVarelo.db", "ZumoVarelo_vor_Wiederherstellung_050320251407.db"}));

    // A second restore in the same minute keeps both earlier files.
    verkaeufeAnhaengen(db, 1);
    // The first set-aside file must not be overwritten, so a third file has to appear under some
    // other name.
    ASSERT_TRUE(wiederherstellen(archiv, db, kVersion, kZeit).ok);
    EXPECT_EQ(inhalt(beiseite), vorher);
    EXPECT_EQ(eintraege(daten).size(), 3);
}

// Signed receipts (or TSE records) newer than the backup would leave the fiscal
// record and their numbers would be issued again: refused, nothing changed.
TEST_F(WiederherstellungTest, SignedReceiptsNewerThanTheBackupRefuseTheRestore) {
    // The signature column defaults to 'A' for every row, and only sale 24 gets a capture time,
    // which the refusal message later quotes.
    ausfuehren(db, "ALTER TABLE Barverkaeufe ADD JWSString TEXT DEFAULT 'A';"
                   "ALTER TABLE Barverkaeufe ADD Erfassung TEXT;"
                   "UPDATE Barverkaeufe SET Erfassung = '2025-03-05T10:15:00' WHERE Barverkauf_nr = 24");
    // Unsigned sales after the backup: the register never signed them, the restore goes on.
    ASSERT_TRUE(archivPruefen(archiv, kVersion).ok);
    // Sales 23 and 24 were appended after the backup; giving them a signature value is what makes
    // the restore refuse.
    ausfuehren(db, "UPDATE Barverkaeufe SET JWSString = 'V0;KASSE1;Kassenbeleg-V1;x' WHERE Barverkauf_nr IN (23, 24)");
    const QString vorher = inhalt(db);
    const Ergebnis e = wiederherstellen(archiv, db, kVersion, kZeit);
    EXPECT_FALSE(e.ok);
    // The count is 2 (sales 23 and 24), and the message cites the highest number, 24, with its
    // Erfassung time.
    EXPECT_TRUE(e.meldung.contains("2 signierte Belege (bis BON Nr. 24 vom 05.03.2025 10:15)")) << qPrintable(e.meldung);
    EXPECT_TRUE(e.meldung.contains("Belegnummern erneut vergeben")) << qPrintable(e.meldung);
    EXPECT_EQ(inhalt(db), vorher);
    // The refusal leaves both the database bytes and the folder untouched; no set-aside file is
    // made.
    EXPECT_EQ(eintraege(daten), QStringList{"ZumoVarelo.db"});

    // A TSE record without a receipt counts as well.
    ausfuehren(db, "UPDATE Barverkaeufe SET JWSString = 'A';"
                   "CREATE TABLE TseTransaktionen(ID_TseTransaktion INTEGER);"
                   "INSERT INTO TseTransaktionen VALUES (1)");
    // All signatures are back to the default, so only the single TSE row can cause this refusal.
    const Ergebnis t = wiederherstellen(archiv, db, kVersion, kZeit);
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(t.meldung.contains("1 TSE-Transaktionen ohne Beleg")) << qPrintable(t.meldung);
    ausfuehren(db, "DELETE FROM TseTransaktionen");
    // With the TSE table empty, nothing newer is signed and the restore goes through.
    EXPECT_TRUE(wiederherstellen(archiv, db, kVersion, kZeit).ok);
}

TEST_F(WiederherstellungTest, WalOfACrashedRegisterStaysWithTheOldDatabase) {
    QString ausgabe;
    // The helper writes 30 sales and exits without closing, leaving them in the -wal file; exit
    // code 0 means it ran as planned.
    ASSERT_EQ(starten(testprogramm("schreiblast"), {db, "-", "absturz", "30"}, &ausgabe), 0)
        << qPrintable(ausgabe);
    ASSERT_TRUE(QFile::exists(db + "-wal")) << "the crash should leave the sales in the WAL";
    const QString vorher = inhaltUnberuehrt(db);
    // Reading the old content must not checkpoint or delete the WAL, or the test would no longer
    // cover a foreign WAL.
    ASSERT_TRUE(QFile::exists(db + "-wal"));

    const Ergebnis e = wiederherstellen(archiv, db, kVersion, kZeit);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_EQ(eintraege(daten),
              (QStringList{"ZumoVarelo.db", "ZumoVarelo_vor_Wiederherstellung_050320251407.db"}));
    // If the leftover -wal were applied to the restored file, the content would differ from the
    // backup.
    EXPECT_EQ(inhalt(db), gesichert) << "a foreign WAL was read into the restored database";
    EXPECT_EQ(inhalt(beiseite), vorher);
    // The set-aside database keeps the WAL's sales: 55 matches the fixture's 25 sales plus the 30
    // passed to the writer.
    EXPECT_EQ(zeilenJeVerkauf(beiseite).size(), 55);
}

TEST_F(WiederherstellungTest, IntoAnEmptyFolder) {
    const QString neu = tmp.filePath("leer/ZumoVarelo.db");
    QDir().mkpath(tmp.filePath("leer"));
    const Ergebnis e = wiederherstellen(archiv, neu, kVersion, kZeit);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    // Nothing existed at the target path, so nothing is set aside and datei stays empty.
    EXPECT_TRUE(e.datei.isEmpty());
    EXPECT_EQ(inhalt(neu), gesichert);
    EXPECT_EQ(eintraege(tmp.filePath("leer")), QStringList{"ZumoVarelo.db"});
}

TEST_F(WiederherstellungTest, BadArchivesAreRefusedAndChangeNothing) {
    const QString w = tmp.filePath("werk");
    QDir().mkpath(w);
    // Bytes of the valid archive, the base for the truncated and bit-damaged cases.
    const QByteArray gut = dateiBytes(archiv);
    struct Fall {
        const char* name;
        std::function<QString()> archiv;
        const char* grund;
    };
    // Each case builds its bad archive lazily inside the loop and names the phrase the refusal
    // message must contain.
    const std::vector<Fall> faelle = {
        {"missing", [&] { return w + "/fehlt.cab"; }, "nicht vorhanden"},
        {"not a cabinet",
         [&] {
             schreiben(w + "/text.cab", "Kein Archiv, nur ein paar Worte.\n");
             return w + "/text.cab";
         },
         "kein lesbares Sicherungsarchiv"},
        {"truncated",
         [&] {
             // The first half of a valid archive, so the cabinet header can still be read but the
             // data is cut short.
             schreiben(w + "/halb.cab", gut.left(gut.size() / 2));
             return w + "/halb.cab";
         },
         "beschädigt oder unvollständig"},
        {"damaged bytes",
         [&] {
             QByteArray b = gut;
             // XOR flips bits in 64 bytes starting at one third of the file, damaging the content
             // while keeping the length.
             for (int i = b.size() / 3; i < b.size() / 3 + 64; ++i)
                 b[i] = char(b[i] ^ 0x5a);
             schreiben(w + "/kaputt.cab", b);
             return w + "/kaputt.cab";
         },
         "beschädigt oder unvollständig"},
        {"member is no database",
         [&] {
             schreiben(w + "/notiz.txt", "Notiz");
             return packen(w + "/notiz.txt", "notiz.txt");
         },
         "genau eine Datenbank"},
        {"two members",
         [&] {
             kabinettSchreiben(w + "/zwei.cab", {{"ZumoVareloS.db", db}, {"ZumoVarelo2.db", db}});
             return w + "/zwei.cab";
         },
         "genau eine Datenbank"},
        {"database fails integrity_check",
         [&] {
             const QString d = w + "/defekt.db";
             kassendateiAnlegen(d, 400);
             // Moves every change into the main file, so the bytes read next really contain the
             // index page.
             ausfuehren(d, "PRAGMA journal_mode=DELETE");
             const int seite = wert(d, "PRAGMA page_size").toInt();
             const int wurzel = wert(d, "SELECT rootpage FROM sqlite_master WHERE name='ix_bv_nr'").toInt();
             QByteArray b = dateiBytes(d);
             for (int i = 0; i < 600; ++i)
                 b[(wurzel - 1) * seite + 8 + i] = char(0xee);
             schreiben(d, b);
             return packen(d);
         },
         "Datenbank im Archiv ist beschädigt"},
        {"no register tables",
         [&] {
             const QString d = w + "/fremd.db";
             // Has Barverkaeufe but none of the tables the message lists as missing.
             ausfuehren(d, "CREATE TABLE Barverkaeufe(x); CREATE TABLE Notizen(y)");
             return packen(d);
         },
         "keine Kassendatenbank (es fehlt Artikelstamm, Einstellungen, Protokoll)"},
        {"newer program version",
         [&] {
             const QString d = w + "/neuer.db";
             kassendateiAnlegen(d, 2, kVersion + 1);
             return packen(d);
         },
         "neueren Programmversion"},
    };
    // Snapshot taken before any case, so every case is compared against the same untouched state.
    const QByteArray live = dateiBytes(db);
    const QStringList ordner = eintraege(daten);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString a = f.archiv();
        const Ergebnis pruefung = archivPruefen(a, kVersion);
        EXPECT_FALSE(pruefung.ok);
        EXPECT_TRUE(pruefung.meldung.contains(f.grund)) << qPrintable(pruefung.meldung);
        const Ergebnis e = wiederherstellen(a, db, kVersion, kZeit);
        EXPECT_FALSE(e.ok);
        // A refusal message always begins with the archive's file name, followed by the reason.
        EXPECT_TRUE(e.meldung.startsWith("Die Sicherung " + QFileInfo(a).fileName() +
                                         " kann nicht wiederhergestellt werden: "))
            << qPrintable(e.meldung);
        EXPECT_TRUE(e.meldung.contains(f.grund)) << qPrintable(e.meldung);
        EXPECT_TRUE(dateiBytes(db) == live);
        EXPECT_EQ(eintraege(daten), ordner);
    }
}

TEST_F(WiederherstellungTest, RefusedWhileAnotherRegisterHasTheDatabaseOpen) {
    const QString stop = tmp.filePath("stop");
    QProcess schreiber;
    // The writer keeps adding sales to db until the stop file appears.
    schreiber.start(testprogramm("schreiblast"), {db, stop});
    ASSERT_TRUE(schreiber.waitForStarted());
    QElapsedTimer uhr;
    uhr.start();
    // Waits up to 20 s for the writer's first output line, the sign that it has the database open.
    while (!schreiber.canReadLine() && uhr.elapsed() < 20000)
        schreiber.waitForReadyRead(100);
    ASSERT_TRUE(schreiber.canReadLine());

    const Ergebnis e = wiederherstellen(archiv, db, kVersion, kZeit);
    // The stop file is only written after the restore attempt, so the writer holds the database
    // open during the call.
    schreiben(stop, "");
    ASSERT_TRUE(schreiber.waitForFinished(30000));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.meldung.contains("noch geöffnet")) << qPrintable(e.meldung);
    EXPECT_FALSE(QFile::exists(beiseite));
    const QMap<int, int> zeilen = zeilenJeVerkauf(db);
    // More than the fixture's 25 sales proves the writer's rows survived the refused restore.
    EXPECT_GT(zeilen.size(), 25) << "the writer's sales must still be there";
}

} // namespace
