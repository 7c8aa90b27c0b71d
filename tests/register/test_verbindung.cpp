// The shared database server goes away in the middle of a run of sales: a
// completion is refused with a clear text, its positions stay, nothing half is
// stored; the register reconnects by itself once the server is back. When the
// connection breaks during COMMIT, the register looks on the server whether
// the sale arrived before it stores it again: each sale is stored once.
#include "Testladen.h"
#include "closing/Kassenbuch.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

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
    // From any thread (no Qt objects).
    bool stoppenAusThread() const {
        const QByteArray befehl = "bash '" ORVENPOS_SOURCE_DIR "/scripts/pg-cluster.sh' stop '" + ordner().toUtf8() + "'";
        return std::system(befehl.constData()) == 0;
    }
    QString adresse;
    QString ordner() const { return m_dir.path() + "/pg"; }

private:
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

namespace {

// A session of its own on the test's server, as a second register or an administrator would open it.
class Sitzung {
public:
    Sitzung(const QString& adresse, const QString& name) : m_name(name) {
        const QUrl url(adresse);
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", m_name);
        db.setHostName(QUrlQuery(url).queryItemValue("host"));
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        EXPECT_TRUE(db.open()) << qPrintable(db.lastError().text());
    }
    ~Sitzung() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QVariant sql(const QString& text) {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(text)) << qPrintable(text + ": " + q.lastError().text());
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
};

// In a thread of its own while the register completes: waits until one of the
// register's backends waits for `warteereignis`, then does `tat(pid)` with its own session.
class Eingriff {
public:
    Eingriff(const QString& adresse, const QString& warteereignis, std::function<void(Sitzung&, int)> tat)
        : m_thread([=, this] {
              Sitzung s(adresse, "eingriff");
              const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
              while (std::chrono::steady_clock::now() < ende) {
                  const QVariant pid = s.sql("select pid from pg_stat_activity where wait_event = '" + warteereignis +
                                             "' and pid <> pg_backend_pid() limit 1");
                  if (pid.isValid()) {
                      tat(s, pid.toInt());
                      m_getan = true;
                      return;
                  }
                  QThread::msleep(20);
              }
          }) {}
    ~Eingriff() { warten(); }
    bool warten() {
        if (m_thread.joinable()) m_thread.join();
        return m_getan;
    }

private:
    bool m_getan = false;
    std::thread m_thread;
};

// Every COMMIT waits for a standby that never comes: the server has committed
// on its disk and holds the answer back until the wait ends.
void antwortZurueckhalten(Sitzung& s) {
    s.sql("alter system set synchronous_standby_names = 'niemand'");
    s.sql("select pg_reload_conf()");
    QThread::msleep(500); // every backend has read the new setting
}

void antwortFreigeben(Sitzung& s) {
    s.sql("alter system reset synchronous_standby_names");
    s.sql("select pg_reload_conf()");
}

struct Laden {
    EigenerServer server;
    std::unique_ptr<Testladen> l;
    Laden() {
        l = std::make_unique<Testladen>(
            [this](basis::Einstellungen&) { qputenv("ORVENPOS_DATENBANK", server.adresse.toUtf8()); });
        l->artikel("A", 1, 2.5);
        l->artikel("B", 2, 1.0);
        l->erfassen("A", "2,50");
        EXPECT_EQ(l->kasse().abschliessen(kasse::Zahlknopf::Bargeld).nummer, 1);
        l->erfassen("A", "2,50");
        l->erfassen("B", "1,00", "3");
    }
    int zeilenVon(int nummer) {
        return l->wert("select count(*) from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toInt();
    }
};

} // namespace

// The server committed, then the connection broke before its answer arrived:
// the register finds the sale on the server and counts it as completed.
TEST(Serververbindung, AntwortAufCommitVerlorenVerkaufGiltAlsAbgeschlossen) {
    if (qEnvironmentVariableIsEmpty("ORVENPOS_TEST_PG")) GTEST_SKIP() << "nur mit Datenbankserver";
    Laden d;
    Sitzung admin(d.server.adresse, "admin");
    antwortZurueckhalten(admin);
    Eingriff eingriff(d.server.adresse, "SyncRep", [](Sitzung& s, int pid) {
        s.sql(QString("select pg_terminate_backend(%1)").arg(pid));
        antwortFreigeben(s);
    });
    const kasse::Beleg b = d.l->kasse().abschliessen(kasse::Zahlknopf::Bargeld);
    ASSERT_TRUE(eingriff.warten()) << "COMMIT hat nicht gewartet";
    EXPECT_EQ(b.nummer, 2);
    EXPECT_EQ(b.gesamtbetrag, G("5,50"));
    EXPECT_EQ(d.l->lokaleZeilen(), 0);
    EXPECT_EQ(d.l->verkauf().gesamtbetrag(), G("0"));
    EXPECT_EQ(d.zeilenVon(2), 2);
    EXPECT_EQ(d.l->protokoll("%BON Nr. 2: Verbindung brach beim Speichern ab, Verkauf auf dem Server gespeichert%"), 1);

    d.l->erfassen("B", "1,00");
    EXPECT_EQ(d.l->kasse().abschliessen(kasse::Zahlknopf::Bargeld).nummer, 3);
    EXPECT_EQ(d.l->wert("select count(*) from Barverkaeufe").toInt(), 4);
}

// The connection breaks while the sale waits inside its transaction, and once
// while COMMIT itself waits (the server then rolls back): both times nothing is
// stored, the positions stay, and completing again stores the sale once.
TEST(Serververbindung, VerbindungVorDemCommitVerlorenNichtsGespeichertWiederholungEinmal) {
    if (qEnvironmentVariableIsEmpty("ORVENPOS_TEST_PG")) GTEST_SKIP() << "nur mit Datenbankserver";
    struct Fall {
        const char* name;
        QStringList vorher, nachher; // statements of the blocking session
        const char* warteereignis;
        const char* text;
    };
    const QList<Fall> faelle{
        {"Zeile wartet auf eine Tabellensperre",
         {"begin", "lock table Barverkaeufe in share mode"},
         {"rollback"},
         "relation",
         "Keine Verbindung zum Datenbankserver"},
        // A deferred check runs inside COMMIT and waits there for a lock the session holds.
        {"COMMIT wartet in einer verzögerten Prüfung",
         {"create function test_warten() returns trigger language plpgsql as "
          "$$ begin perform pg_advisory_lock(4711); perform pg_advisory_unlock(4711); return null; end $$",
          "create constraint trigger test_warten after insert on Barverkaeufe deferrable initially deferred "
          "for each row execute function test_warten()",
          "select pg_advisory_lock(4711)"},
         {"select pg_advisory_unlock(4711)", "drop trigger test_warten on Barverkaeufe", "drop function test_warten()"},
         "advisory",
         "brach beim Speichern ab. Es wurde nichts gespeichert"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Laden d;
        Sitzung sperre(d.server.adresse, "sperre");
        for (const QString& sql : f.vorher) sperre.sql(sql);
        Eingriff eingriff(d.server.adresse, f.warteereignis,
                          [](Sitzung& s, int pid) { s.sql(QString("select pg_terminate_backend(%1)").arg(pid)); });
        try {
            d.l->kasse().abschliessen(kasse::Zahlknopf::Bargeld);
            ADD_FAILURE() << "trotz Abbruch gespeichert";
        } catch (const basis::Fehler& fehler) {
            EXPECT_TRUE(fehler.text().contains(f.text)) << qPrintable(fehler.text());
        }
        EXPECT_TRUE(eingriff.warten());
        for (const QString& sql : f.nachher) sperre.sql(sql);
        EXPECT_EQ(d.l->lokaleZeilen(), 2);
        EXPECT_EQ(d.zeilenVon(2), 0);

        const kasse::Beleg b = d.l->kasse().abschliessen(kasse::Zahlknopf::Bargeld);
        EXPECT_EQ(b.nummer, 2);
        EXPECT_EQ(d.zeilenVon(2), 2);
        EXPECT_EQ(d.l->lokaleZeilen(), 0);
        EXPECT_EQ(d.l->wert("select count(*) from Barverkaeufe").toInt(), 3);
    }
}

// The answer to COMMIT is lost and the server stays away while the register
// looks: it stores nothing blindly, not even after a restart; once the server
// is back, the next completion finds the earlier sale and counts it.
TEST(Serververbindung, ServerWegBeimNachsehenKeinZweiterVerkauf) {
    if (qEnvironmentVariableIsEmpty("ORVENPOS_TEST_PG")) GTEST_SKIP() << "nur mit Datenbankserver";
    Laden d;
    {
        Sitzung admin(d.server.adresse, "admin");
        antwortZurueckhalten(admin);
    }
    Eingriff eingriff(d.server.adresse, "SyncRep", [&d](Sitzung& s, int) {
        // Read at the next start; the server going down ends the wait without an answer.
        s.sql("alter system reset synchronous_standby_names");
        EXPECT_TRUE(d.server.stoppenAusThread());
    });
    for (int versuch = 0; versuch < 2; ++versuch) {
        try {
            d.l->kasse().abschliessen(kasse::Zahlknopf::Bargeld);
            ADD_FAILURE() << "Ausgang offen, trotzdem abgeschlossen";
        } catch (const kasse::AbschlussAbgelehnt& f) {
            EXPECT_TRUE(f.text().contains("wird geprüft, sobald der Server erreichbar ist")) << qPrintable(f.text());
        }
        EXPECT_TRUE(eingriff.warten());
        EXPECT_EQ(d.l->lokaleZeilen(), 2);
        EXPECT_TRUE(d.l->kasse().abschluss().speichernUngeklaert());
    }

    d.server.starten();
    d.l->neustarten();
    const kasse::Beleg b = d.l->kasse().abschliessen(kasse::Zahlknopf::Bargeld);
    EXPECT_EQ(b.nummer, 2);
    EXPECT_EQ(b.gesamtbetrag, G("5,50"));
    EXPECT_EQ(d.zeilenVon(2), 2);
    EXPECT_EQ(d.l->lokaleZeilen(), 0);
    EXPECT_FALSE(d.l->kasse().abschluss().speichernUngeklaert());
    EXPECT_EQ(d.l->protokoll("BON Nr. 2 nach Verbindungsabbruch gespeichert vorgefunden%"), 1);

    d.l->erfassen("B", "1,00");
    EXPECT_EQ(d.l->kasse().abschliessen(kasse::Zahlknopf::Bargeld).nummer, 3);
    EXPECT_EQ(d.l->wert("select count(*) from Barverkaeufe").toInt(), 4);
}

// A cash deposit whose COMMIT answer is lost: found on the server, it is stored once and the caller gets it.
TEST(Serververbindung, KassenbuchEintragNachVerlorenerAntwortEinmal) {
    if (qEnvironmentVariableIsEmpty("ORVENPOS_TEST_PG")) GTEST_SKIP() << "nur mit Datenbankserver";
    Laden d;
    Sitzung admin(d.server.adresse, "admin");
    antwortZurueckhalten(admin);
    Eingriff eingriff(d.server.adresse, "SyncRep", [](Sitzung& s, int pid) {
        s.sql(QString("select pg_terminate_backend(%1)").arg(pid));
        antwortFreigeben(s);
    });
    const closing::Kassenbucheintrag k = d.l->kasse().kassenbuch().einlage("7", "Wechselgeld", G("50,00"), P("0"));
    ASSERT_TRUE(eingriff.warten());
    EXPECT_EQ(d.l->wert("select count(*) from Kassenbuch where Vorgang = 'Wechselgeld'").toInt(), 1);
    EXPECT_EQ(d.l->wert("select ID_Kassenbuch from Kassenbuch where Vorgang = 'Wechselgeld'").toInt(), k.ID_Kassenbuch);
    EXPECT_EQ(d.l->protokoll("Kassenbuch Nr. %: Verbindung brach beim Speichern ab, Eintrag gespeichert vorgefunden"), 1);
}
