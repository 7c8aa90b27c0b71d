// Two registers on one main database: while a customer takes ten seconds at
// the card terminal of one, the other goes on storing cash sales.
#include "Terminalladen.h"
#include "Testumgebung.h"
#include "data/Tdm_datenbank.h"

#include <QElapsedTimer>
#include <QTest>

using namespace data;

TEST(KartenzahlungMehrplatz, AndereKasseWartetNichtAufDieKarte) {
    Testumgebung u;
    Zvttreiber treiber{u};
    treiber.installieren();
    const QString netz = u.pfad("netz"), karte = u.pfad("kasse1"), bar = u.pfad("kasse2");
    for (const QString& o : {netz, karte, bar})
        QDir().mkpath(o);
    {
        Tdm_datenbank dm("vorbereiten");
        dm.HauptdatenbankOeffnen(netz + "/ZumoVarelo.db");
        for (const char* nr : {"L0", "L1", "L2"})
            dm.haupt().ausfuehren("insert into Artikelstamm (Artikel, Name_AR, MWST) values (?, ?, 1)",
                                  {QString::fromLatin1(nr), QString::fromLatin1(nr)});
    }
    // The driver of register 1 finds its control file in that register's data folder.
    QFile steuerung(karte + "/ZVT_TERMINAL.TXT");
    ASSERT_TRUE(steuerung.open(QIODevice::WriteOnly));
    steuerung.write("dauer = 10\n");
    steuerung.close();
    const QString journal = karte + "/ZVT_JOURNAL.TXT";

    QProcess eins;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVENPOS_HOME", karte);
    eins.setProcessEnvironment(env);
    QElapsedTimer uhr;
    uhr.start();
    eins.start(ORVENPOS_TESTBIN_DIR "/kartenverkauf", {netz, karte, karte + "/kasse.ini", "1"});
    ASSERT_TRUE(eins.waitForStarted());
    ASSERT_TRUE(eins.waitForReadyRead(20000));
    ASSERT_EQ(eins.readLine().trimmed(), "bezahlen");
    QTest::qWait(500); // the driver is running now

    QProcess zwei;
    const int verkaeufe = 10;
    zwei.start(ORVENPOS_TESTBIN_DIR "/verkaufslast",
               {netz, bar, bar + "/kasse.ini", QString::number(verkaeufe), "3", "2"});
    ASSERT_TRUE(zwei.waitForStarted());
    ASSERT_TRUE(zwei.waitForFinished(60000));
    EXPECT_EQ(zwei.exitCode(), 0) << zwei.readAllStandardError().constData();
    // Register 2 is done while register 1 still waits for the customer.
    EXPECT_EQ(eins.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(journal));
    const QStringList nummern = QString::fromLatin1(zwei.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(nummern.size(), verkaeufe);

    ASSERT_TRUE(eins.waitForFinished(60000));
    EXPECT_EQ(eins.exitCode(), 0) << eins.readAllStandardError().constData();
    EXPECT_GE(uhr.elapsed(), 10000);
    // The receipt number is drawn after the payment, so it follows register 2's.
    // The last line: the driver's own output comes through the same channel.
    const int kartenbeleg = eins.readAll().trimmed().split('\n').last().toInt();
    EXPECT_EQ(kartenbeleg, verkaeufe + 1);
    Tdm_datenbank dm("pruefen");
    dm.HauptdatenbankOeffnen(netz + "/ZumoVarelo.db");
    EXPECT_EQ(dm.haupt().wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), verkaeufe + 1);
    EXPECT_EQ(dm.haupt().wert("select min(Zahlungsart) from Barverkaeufe where Kassa = 1").toInt(), 1);
    EXPECT_EQ(dm.haupt().wert("select max(Zahlungsart) from Barverkaeufe where Kassa = 2").toInt(), 0);
    QFile j(journal);
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    EXPECT_TRUE(j.readAll().contains(";Zahlung;700;LAN 127.0.0.1:22000;1;0;1;0;Zahlung erfolgt"));
}
