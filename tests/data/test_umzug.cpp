// Moving a shop's SQLite main database onto a server: everything or nothing,
// checked by row counts and amount sums.
#include "Testumgebung.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "tools/Umzug.h"

#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace data;

namespace {

struct Umzug : ::testing::Test {
    Testumgebung u;
    QString datei;
    void SetUp() override {
        if (!u.aufServer()) GTEST_SKIP() << "braucht einen Datenbankserver";
        // A shop of one register: a few receipts, a closing, a cash-book line, an article with a long name.
        datei = u.pfad("laden.db");
        Tdm_datenbank dm("laden");
        dm.HauptdatenbankOeffnen(datei);
        Verbindung& v = dm.haupt();
        for (int nr = 1; nr <= 3; ++nr)
            for (int pos = 1; pos <= 2; ++pos)
                v.ausfuehren("insert into Barverkaeufe (ID_Barverkaufspositionen, Firma, Periode_bv, Barverkauf_nr, "
                             "Position_X, Kassa, Erfassung, Tagesabrechnung, Artikel, Menge, Preis, BarBetrag, "
                             "Umsatzzaehler) values (?, 1, 20240101, ?, ?, 1, ?, ?, 'A', 1, ?, ?, ?)",
                             {nr * 10 + pos, nr, pos, QDateTime(QDate(2024, 5, nr), QTime(10, 0, 7)), Nullzeit(),
                              0.1 * pos, 0.3, qlonglong(3000000000LL) + nr});
        v.ausfuehren("insert into Kassenbuch (Firma, ID_Kassenbuch, Datum, Vorgang, EinnahmenBrutto) "
                     "values (1, 1, '2024-05-01 09:00:00', 'Einlage', 200.05)");
        v.ausfuehren("insert into Artikelstamm (Artikel, Name_AR) values ('Ä1', 'Käse')");
    }
    QVariant aufServer(const QString& sql) {
        Tdm_datenbank ziel("ziel");
        ziel.HauptdatenbankOeffnen(u.hauptdatei());
        return ziel.haupt().wert(sql);
    }
};

} // namespace

TEST_F(Umzug, KopiertJedeTabelleUndPrueftZeilenUndSummen) {
    const umzug::Ergebnis e = umzug::kopieren(datei, u.hauptdatei());
    ASSERT_TRUE(e.ok());
    auto tabelle = [&e](const char* name) {
        for (const auto& t : e.tabellen)
            if (t.tabelle == QLatin1String(name)) return t;
        return umzug::Tabellenvergleich{};
    };
    EXPECT_EQ(tabelle("Barverkaeufe").zeilenZiel, 6);
    // Quantities 6, prices 0.90, amounts 1.80 and twice 3,000,000,001..3 in the turnover counter, to the cent.
    EXPECT_EQ(tabelle("Barverkaeufe").summeZiel, 1800000002070LL);
    EXPECT_EQ(tabelle("Kassenbuch").summeZiel, 20005);
    EXPECT_EQ(tabelle("Firmenstamm").zeilenZiel, 1); // the file's reference rows, not a second set
    // Time stamps, 64-bit counters and non-ASCII text arrive as they were.
    EXPECT_EQ(aufServer("select count(*) from Barverkaeufe where Erfassung = '2024-05-02 10:00:07'").toInt(), 2);
    EXPECT_EQ(aufServer("select max(Umsatzzaehler) from Barverkaeufe").toLongLong(), 3000000003LL);
    EXPECT_EQ(aufServer("select Name_AR from Artikelstamm where Artikel = 'Ä1'").toString(), "Käse");
}

TEST_F(Umzug, NurInEineLeereDatenbankUndGanzOderGarNicht) {
    struct Fall {
        const char* name;
        std::function<void(Umzug&)> vorher;
        int firmenDanach; // rows of the company table on the server afterwards; -1: no tables
    };
    const Fall faelle[] = {
        // A value the server's column cannot hold: the move fails, the server keeps no table.
        {"zu langer Text",
         [](Umzug& t) {
             Tdm_datenbank dm("lang");
             dm.HauptdatenbankOeffnen(t.datei);
             dm.haupt().ausfuehren("update Artikelstamm set Einheit = ?", {QString(40, 'x')});
         },
         -1},
        // A server database already in use is never overwritten.
        {"Ziel nicht leer", [](Umzug& t) { Tdm_datenbank("belegt").HauptdatenbankOeffnen(t.u.hauptdatei()); }, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        f.vorher(*this);
        EXPECT_THROW(umzug::kopieren(datei, u.hauptdatei()), basis::Fehler);
        Verbindung v("nachher");
        v.oeffnenPostgres(QUrl(u.hauptdatei()));
        if (f.firmenDanach < 0)
            EXPECT_FALSE(v.tabelleVorhanden("Firmenstamm"));
        else
            EXPECT_EQ(v.wert("select count(*) from Firmenstamm").toInt(), f.firmenDanach);
        EXPECT_FALSE(v.tabelleVorhanden("Barverkaeufe") && v.wert("select count(*) from Barverkaeufe").toInt() > 0);
    }
}
