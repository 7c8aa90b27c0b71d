// The speed-up on a real shop: which closings move, that reports keep their
// results, that an interrupted move never loses or doubles a row, and the whole
// run with backup and compaction by our JETCOMP.
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "closing/Kassenbuch.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Beschleunigung.h"
#include "register/Abschluss.h"
#include "shell/Kasse.h"
#include "shell/Wartung.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using maintenance::Beschleunigung;

namespace {

const QDate kErsterTag(2024, 1, 1);
const QString kWartung = QStringLiteral(ORVENPOS_BIN_DIR "/orvenpos-wartung");
const QString kJetcomp = QStringLiteral(ORVENPOS_BIN_DIR "/JETCOMP");

// `n` daily closings, one per day at 18:00 with one cash sale each, and a
// cash-book row at noon of every day plus one the day before the first.
void tageAnlegen(Testladen& laden, int n) {
    laden.artikel("A", 1, 10.0);
    closing::Tagesabrechnung t(laden.dm(), laden.e());
    auto kassenbuch = [&](const QDateTime& datum, double betrag) {
        laden.dm().haupt().ausfuehren("insert into Kassenbuch (Firma, ID_Kassenbuch, Periode, Datum, Vorgang, "
                                      "EinnahmenBrutto, AusgabenBrutto, Zahlungsart) values (1, ?, 0, ?, 'Einlage', "
                                      "?, 0, 0)",
                                      {laden.dm().NeueKassenbuchID(1), datum, betrag});
    };
    kassenbuch(QDateTime(kErsterTag.addDays(-1), QTime(12, 0)), 100);
    for (int i = 0; i < n; ++i) {
        laden.erfassen("A", QString::number(1 + i % 7) + ",50");
        laden.kasse().abschliessen(kasse::Zahlknopf::Bargeld);
        t.abrechnen(1, 1, QDateTime(kErsterTag.addDays(i), QTime(18, 0)));
        kassenbuch(QDateTime(kErsterTag.addDays(i), QTime(12, 0)), i + 1);
    }
}

// A table's rows in a fixed order, as text: equal texts, equal rows.
QString tabelle(data::Verbindung& v, const QString& name, const QString& ordnung) {
    QString s;
    for (const data::Zeile& z : v.lesen(QStringLiteral("select * from %1 order by %2").arg(name, ordnung))) {
        for (const QVariant& w : z.werte())
            s += w.toString() + QLatin1Char('|');
        s += QLatin1Char('\n');
    }
    return s;
}

QString bestand(data::Verbindung& v) {
    return tabelle(v, "Barverkaeufe", "ID_Barverkaufspositionen") + tabelle(v, "Kassenbuch", "ID_Kassenbuch") +
           tabelle(v, "Tagesabrechnungen", "Tagesabrechnung");
}

int zahl(data::Verbindung& v, const QString& sql) {
    return v.wert(sql).toInt();
}

} // namespace

// With the old closings c1 < ... < cN the bounds are c1, c11, c21, ... short of cN:
// the closings before the largest bound move, and the cash book up to it.
TEST(Beschleunigung, WelcheTagesabrechnungenWandern) {
    struct Fall {
        int abrechnungen, verschoben, kassenbuch;
    };
    const Fall faelle[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 2}, {11, 0, 2}, {12, 10, 12}, {25, 20, 22}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.abrechnungen);
        Testladen laden;
        tageAnlegen(laden, f.abrechnungen);
        data::Verbindung& v = laden.dm().haupt();
        const int zeilen = zahl(v, "select count(*) from Barverkaeufe");
        const int kassenzeilen = zahl(v, "select count(*) from Kassenbuch");
        Beschleunigung b(laden.dm());
        QList<int> schritte;
        EXPECT_EQ(b.verschieben(kErsterTag.addDays(f.abrechnungen + 100), false,
                                [&](int erledigt, int gesamt) { schritte << erledigt * 1000 + gesamt; }),
                  f.verschoben);
        EXPECT_EQ(schritte.size(), f.verschoben);
        EXPECT_EQ(zahl(v, "select count(*) from BarverkaeufeVerschieben"), f.verschoben);
        EXPECT_EQ(zahl(v, "select count(*) from Barverkaeufe") + f.verschoben, zeilen);
        EXPECT_EQ(zahl(v, "select count(*) from Tagesabrechnungen where Verschoben = 1"), f.verschoben);
        // The moved closings are the oldest ones.
        EXPECT_EQ(zahl(v, "select count(*) from Tagesabrechnungen where Verschoben = 1 and TagesabrechnungNummer > " +
                              QString::number(f.verschoben)),
                  0);
        EXPECT_EQ(zahl(v, "select count(*) from KassenbuchVerschieben"), f.kassenbuch);
        EXPECT_EQ(zahl(v, "select count(*) from Kassenbuch") + f.kassenbuch, kassenzeilen);
    }
}

TEST(Beschleunigung, NurAbrechnungenVorDemDatumUndDatumMehrAls60TageZurueck) {
    const QDate heute(2026, 12, 12);
    EXPECT_FALSE(Beschleunigung::datumErlaubt(heute.addDays(-60), heute));
    EXPECT_TRUE(Beschleunigung::datumErlaubt(heute.addDays(-61), heute));
    EXPECT_FALSE(Beschleunigung::datumErlaubt(heute, heute));

    Testladen laden;
    tageAnlegen(laden, 25);
    // Before day 15: 15 old closings, bounds c1 and c11.
    EXPECT_EQ(Beschleunigung(laden.dm()).verschieben(kErsterTag.addDays(15), false), 10);
}

// Lists, sums and the cash book's carry-forward read the same before the move
// and after bringing everything back; while moved, the carry-forward still counts the archive.
TEST(Beschleunigung, BerichteUndUebertragBleiben) {
    Testladen laden;
    tageAnlegen(laden, 30);
    data::Verbindung& v = laden.dm().haupt();
    closing::Tagesabrechnung t(laden.dm(), laden.e());
    closing::Kassenbuch kb(laden.dm(), laden.e(), laden.kasse().zustand());
    const QDate letzter = kErsterTag.addDays(29);
    const auto summen = [&] { return t.SummeTagesabrechnungen(1, 1, 1, kErsterTag, letzter).Brutto; };
    const basis::Geld summeVorher = summen();
    const basis::Geld standVorher = kb.stand(1, letzter, letzter).stand();
    const QString vorher = bestand(v);
    ASSERT_GT(summeVorher, basis::Geld());

    ASSERT_EQ(Beschleunigung(laden.dm()).verschieben(letzter.addDays(1), true), 20);
    EXPECT_EQ(kb.stand(1, letzter, letzter).stand(), standVorher);
    EXPECT_NE(bestand(v), vorher);

    EXPECT_EQ(Beschleunigung(laden.dm()).zurueckholen(), 20);
    EXPECT_EQ(zahl(v, "select count(*) from BarverkaeufeVerschieben"), 0);
    EXPECT_EQ(zahl(v, "select count(*) from KassenbuchVerschieben"), 0);
    EXPECT_EQ(summen(), summeVorher);
    EXPECT_EQ(kb.stand(1, letzter, letzter).stand(), standVorher);
    EXPECT_EQ(bestand(v), vorher);
}

// The move as its own process, killed at random moments: every closing stays
// wholly in one table, no row is lost or doubled, and after bringing all back
// the tables are what they were.
TEST(Beschleunigung, AbgebrochenMitSigkillVerliertUndVerdoppeltNichts) {
    QTemporaryDir ordner;
    const QString vorlage = ordner.filePath("vorlage.db");
    {
        Testladen laden;
        NUR_SQLITE(laden.u) << ": kills the move on copies of the database file";
        tageAnlegen(laden, 120);
        laden.dm().haupt().ausfuehren("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(QFile::copy(laden.u.datenordner() + "/ZumoVarelo.db", vorlage));
    }
    QString vorher;
    int zeilen = 0, kassenzeilen = 0;
    {
        data::Tdm_datenbank dm;
        dm.HauptdatenbankOeffnen(vorlage);
        vorher = bestand(dm.haupt());
        zeilen = zahl(dm.haupt(), "select count(*) from Barverkaeufe");
        kassenzeilen = zahl(dm.haupt(), "select count(*) from Kassenbuch");
    }
    const auto lauf = [&](const QString& db, const QStringList& argumente, int abbruchNachMs) {
        QProcess p;
        p.start(kWartung, argumente);
        EXPECT_TRUE(p.waitForStarted());
        if (abbruchNachMs >= 0) {
            QThread::msleep(abbruchNachMs);
            p.kill(); // SIGKILL
        }
        p.waitForFinished(60000);
        Q_UNUSED(db);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // A whole run first, to learn how long it takes.
    const QString ganz = ordner.filePath("ganz.db");
    ASSERT_TRUE(QFile::copy(vorlage, ganz));
    QElapsedTimer uhr;
    uhr.start();
    ASSERT_EQ(lauf(ganz, {"verschieben", ganz, "2025-01-01"}, -1), 0);
    const int dauer = int(uhr.elapsed());

    const quint32 saat = QRandomGenerator::global()->generate();
    QRandomGenerator zufall(saat);
    int mittendrin = 0;
    for (int versuch = 0; versuch < 6; ++versuch) {
        SCOPED_TRACE(
            QStringLiteral("Saat %1, Versuch %2, Dauer %3 ms").arg(saat).arg(versuch).arg(dauer).toStdString());
        const QString db = ordner.filePath(QStringLiteral("versuch%1.db").arg(versuch));
        ASSERT_TRUE(QFile::copy(vorlage, db));
        lauf(db, {"verschieben", db, "2025-01-01"}, int(zufall.bounded(dauer / 10, dauer)));
        {
            data::Tdm_datenbank dm;
            dm.HauptdatenbankOeffnen(db);
            data::Verbindung& v = dm.haupt();
            EXPECT_EQ(v.wert("PRAGMA integrity_check").toString(), "ok");
            const int archiv = zahl(v, "select count(*) from BarverkaeufeVerschieben");
            if (archiv > 0 && archiv < 110) ++mittendrin;
            EXPECT_EQ(zahl(v, "select count(*) from (select ID_Barverkaufspositionen from Barverkaeufe union "
                              "select ID_Barverkaufspositionen from BarverkaeufeVerschieben)"),
                      zeilen);
            EXPECT_EQ(zahl(v, "select count(*) from Barverkaeufe") + archiv, zeilen);
            EXPECT_EQ(zahl(v, "select count(*) from (select ID_Kassenbuch from Kassenbuch union select ID_Kassenbuch "
                              "from KassenbuchVerschieben)"),
                      kassenzeilen);
            EXPECT_EQ(zahl(v, "select count(*) from Kassenbuch") +
                          zahl(v, "select count(*) from KassenbuchVerschieben"),
                      kassenzeilen);
            // Every closing wholly in one table, and marked where it is.
            EXPECT_EQ(zahl(v, "select count(*) from (select Tagesabrechnung from Barverkaeufe intersect select "
                              "Tagesabrechnung from BarverkaeufeVerschieben)"),
                      0);
            EXPECT_EQ(zahl(v, "select count(*) from Tagesabrechnungen t where Verschoben = 1 and exists (select 1 "
                              "from Barverkaeufe b where b.Tagesabrechnung = t.Tagesabrechnung)"),
                      0);
            EXPECT_EQ(zahl(v, "select count(*) from Tagesabrechnungen t where Verschoben = 0 and exists (select 1 "
                              "from BarverkaeufeVerschieben b where b.Tagesabrechnung = t.Tagesabrechnung)"),
                      0);
        }
        // Finishing the interrupted move, then bringing everything back.
        ASSERT_EQ(lauf(db, {"verschieben", db, "2025-01-01"}, -1), 0);
        ASSERT_EQ(lauf(db, {"zurueckholen", db}, -1), 0);
        data::Tdm_datenbank dm;
        dm.HauptdatenbankOeffnen(db);
        EXPECT_EQ(bestand(dm.haupt()), vorher);
    }
    // At least one kill hit a move under way (else the test proved nothing).
    EXPECT_GT(mittendrin, 0);
}

// The whole run from the tab: move, backup into "Sicherungen", compaction
// with the old file kept; the register works on afterwards.
TEST(Beschleunigung, MitSicherungUndKomprimierungUndZurueck) {
    Testladen laden;
    NUR_SQLITE(laden.u) << ": the run from the tab backs up and compacts the database file";
    tageAnlegen(laden, 15);
    const QString daten = laden.u.datenordner();
    QStringList status;
    const auto anzeige = [&](const QString& s, int position, int maximum) {
        EXPECT_LE(position, maximum);
        status << s;
    };
    maintenance::Ergebnis e = shell::beschleunigen(laden.kasse(), kErsterTag.addDays(15), kJetcomp, anzeige);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_EQ(e.meldung, "Kasse wurde erfolgreich beschleunigt.");
    EXPECT_EQ(status.first(), "Start.Bitte warten.");
    EXPECT_TRUE(status.contains("Fortschritt 10"));
    EXPECT_EQ(status.last(), "Beschleunigung erfolgreich abgeschlossen");
    EXPECT_TRUE(QFile::exists(daten + "/ZumoVareloOOO.db"));
    EXPECT_EQ(QDir(daten + "/Sicherungen").entryList({"ZumoVarelo*.cab"}, QDir::Files).size(), 1);
    EXPECT_EQ(laden.wert("select count(*) from BarverkaeufeVerschieben").toInt(), 10);
    EXPECT_EQ(laden.protokoll("Kasse wurde beschleunigt."), 1);

    // After the swap the register goes on selling on the compacted file.
    laden.erfassen("A", "3,00");
    laden.kasse().abschliessen(kasse::Zahlknopf::Bargeld);
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe where Status = 0").toInt(), 1);

    status.clear();
    e = shell::zurueckholen(laden.kasse(), kJetcomp, anzeige);
    ASSERT_TRUE(e.ok) << qPrintable(e.meldung);
    EXPECT_EQ(e.meldung, "Daten wurden erfolgreich zurückgeholt.");
    EXPECT_EQ(status.last(), "Daten wurden zurückgeholt");
    EXPECT_EQ(laden.wert("select count(*) from BarverkaeufeVerschieben").toInt(), 0);
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe").toInt(), 16);
    EXPECT_EQ(laden.protokoll("Daten werden zurückgeholt"), 1);
    EXPECT_EQ(laden.protokoll("Daten wurden zurückgeholt"), 1);
}

// A failing compaction: the message carries the program's exit code, the rows
// stay moved, and the register reconnects to the unchanged file.
TEST(Beschleunigung, ScheiterndeKomprimierungMeldetUndVerbindetWieder) {
    Testladen laden;
    NUR_SQLITE(laden.u) << ": compacts the database file";
    tageAnlegen(laden, 12);
    qputenv("JETCOMP_FEHLER", "immer:7");
    const maintenance::Ergebnis e =
        shell::beschleunigen(laden.kasse(), kErsterTag.addDays(15), kJetcomp, [](const QString&, int, int) {});
    qunsetenv("JETCOMP_FEHLER");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.meldung, "Kasse beschleunigen gescheitert.Fehler bei Datenbankreparatur:Fehlercode 7");
    ASSERT_TRUE(laden.dm().hauptOffen());
    EXPECT_EQ(laden.wert("select count(*) from BarverkaeufeVerschieben").toInt(), 10);
    EXPECT_EQ(laden.protokoll("Kasse beschleunigen gescheitert.Fehler bei Datenbankreparatur:Fehlercode 7"), 1);
    EXPECT_FALSE(QFile::exists(laden.u.datenordner() + "/ZumoVareloOOO.db"));
}
