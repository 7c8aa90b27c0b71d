// Backup and restore of a main database on the PostgreSQL server, as the register
// runs them: pg_dump archives in the usual folders, a restore in one transaction.
// Only on a server (the ".pg" run); on a SQLite file they skip.
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "data/Schema.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/PgSicherung.h"
#include "maintenance/Sicherung.h"
#include "register/Abschluss.h"
#include "shell/Kasse.h"
#include "shell/Wartung.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#define NUR_SERVER(u)                                                                                                  \
    if (!(u).aufServer()) GTEST_SKIP() << "nur mit der Hauptdatenbank auf einem Server"

namespace {

void verkaufen(Testladen& laden, const char* preis) {
    laden.erfassen("A", QString::fromLatin1(preis));
    laden.kasse().abschliessen(kasse::Zahlknopf::Bargeld);
}

int verkaeufe(Testladen& laden) {
    return laden.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt();
}

QString summe(Testladen& laden) {
    return laden.wert("select cast(sum(BarBetrag) as varchar) from Barverkaeufe").toString();
}

void schreiben(const QString& datei, const QByteArray& inhalt) {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(datei);
    f.write(inhalt);
}

QByteArray lesen(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same server address with another database, socket folder or port.
QString abgewandelt(const QString& adresse, const QString& datenbank, const QString& socket = {}, int port = -1) {
    QUrl url(adresse);
    if (!datenbank.isEmpty()) url.setPath(QLatin1Char('/') + datenbank);
    if (!socket.isEmpty()) url.setQuery(QStringLiteral("host=") + socket);
    if (port > 0) url.setPort(port);
    return url.toString();
}

// The main database's address for the register while the object lives.
struct AndereAdresse {
    QByteArray alt = qgetenv("ORVENPOS_DATENBANK");
    explicit AndereAdresse(const QString& adresse) { qputenv("ORVENPOS_DATENBANK", adresse.toUtf8()); }
    ~AndereAdresse() { qputenv("ORVENPOS_DATENBANK", alt); }
};

} // namespace

// A backup of a shop with sales, then more sales and a changed article: the
// restore brings back the sales and articles as they were, keeps the replaced
// state as an archive, and the register sells on with the next receipt number.
TEST(PgSicherung, SichernUndWiederherstellen) {
    Testladen laden;
    NUR_SERVER(laden.u);
    laden.artikel("A", 1, 10.0);
    verkaufen(laden, "4,00");
    verkaufen(laden, "1,50");
    QTemporaryDir ziel;
    const QString ordner = ziel.filePath("USB");
    laden.e().setzen("ed_datenbanksichern.Text", ordner);
    const maintenance::Ergebnis s = shell::sichernVonHand(laden.kasse());
    ASSERT_TRUE(s.ok) << qPrintable(s.meldung);
    EXPECT_EQ(s.meldung, "Datenbank wurde gesichert.");
    EXPECT_TRUE(QRegularExpression("^ZumoVarelo\\d{12}\\.dump$").match(QFileInfo(s.datei).fileName()).hasMatch())
        << qPrintable(s.datei);
    // Only the finished archive: no hidden part left behind.
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(s.datei).fileName()});
    EXPECT_TRUE(maintenance::pgArchivPruefen(s.datei, data::Schema::kVersion).ok);
    const QString summeVorher = summe(laden);
    const int letzteNr = laden.wert("select max(Barverkauf_nr) from Barverkaeufe").toInt();

    verkaufen(laden, "5,00");
    verkaufen(laden, "6,00");
    laden.dm().haupt().ausfuehren("update Artikelstamm set Name_AR = 'umbenannt' where Artikel = 'A'");
    ASSERT_EQ(verkaeufe(laden), 4);

    const maintenance::Ergebnis e = shell::wiederherstellen(laden.kasse(), s.datei);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    ASSERT_TRUE(laden.dm().hauptOffen());
    EXPECT_EQ(verkaeufe(laden), 2);
    EXPECT_EQ(summe(laden), summeVorher);
    EXPECT_NE(laden.wert("select Name_AR from Artikelstamm where Artikel = 'A'").toString(), "umbenannt");
    EXPECT_EQ(laden.protokoll("Datenbank wiederhergestellt aus " + QFileInfo(s.datei).fileName()), 1);

    // The replaced state, with its four sales, can itself be brought back.
    ASSERT_TRUE(QFileInfo(e.datei).isFile()) << qPrintable(e.meldung);
    EXPECT_TRUE(QFileInfo(e.datei).fileName().startsWith("ZumoVarelo_vor_Wiederherstellung_"));
    EXPECT_TRUE(maintenance::pgArchivPruefen(e.datei, data::Schema::kVersion).ok);

    verkaufen(laden, "7,00");
    EXPECT_EQ(verkaeufe(laden), 3);
    EXPECT_EQ(laden.wert("select max(Barverkauf_nr) from Barverkaeufe").toInt(), letzteNr + 1);

    const maintenance::Ergebnis zurueck = shell::wiederherstellen(laden.kasse(), e.datei);
    ASSERT_TRUE(zurueck.ok) << qPrintable(zurueck.meldung);
    EXPECT_EQ(verkaeufe(laden), 4);
}

// What is no archive of this register's database is refused before anything
// changes; an archive that breaks off in its data fails inside the server's
// transaction. Either way the database keeps its sales and the register its connection.
TEST(PgSicherung, FalscheArchiveAendernNichts) {
    Testladen laden;
    NUR_SERVER(laden.u);
    laden.artikel("A", 1, 10.0);
    verkaufen(laden, "4,00");
    QTemporaryDir ziel;
    laden.e().setzen("ed_datenbanksichern.Text", ziel.path());
    const maintenance::Ergebnis s = shell::sichernVonHand(laden.kasse());
    ASSERT_TRUE(s.ok) << qPrintable(s.meldung);
    verkaufen(laden, "5,00");
    verkaufen(laden, "6,00");

    // A text file, a half archive, a SQLite backup, a dump of some other database, one of a newer program.
    schreiben(ziel.filePath("text.dump"), "CREATE TABLE Barverkaeufe (x int);\n");
    const QByteArray ganz = lesen(s.datei);
    // Its table of contents whole, the last table's data cut short.
    schreiben(ziel.filePath("halb.dump"), ganz.left(ganz.size() - 40));
    QTemporaryDir dateiLaden;
    const QString sqlite = dateiLaden.filePath("ZumoVarelo.db");
    {
        data::Tdm_datenbank dm(QStringLiteral("sqlitequelle"));
        dm.HauptdatenbankOeffnen(sqlite);
    }
    const maintenance::Ergebnis cab =
        maintenance::sichern(sqlite, dateiLaden.path(), ziel.filePath("sqlite"), QDateTime::currentDateTime());
    ASSERT_TRUE(cab.ok) << qPrintable(cab.meldung);
    maintenance::pgArchivSchreiben(qEnvironmentVariable("ORVENPOS_TEST_PG"), ziel.filePath("fremd.dump"));
    data::Verbindung& v = laden.dm().haupt();
    v.ausfuehren(v.dialekt().versionSetzen(data::Schema::kVersion + 1));
    maintenance::pgArchivSchreiben(laden.u.hauptdatei(), ziel.filePath("neuer.dump"));
    v.ausfuehren(v.dialekt().versionSetzen(data::Schema::kVersion));

    const std::pair<QString, const char*> faelle[] = {
        {ziel.filePath("text.dump"), "keine lesbare Sicherung"},
        {ziel.filePath("halb.dump"), "nicht übernommen"},
        {cab.datei, "keine lesbare Sicherung"},
        {ziel.filePath("fremd.dump"), "keine Kassendatenbank"},
        {ziel.filePath("neuer.dump"), "neueren Programmversion"},
        {ziel.filePath("fehlt.dump"), "nicht vorhanden"},
    };
    const QString ablage = laden.u.datenordner() + "/Sicherungen";
    for (const auto& [archiv, grund] : faelle) {
        const maintenance::Ergebnis e = shell::wiederherstellen(laden.kasse(), archiv);
        EXPECT_FALSE(e.ok) << qPrintable(archiv);
        EXPECT_TRUE(e.meldung.contains(QString::fromUtf8(grund))) << qPrintable(e.meldung);
        ASSERT_TRUE(laden.dm().hauptOffen()) << qPrintable(archiv);
        EXPECT_EQ(verkaeufe(laden), 3) << qPrintable(archiv);
        EXPECT_EQ(laden.wert("select count(*) from Artikelstamm where Artikel = 'A'").toInt(), 1);
        // Nothing changed, so no copy of the unchanged state is kept.
        EXPECT_TRUE(QDir(ablage).entryList({"ZumoVarelo_vor_*"}, QDir::Files | QDir::Hidden).isEmpty())
            << qPrintable(archiv);
    }
    EXPECT_EQ(laden.protokoll("Wiederherstellung abgelehnt:%"), int(std::size(faelle)));
    verkaufen(laden, "7,00");
    EXPECT_EQ(verkaeufe(laden), 4);
}

// The weekday backup at program end replaces the folder's older files only once
// its archive is in place; a server that cannot be reached leaves them, with the
// failure in the audit log, and the button reports it instead of success.
TEST(PgSicherung, WochentagsSicherungUndFehler) {
    Testladen laden;
    NUR_SERVER(laden.u);
    laden.artikel("A", 1, 10.0);
    verkaufen(laden, "4,00");
    const QString wochentag = maintenance::wochentagsordner(laden.u.datenordner(), QDate::currentDate());
    ASSERT_TRUE(QDir().mkpath(wochentag));
    const QStringList alt{"ZumoVarelo010120200000.cab", "ZumoVarelo020120200000.dump"};
    for (const QString& name : alt)
        schreiben(wochentag + "/" + name, "alt");
    QTemporaryDir leer;
    const QString adresse = laden.u.hauptdatei();
    const QString falsche[] = {
        abgewandelt(adresse, "gibt_es_nicht"), // no such database
        abgewandelt(adresse, {}, leer.path()), // no server at that socket
        abgewandelt(adresse, {}, {}, 1),       // nor at that port
    };
    laden.e().setzen("ed_datenbanksichern.Text", leer.filePath("ziel"));
    int n = 0;
    for (const QString& falsch : falsche) {
        ++n;
        AndereAdresse andere(falsch);
        shell::wochentagsSicherung(laden.kasse());
        EXPECT_EQ(laden.protokoll("Sicherungskopie konnte nicht erstellt werden!"), n) << qPrintable(falsch);
        EXPECT_EQ(laden.protokoll("Fehler autom. Sicherung: %"), n) << qPrintable(falsch);
        QStringList da = QDir(wochentag).entryList(QDir::Files | QDir::Hidden);
        da.sort();
        EXPECT_EQ(da, alt) << qPrintable(falsch);
        const maintenance::Ergebnis hand = shell::sichernVonHand(laden.kasse());
        EXPECT_FALSE(hand.ok) << qPrintable(falsch);
        EXPECT_TRUE(hand.meldung.startsWith("Sicherungskopie konnte nicht erstellt werden!\n"))
            << qPrintable(hand.meldung);
        EXPECT_TRUE(QDir(leer.filePath("ziel")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    verkaufen(laden, "5,00");
    laden.neustarten();
    if (maintenance::wochentagsordner(laden.u.datenordner(), QDate::currentDate()) != wochentag)
        GTEST_SKIP() << "midnight passed";
    const QStringList archive = QDir(wochentag).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(archive.size(), 1) << qPrintable(archive.join(' '));
    EXPECT_TRUE(archive[0].endsWith(".dump"));
    EXPECT_EQ(laden.protokoll("Fehler autom. Sicherung%"), int(std::size(falsche)));

    // It holds both sales: restored after a third, the third is gone.
    verkaufen(laden, "6,00");
    const maintenance::Ergebnis e = shell::wiederherstellen(laden.kasse(), wochentag + "/" + archive[0]);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_EQ(verkaeufe(laden), 2);
}

// The command for a technician takes the server's address in place of the file:
// a backup, a check that tells an archive from a text file, and a restore.
TEST(PgSicherung, WartungsbefehlMitServeradresse) {
    Testladen laden;
    NUR_SERVER(laden.u);
    laden.artikel("A", 1, 10.0);
    verkaufen(laden, "4,00");
    QTemporaryDir ordner;
    const auto befehl = [](const QStringList& argumente) {
        QProcess p;
        p.start(QStringLiteral(ORVENPOS_BIN_DIR "/orvenpos-wartung"), argumente);
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString adresse = laden.u.hauptdatei();
    ASSERT_EQ(befehl({"sichern", adresse, ordner.path()}), 0);
    const QStringList archive = QDir(ordner.path()).entryList({"ZumoVarelo*.dump"}, QDir::Files);
    ASSERT_EQ(archive.size(), 1);
    const QString archiv = ordner.filePath(archive[0]);
    schreiben(ordner.filePath("text.dump"), "kein Archiv");
    EXPECT_EQ(befehl({"pruefen", archiv}), 0);
    EXPECT_EQ(befehl({"pruefen", ordner.filePath("text.dump")}), 1);

    verkaufen(laden, "5,00");
    EXPECT_EQ(befehl({"wiederherstellen", ordner.filePath("text.dump"), adresse}), 1);
    EXPECT_EQ(verkaeufe(laden), 2);
    EXPECT_EQ(befehl({"wiederherstellen", archiv, adresse}), 0);
    EXPECT_EQ(verkaeufe(laden), 1);
    // The replaced state beside the archive.
    EXPECT_EQ(QDir(ordner.path()).entryList({"ZumoVarelo_vor_Wiederherstellung_*.dump"}, QDir::Files).size(), 1);
}
