// Backup and restore as the register runs them: the button's folder and
// messages, the weekday backup at program end, a restore that reconnects.
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Kabinett.h"
#include "maintenance/Sicherung.h"
#include "register/Abschluss.h"
#include "shell/Kasse.h"
#include "shell/Wartung.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records article A at the given price, written with a decimal comma, and completes the sale with
// the cash button.
void verkaufen(Testladen& laden, const char* preis) {
    laden.erfassen("A", QString::fromLatin1(preis));
    laden.kasse().abschliessen(kasse::Zahlknopf::Bargeld);
}

// Opens the given file through its own data module, apart from the register's, and counts distinct
// sale numbers.
int verkaeufe(const QString& db) {
    data::Tdm_datenbank dm(QStringLiteral("pruefen"));
    dm.HauptdatenbankOeffnen(db);
    return dm.haupt().wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt();
}

} // namespace

TEST(Wartung, SichernKnopfInDenGewaehltenOrdner) {
    Testladen laden;
    NUR_SQLITE(laden.u) << ": the backup is a cabinet archive of the database file";
    QTemporaryDir ziel;
    const QString ordner = ziel.filePath("USB/Kasse");
    // Spaces around the folder in the settings field must be trimmed before use.
    laden.e().setzen("ed_datenbanksichern.Text", "  " + ordner + " ");
    maintenance::Ergebnis e;
    // Two backups in one minute: the second fails and the first stays.
    for (int versuch = 0; versuch < 2; ++versuch) {
        QDir(ordner).removeRecursively();
        const QString minute = maintenance::archivName(QDateTime::currentDateTime());
        e = shell::sichernVonHand(laden.kasse());
        const maintenance::Ergebnis zweite = shell::sichernVonHand(laden.kasse());
        // A different minute after both calls means the collision was not tested in this attempt.
        if (maintenance::archivName(QDateTime::currentDateTime()) != minute) continue; // a minute went by
        EXPECT_FALSE(zweite.ok);
        EXPECT_TRUE(zweite.meldung.startsWith("Sicherungskopie konnte nicht erstellt werden!"))
            << qPrintable(zweite.meldung);
        break;
    }
    // e is the first backup of the last attempt, which succeeds whether or not a minute passed.
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_EQ(e.meldung, "Datenbank wurde gesichert.");
    // Only the one archive is in the folder: the failed second backup wrote nothing there.
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files), QStringList{QFileInfo(e.datei).fileName()});
    // The working copy must not be left in the data folder.
    EXPECT_FALSE(QFile::exists(laden.u.datenordner() + "/ZumoVareloS.db"));

    // A file where the folder should be: the backup with audit only writes the audit entry.
    QFile datei(ziel.filePath("blockiert"));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.close();
    // With a file as target the backup fails and exactly one audit entry with the failure text is
    // written.
    EXPECT_FALSE(shell::sichernMitProtokoll(laden.kasse(), datei.fileName()));
    EXPECT_EQ(laden.protokoll("Sicherungskopie konnte nicht erstellt werden!"), 1);
}

// Closing the register twice on one day leaves one archive in that weekday's
// folder: the newer one, holding the sale made in between.
TEST(Wartung, ProgrammendeSichertInDenWochentagsordner) {
    Testladen laden;
    NUR_SQLITE(laden.u) << ": the backup is a cabinet archive of the database file";
    laden.artikel("A", 1, 10.0);
    verkaufen(laden, "4,00");
    // Computed for today before the first restart and compared again after the second, to detect a
    // date change.
    const QString wochentag = maintenance::wochentagsordner(laden.u.datenordner(), QDate::currentDate());
    // Restarting ends the program, which runs the weekday backup holding the first sale.
    laden.neustarten();
    verkaufen(laden, "5,00");
    QDir(wochentag).mkpath("."); // an older file of that weekday goes too
    // An archive from an earlier date placed in this weekday folder.
    QFile alt(wochentag + "/ZumoVarelo010120200000.cab");
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.close();
    // The second program end must leave one archive holding both sales in place of the two files.
    laden.neustarten();
    if (maintenance::wochentagsordner(laden.u.datenordner(), QDate::currentDate()) != wochentag)
        GTEST_SKIP() << "midnight passed";
    // Hidden files are listed too, so a hidden working file left in the folder also fails the
    // count.
    const QStringList archive = QDir(wochentag).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(archive.size(), 1) << qPrintable(archive.join(' '));
    QTemporaryDir aus;
    maintenance::kabinettEntpacken(wochentag + "/" + archive[0], "ZumoVareloS.db", aus.filePath("k.db"));
    // Two sales in the unpacked copy show it is the later archive.
    EXPECT_EQ(verkaeufe(aus.filePath("k.db")), 2);
    // No automatic-backup error entry may have been logged.
    EXPECT_EQ(laden.protokoll("Fehler autom. Sicherung%"), 0);
}

// A restore brings the backup's sales back and the register sells on; a
// damaged archive changes nothing.
TEST(Wartung, WiederherstellenVerbindetNeu) {
    Testladen laden;
    NUR_SQLITE(laden.u) << ": restores a cabinet archive of the database file";
    laden.artikel("A", 1, 10.0);
    verkaufen(laden, "4,00");
    QTemporaryDir ziel;
    // The chosen folder makes s.datei the archive path used below.
    laden.e().setzen("ed_datenbanksichern.Text", ziel.path());
    const maintenance::Ergebnis s = shell::sichernVonHand(laden.kasse());
    ASSERT_TRUE(s.ok) << qPrintable(s.meldung);
    verkaufen(laden, "5,00");
    verkaufen(laden, "6,00");

    QByteArray bytes;
    {
        QFile f(s.datei);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    QFile kaputt(ziel.filePath("kaputt.cab"));
    ASSERT_TRUE(kaputt.open(QIODevice::WriteOnly));
    // The first half of the archive's bytes: a truncated cabinet that restore must refuse.
    kaputt.write(bytes.left(bytes.size() / 2));
    kaputt.close();
    const maintenance::Ergebnis abgelehnt = shell::wiederherstellen(laden.kasse(), kaputt.fileName());
    EXPECT_FALSE(abgelehnt.ok);
    // After the refused restore the main database is still open and still holds all three sales.
    ASSERT_TRUE(laden.dm().hauptOffen());
    EXPECT_EQ(laden.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 3);

    const maintenance::Ergebnis e = shell::wiederherstellen(laden.kasse(), s.datei);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    ASSERT_TRUE(laden.dm().hauptOffen());
    // The restore brought back the state at backup time, one sale, on a reopened connection.
    EXPECT_EQ(laden.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 1);
    // Here e.datei names the replaced database, which still holds three sales.
    EXPECT_EQ(verkaeufe(e.datei), 3); // the replaced database kept aside
    verkaufen(laden, "7,00");
    // A new sale counts on top of the restored one, so the register writes into the restored
    // database.
    EXPECT_EQ(laden.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 2);
}

TEST(Wartung, HilfeseiteNachSprache) {
    Testladen laden;
    // Language index to expected page: indices 0 to 2 give the German folder HTML, 3 and 9 the
    // folder HTMLE.
    const std::pair<int, const char*> faelle[] = {{0, "HTML/index.html"},
                                                  {1, "HTML/index.html"},
                                                  {2, "HTML/index.html"},
                                                  {3, "HTMLE/index.html"},
                                                  {9, "HTMLE/index.html"}};
    for (const auto& [sprache, seite] : faelle) {
        laden.e().setzen("rg_sprache.ItemIndex", sprache);
        EXPECT_TRUE(shell::hilfeseite(laden.kasse()).endsWith(QLatin1String("/") + seite)) << sprache;
    }
    // The pages ship beside the program.
    for (const char* ordner : {"HTML", "HTMLE"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(ORVENPOS_BIN_DIR "/%1/index.html").arg(ordner))) << ordner;
}

// The pages come from the folder beside the program (the build tree's bin, an installed
// program's own folder); a program without that folder shows the copy built into it.
TEST(Wartung, HilfeAusDemOrdnerNebenDemProgrammSonstEingebaut) {
    // mitDeutsch gets only the German folder and ohne gets none, to force the built-in fallback.
    QTemporaryDir mitDeutsch, ohne;
    QDir().mkpath(mitDeutsch.filePath("HTML"));
    QFile::copy(ORVENPOS_BIN_DIR "/HTML/index.html", mitDeutsch.filePath("HTML/index.html"));
    const struct {
        QString programmordner;
        int sprache;
        QString seite;
    } faelle[] = {
        {ORVENPOS_BIN_DIR, 0, ORVENPOS_BIN_DIR "/HTML/index.html"},
        {ORVENPOS_BIN_DIR, 4, ORVENPOS_BIN_DIR "/HTMLE/index.html"},
        {mitDeutsch.path(), 2, mitDeutsch.filePath("HTML/index.html")},
        {mitDeutsch.path(), 3, ":/hilfe/HTMLE/index.html"},
        {ohne.path(), 0, ":/hilfe/HTML/index.html"},
        {ohne.path(), 9, ":/hilfe/HTMLE/index.html"},
    };
    for (const auto& f : faelle) {
        const QString seite = shell::hilfeseite(f.programmordner, f.sprache);
        EXPECT_EQ(seite, f.seite) << qPrintable(f.programmordner) << " " << f.sprache;
        EXPECT_TRUE(QFile::exists(seite)) << qPrintable(seite);
    }
    // Both copies are the delivered pages, and every link between them leads to a page.
    const QRegularExpression verweis(QStringLiteral("href=\"([^\"#:]+)\""));
    int seiten = 0;
    for (const char* sprache : {"HTML", "HTMLE"}) {
        const QDir quelle(QStringLiteral(ORVENPOS_SOURCE_DIR "/help/") + QLatin1String(sprache));
        for (const QString& name : quelle.entryList({"*.html"}, QDir::Files)) {
            QFile geliefert(quelle.filePath(name));
            ASSERT_TRUE(geliefert.open(QIODevice::ReadOnly)) << qPrintable(name);
            const QByteArray inhalt = geliefert.readAll();
            // Each source page must equal, byte for byte, both the copy beside the program and the
            // one in the resources.
            for (const QString& kopie : {QStringLiteral(ORVENPOS_BIN_DIR "/%1/%2"), QStringLiteral(":/hilfe/%1/%2")}) {
                QFile f(kopie.arg(QLatin1String(sprache), name));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
                EXPECT_EQ(f.readAll(), inhalt) << qPrintable(f.fileName());
            }
            // Each matched target must exist as a file relative to the page's own source folder.
            for (const QRegularExpressionMatch& m : verweis.globalMatch(QString::fromUtf8(inhalt)))
                EXPECT_TRUE(QFile::exists(quelle.filePath(m.captured(1))))
                    << sprache << "/" << qPrintable(name) << " -> " << qPrintable(m.captured(1));
            ++seiten;
        }
    }
    // At least ten pages across both languages shows the source folders were found at all.
    EXPECT_GE(seiten, 10);
}

// The command for a register that no longer starts: a damaged archive is refused
// with exit code 1 and the database stays; a good one replaces it.
TEST(Wartung, WiederherstellenAlsBefehl) {
    QTemporaryDir ordner;
    const QString db = ordner.filePath("ZumoVarelo.db");
    QString archiv;
    {
        // The register lives only in this block; afterwards only the copied file db is used.
        Testladen laden;
        NUR_SQLITE(laden.u) << ": restores a copy of the database file";
        laden.artikel("A", 1, 10.0);
        verkaufen(laden, "4,00");
        laden.e().setzen("ed_datenbanksichern.Text", ordner.path());
        archiv = shell::sichernVonHand(laden.kasse()).datei;
        verkaufen(laden, "5,00");
        // Moves the WAL content into the main file and truncates the WAL, so the file copy below
        // includes the second sale.
        laden.dm().haupt().ausfuehren("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(QFile::copy(laden.u.datenordner() + "/ZumoVarelo.db", db));
    }
    ASSERT_FALSE(archiv.isEmpty());
    const auto befehl = [](const QStringList& argumente) {
        QProcess p;
        p.start(QStringLiteral(ORVENPOS_BIN_DIR "/orvenpos-wartung"), argumente);
        p.waitForFinished(60000);
        // The maintenance program's exit code, or -1 when it did not end normally.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QFile kaputt(ordner.filePath("kaputt.cab"));
    ASSERT_TRUE(kaputt.open(QIODevice::WriteOnly));
    // Starts with the cabinet signature MSCF followed by 400 filler bytes, so it looks like a
    // cabinet but cannot be read.
    kaputt.write(QByteArray("MSCF") + QByteArray(400, 'x'));
    kaputt.close();
    // Checking and restoring from the damaged archive both give 1, and db keeps its two sales.
    EXPECT_EQ(befehl({"pruefen", kaputt.fileName()}), 1);
    EXPECT_EQ(befehl({"wiederherstellen", kaputt.fileName(), db}), 1);
    EXPECT_EQ(verkaeufe(db), 2);
    // The good archive passes the check and its restore leaves db with the single sale it was made
    // from.
    EXPECT_EQ(befehl({"pruefen", archiv}), 0);
    EXPECT_EQ(befehl({"wiederherstellen", archiv, db}), 0);
    EXPECT_EQ(verkaeufe(db), 1);
    // Without the database path the command exits with 2.
    EXPECT_EQ(befehl({"wiederherstellen", archiv}), 2);
}
