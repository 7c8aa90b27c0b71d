// The shared database server goes away in the middle of a run of sales: a
// completion is refused with a clear text, its positions stay, nothing half is
// stored; the register reconnects by itself once the server is back.
#include "Testladen.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A cluster of the test's own: stopping it must not disturb the other tests' server.
class EigenerServer {
public:
    EigenerServer() {
        // The server runs as "postgres" when the tests run as root: it must reach its folder.
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther);
        adresse = skript({"start", ordner(), "--schnell"}).trimmed();
    }
    ~EigenerServer() { skript({"stop", ordner()}); }
    void stoppen() { skript({"stop", ordner()}); }
    void starten() { skript({"start", ordner(), "--schnell"}); }
    QString adresse;

private:
    QString ordner() const { return m_dir.path() + "/pg"; }
    static QString skript(const QStringList& argumente) {
        QProcess p;
        p.start("bash", QStringList{ORVENPOS_SOURCE_DIR "/scripts/pg-cluster.sh"} + argumente);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST(Serververbindung, AbschlussOhneServerAbgelehntPositionenBleibenDannWeiter) {
    if (qEnvironmentVariableIsEmpty("ORVENPOS_TEST_PG")) GTEST_SKIP() << "nur mit Datenbankserver";
    EigenerServer server;
    ASSERT_FALSE(server.adresse.isEmpty());
    Testladen l([&server](basis::Einstellungen&) { qputenv("ORVENPOS_DATENBANK", server.adresse.toUtf8()); });
    l.artikel("A", 1, 2.5);
    l.artikel("B", 2, 1.0);
    l.erfassen("A", "2,50");
    EXPECT_EQ(l.kasse().abschliessen(kasse::Zahlknopf::Bargeld).nummer, 1);

    l.verkauf().NeuerVerkauf();
    l.erfassen("A", "2,50");
    l.erfassen("B", "1,00", "3");
    server.stoppen();
    for (int versuch = 0; versuch < 2; ++versuch) {
        try {
            l.kasse().abschliessen(kasse::Zahlknopf::Bargeld);
            ADD_FAILURE() << "ohne Server gespeichert";
        } catch (const basis::Fehler& f) {
            EXPECT_TRUE(f.text().contains("Keine Verbindung zum Datenbankserver")) << qPrintable(f.text());
        }
        EXPECT_EQ(l.lokaleZeilen(), 2);
        EXPECT_FALSE(l.dm().beschaeftigt());
    }

    server.starten();
    const kasse::Beleg b = l.kasse().abschliessen(kasse::Zahlknopf::Bargeld);
    EXPECT_EQ(b.nummer, 2);
    EXPECT_EQ(b.gesamtbetrag, G("5,50"));
    l.erfassen("B", "1,00");
    EXPECT_EQ(l.kasse().abschliessen(kasse::Zahlknopf::Bargeld).nummer, 3);
    EXPECT_EQ(l.wert("select count(*) from Barverkaeufe").toInt(), 4);
    EXPECT_EQ(l.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 3);
}
