// Two registers on one main database file, and a register killed while it
// completes sales: receipt numbers stay unique, every sale is whole or absent.
// On a server besides: four registers in the Austrian mode, each with its own
// card and chain, then each closes its day.
#include "Kettenpruefung.h"
#include "Testumgebung.h"
#include "data/Tdm_datenbank.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>

using namespace data;

namespace {

// The fixture creates the shared folder, opens the main database and puts three articles into it.
// kasse() then starts separate verkaufslast processes that sell against that database. Each
// process prints one receipt number per stored sale on stdout, and it prints report lines that
// begin with '#'.
struct Mehrplatz : ::testing::Test {
    Testumgebung u;
    void SetUp() override {
        // Unless a server is in use, the main database file lives in this folder, so the folder
        // must exist before the file is opened.
        QDir().mkpath(u.pfad("netz"));
        Tdm_datenbank dm("vorbereiten");
        dm.HauptdatenbankOeffnen(hauptdatei());
        // Articles L0, L1 and L2 are each in VAT category 1, and each one's name equals its
        // number.
        for (const char* nr : {"L0", "L1", "L2"})
            dm.haupt().ausfuehren("insert into Artikelstamm (Artikel, Name_AR, MWST) values (?, ?, 1)",
                                  {QString::fromLatin1(nr), QString::fromLatin1(nr)});
    }
    // The arguments are the shared folder, the register's own folder, its ini file, the number of
    // sales, the positions per sale and the register number, followed by any extra arguments. The
    // process is returned running, and the caller waits for it and reads its output.
    std::unique_ptr<QProcess> kasse(int nr, int verkaeufe, int positionen, const QStringList& zusatz = {}) {
        auto p = std::make_unique<QProcess>();
        // Each register has its data folder (and local database and card); the main database is shared.
        const QString ordner = u.pfad(QStringLiteral("kasse%1").arg(nr));
        QDir().mkpath(ordner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENPOS_HOME", ordner);
        p->setProcessEnvironment(env);
        p->start(ORVENPOS_TESTBIN_DIR "/verkaufslast",
                 QStringList{u.pfad("netz"), ordner, ordner + "/kasse.ini", QString::number(verkaeufe),
                             QString::number(positionen), QString::number(nr)} +
                     zusatz);
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
        // that return void.
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Without a server, both registers open the same file in the shared folder. That shared file
    // is what makes the concurrency real.
    QString hauptdatei() const { return u.aufServer() ? u.hauptdatei() : u.pfad("netz/ZumoVarelo.db"); }
    QVariant wert(Tdm_datenbank& dm, const QString& sql) { return dm.haupt().wert(sql); }
    // Every stored receipt holds exactly its positions, numbered 1..k, one register, one total.
    void jederBelegVollstaendig(Tdm_datenbank& dm, int positionen) {
        if (!u.aufServer()) EXPECT_EQ(wert(dm, "PRAGMA integrity_check").toString(), "ok");
        // The query counts the receipt numbers whose rows break any rule. For example, with 3
        // positions, a receipt whose rows carry Position_X 1, 2, 2 has only 2 distinct positions
        // and is counted. The test expects the count to be zero.
        EXPECT_EQ(wert(dm, QStringLiteral("select count(*) from (select Barverkauf_nr from Barverkaeufe group by "
                                          "Barverkauf_nr having count(*) <> %1 or count(distinct Kassa) <> 1 or "
                                          "count(distinct Position_X) <> %1 or count(distinct BarBetrag) <> 1) unvollstaendig")
                                .arg(positionen))
                      .toInt(),
                  0);
    }
};

} // namespace

TEST_F(Mehrplatz, ZweiKassenGleichzeitigOhneDoppelteNummern) {
    const int verkaeufe = 300, positionen = 3;
    auto eins = kasse(1, verkaeufe, positionen);
    auto zwei = kasse(2, verkaeufe, positionen);
    ASSERT_TRUE(eins->waitForFinished(120000));
    ASSERT_TRUE(zwei->waitForFinished(120000));
    EXPECT_EQ(eins->exitCode(), 0) << eins->readAllStandardError().constData();
    EXPECT_EQ(zwei->exitCode(), 0) << zwei->readAllStandardError().constData();
    // Each non-empty stdout line is the number of one sale the register completed.
    const QStringList n1 = QString::fromLatin1(eins->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QStringList n2 = QString::fromLatin1(zwei->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(n1.size(), verkaeufe);
    EXPECT_EQ(n2.size(), verkaeufe);

    Tdm_datenbank dm("pruefen");
    dm.HauptdatenbankOeffnen(hauptdatei());
    // Both registers together make 2 × 300 × 3 = 1800 rows and 600 receipts. A maximum of 600
    // together with 600 distinct numbers means that no number above 600 was drawn.
    EXPECT_EQ(wert(dm, "select count(*) from Barverkaeufe").toInt(), 2 * verkaeufe * positionen);
    EXPECT_EQ(wert(dm, "select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 2 * verkaeufe);
    EXPECT_EQ(wert(dm, "select max(Barverkauf_nr) from Barverkaeufe").toInt(), 2 * verkaeufe);
    EXPECT_EQ(wert(dm, "select count(*) from Barverkaeufe where Kassa = 1").toInt(), verkaeufe * positionen);
    // BarBetrag repeats the receipt total on each row, so the position-1 rows count each receipt
    // once: 600 × 6,00 = 3600.
    EXPECT_EQ(wert(dm, "select sum(BarBetrag) from Barverkaeufe where Position_X = 1").toDouble(), 2 * verkaeufe * 6.0);
    jederBelegVollstaendig(dm, positionen);
    // What each register reported is what the database holds for it.
    for (const QString& nr : n1)
        EXPECT_EQ(wert(dm, "select min(Kassa) from Barverkaeufe where Barverkauf_nr = " + nr).toInt(), 1);
}

TEST_F(Mehrplatz, AbgeschossenerAbschlussHinterlaesstGanzOderGarNichts) {
    const int positionen = 4;
    auto* zufall = QRandomGenerator::global();
    int gespeichert = 0;
    for (int runde = 0; runde < 6; ++runde) {
        // The register is asked for 100000 sales so that it is certainly still working when it is
        // killed.
        auto p = kasse(1, 100000, positionen);
        // The wait is 100 to 399 ms, because bounded(300) yields 0 to 299. Each round therefore
        // kills the register at a different point of a sale.
        QTest::qWait(100 + int(zufall->bounded(300)));
        ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
        ASSERT_TRUE(p->waitForFinished(10000));
        // The counter holds the receipts stored so far plus the ones this round reported.
        gespeichert += QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size();

        Tdm_datenbank dm(QStringLiteral("pruefen%1").arg(runde));
        dm.HauptdatenbankOeffnen(hauptdatei());
        jederBelegVollstaendig(dm, positionen);
        // Reported sales are stored; at most the one in flight may be there unreported.
        const int belege = wert(dm, "select count(distinct Barverkauf_nr) from Barverkaeufe").toInt();
        // For example, with 40 receipts from earlier rounds and 25 reported now, the database must
        // hold 65 or 66 receipts.
        EXPECT_GE(belege, gespeichert);
        EXPECT_LE(belege, gespeichert + 1);
        // Taking the database count lets an unreported sale that was kept count in the next
        // round's bounds.
        gespeichert = belege;
    }
    EXPECT_GT(gespeichert, 0);
}

TEST_F(Mehrplatz, VierKassenMitEigenerKarteAufEinemServer) {
    // Four registers that write concurrently into one SQLite file are only tested in the
    // shared-file tests above, so this test runs only with a database server.
    if (!u.aufServer()) GTEST_SKIP() << "vier Kassen teilen sich einen Datenbankserver";
    const int kassen = 4, verkaeufe = 500, positionen = 3;
    std::vector<std::unique_ptr<QProcess>> laeufe;
    for (int nr = 1; nr <= kassen; ++nr) {
        // Each register its own software card in its data folder.
        QProcess karte;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENPOS_HOME", u.pfad(QStringLiteral("kasse%1").arg(nr)));
        // The variable is removed so that the card tool does not inherit a value from the test's
        // own environment.
        env.remove("ORVENPOS_SIGNATURKARTE");
        karte.setProcessEnvironment(env);
        karte.start(ORVENPOS_BIN_DIR "/ATrustRegistrierkasseExe", {"--card_init"});
        ASSERT_TRUE(karte.waitForFinished(30000));
        ASSERT_EQ(karte.exitCode(), 0) << karte.readAllStandardError().constData();
    }
    // Each register gets the ID KASSE-n and the --abrechnen flag. The same ID is later used to
    // check that register's chain.
    for (int nr = 1; nr <= kassen; ++nr)
        laeufe.push_back(kasse(nr, verkaeufe, positionen, {"--at", QStringLiteral("KASSE-%1").arg(nr), "--abrechnen"}));

    QSet<int> nummern;
    QStringList aes;
    int belegeAbgerechnet = 0;
    QSet<int> abrechnungsnummern;
    // The processes are waited on in the order they were started, so the n-th "# aes" line
    // collected belongs to register n.
    for (auto& p : laeufe) {
        ASSERT_TRUE(p->waitForFinished(900000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        int eigene = 0;
        // "# aes X" gives X. "# abrechnung N B" gives the closing number N and the number B of
        // receipts it closed. Other '#' lines are skipped, and any other line is a receipt number.
        for (const QString& zeile : QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList teile = zeile.split(' ');
            if (zeile.startsWith("# aes ")) aes << teile.value(2);
            else if (zeile.startsWith("# abrechnung ")) {
                abrechnungsnummern.insert(teile.value(2).toInt());
                belegeAbgerechnet += teile.value(3).toInt();
            } else if (!zeile.startsWith('#')) {
                // A single set across all registers, so a number drawn twice by two registers
                // shrinks it.
                nummern.insert(zeile.toInt());
                ++eigene;
            }
        }
        EXPECT_EQ(eigene, verkaeufe);
    }
    // 2,000 distinct receipt numbers: none drawn twice across the registers.
    EXPECT_EQ(nummern.size(), kassen * verkaeufe);
    // Four closings with their own numbers; together they closed every receipt (the start receipts included).
    EXPECT_EQ(abrechnungsnummern.size(), kassen);

    Tdm_datenbank dm("pruefen");
    dm.HauptdatenbankOeffnen(hauptdatei());
    const int belege = wert(dm, "select count(distinct Barverkauf_nr) from Barverkaeufe").toInt();
    // Each register stores one receipt more than its sales: 4 × (500 + 1) = 2004.
    EXPECT_EQ(belege, kassen * (verkaeufe + 1));
    EXPECT_EQ(belegeAbgerechnet, belege);
    EXPECT_EQ(wert(dm, "select count(*) from Barverkaeufe where Status = 0").toInt(), 0);
    // Each position row has its own ID, so the count of distinct IDs equals the count of rows.
    EXPECT_EQ(wert(dm, "select count(distinct ID_Barverkaufspositionen) from Barverkaeufe").toInt(),
              wert(dm, "select count(*) from Barverkaeufe").toInt());
    // The closings add up to the sales: each sale is 1 + 2 + 3 = 6.
    EXPECT_EQ(wert(dm, "select sum(Brutto) from TagesabrechnungSummen").toDouble(), kassen * verkaeufe * 6.0);
    // The expected sum is 4 × 500 × 6,00 = 12000, so the start receipts must add nothing to it.
    EXPECT_EQ(wert(dm, "select sum(BarBetrag) from Barverkaeufe where Position_X = 1").toDouble(),
              kassen * verkaeufe * 6.0);
    ASSERT_EQ(aes.size(), kassen);
    for (int nr = 1; nr <= kassen; ++nr) {
        // The report must show no errors, 501 receipts and a turnover of 500 sales × 600 cents.
        const Kettenbericht k =
            KettePruefen(hauptdatei(), QStringLiteral("KASSE-%1").arg(nr), {{1, aes.at(nr - 1).toLatin1()}});
        EXPECT_TRUE(k.fehler.isEmpty()) << "Kasse " << nr << ": " << qPrintable(k.fehler.join('\n'));
        EXPECT_EQ(k.belege, verkaeufe + 1);
        EXPECT_EQ(k.umsatz, verkaeufe * 600);
    }
}
