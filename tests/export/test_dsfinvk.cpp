// The DSFinV-K export of a shop in the German mode on the real device
// library: what it writes, what stops it, and what its check catches.
#include "Pruefer.h"
#include "Testladen.h"
#include "TseGeraet.h"
#include "basis/Einstellungen.h"
#include "closing/Storno.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "export/Dsfinvk.h"
#include "fiscal/tse/Betrieb.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

using kasse::Zahlknopf;

namespace {

QString lesen(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct DsfinvkTest : ::testing::Test {
    TseGeraet geraet;
    std::unique_ptr<Testladen> laden;
    QString ordner;

    void SetUp() override {
        ordner = geraet.pfad("finanzpruefung");
        QDir().mkpath(ordner);
        laden.reset(); // one register at a time on the device
        laden = std::make_unique<Testladen>([&](basis::Einstellungen& e) {
            e.setzen("sw_kassensichv.StateOn", true);
            e.setzen("ed_laufwerk.Text", geraet.mount());
            e.setzen("ed_dsfinv.Text", ordner);
            e.setzen("ed_firmennummer.Text", "12/345/67890");
        });
        laden->artikel("A", 1, 1.0);
        laden->artikel("B", 2, 1.0);
    }
    shell::Kasse& kasse() { return laden->kasse(); }
    int verkaufen(Zahlknopf knopf, const QList<std::pair<const char*, const char*>>& posten) {
        laden->verkauf().NeuerVerkauf();
        for (const auto& [artikel, preis] : posten)
            laden->erfassen(artikel, QString::fromUtf8(preis));
        return kasse().abschliessen(knopf).nummer;
    }
    void abrechnen() {
        closing::Tagesabrechnung(kasse().datenbank(), kasse().einstellungen())
            .abrechnen(1, 1, QDateTime::currentDateTime());
    }
    exporte::DsfinvkAuftrag auftrag(QDate von, QDate bis) {
        exporte::DsfinvkAuftrag a = exporte::DsfinvkAuftragAus(kasse().einstellungen());
        a.von = von;
        a.bis = bis;
        return a;
    }
    exporte::Exportergebnis exportieren(const exporte::DsfinvkAuftrag& a) {
        return exporte::DsfinvkExport(kasse().datenbank(), kasse().einstellungen()).ausfuehren(a);
    }
    exporte::DsfinvkAuftrag mitGeraet(QDate von = QDate::currentDate(), QDate bis = QDate::currentDate()) {
        exporte::DsfinvkAuftrag a = auftrag(von, bis);
        a.tse.publicKey = kasse().tse().daten().publicKey;
        a.tse.zertifikat = kasse().tse().daten().zertifikat;
        a.tse = exporte::TsedatenErgaenzen(a.tse, kasse().datenbank(), a);
        return a;
    }
    CsvDatei datei(const char* name) { return CsvLesen(QDir(ordner).filePath(name)); }
};

TEST_F(DsfinvkTest, ZeitraumOhneAbschluesseGibtNurKopfzeilenUndIndex) {
    verkaufen(Zahlknopf::Bargeld, {{"A", "2,50"}});
    abrechnen();
    const exporte::Exportergebnis r = exportieren(mitGeraet(QDate(2000, 1, 1), QDate(2000, 1, 31)));
    EXPECT_EQ(r.meldung, "Die Exportdateien für den DSFinV-K Export finden Sie im Ordner: " + ordner);
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    for (const QString& name : VeroeffentlichteSpalten().keys()) {
        const CsvDatei d = CsvLesen(QDir(ordner).filePath(name));
        EXPECT_EQ(d.kopf, VeroeffentlichteSpalten().value(name)) << qPrintable(name);
        EXPECT_TRUE(d.zeilen.isEmpty()) << qPrintable(name);
    }
    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ordner);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_TRUE(lesen(QDir(ordner).filePath("Pruefbericht.txt")).contains("Ergebnis: in Ordnung"));
}

TEST_F(DsfinvkTest, VorpruefungenHaltenDenExportAuf) {
    struct Fall {
        const char* name;
        std::function<void(DsfinvkTest&, exporte::DsfinvkAuftrag&)> vorher;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"TSE aus", [](DsfinvkTest& t, auto&) { t.kasse().einstellungen().setzen("sw_kassensichv.StateOn", false); },
         "TSE muß zuerst aktiviert werden!"},
        {"offener Beleg",
         [](DsfinvkTest& t, auto&) {
             t.verkaufen(Zahlknopf::Bargeld, {{"A", "1"}});
         },
         "Bitte zuerst die Tagesabrechnung machen!"},
        {"Ordner fehlt", [](DsfinvkTest& t, exporte::DsfinvkAuftrag& a) { a.ordner = t.geraet.pfad("gibtsnicht"); },
         "Ordner für Exportablage existiert nicht!"},
    };
    for (const Fall& f : faelle) {
        SetUp();
        exporte::DsfinvkAuftrag a = mitGeraet();
        f.vorher(*this, a);
        try {
            exportieren(a);
            ADD_FAILURE() << f.name;
        } catch (const basis::Fehler& x) {
            EXPECT_EQ(x.text(), QString::fromUtf8(f.meldung)) << f.name;
        }
        EXPECT_TRUE(QDir(ordner).entryList(QDir::Files).isEmpty()) << f.name << ": nothing written";
        laden.reset();
    }
}

// Cash and card, a cancellation, a receipt the TSE could not sign, a stale
// file from an earlier export: the folder passes the auditor's checks.
TEST_F(DsfinvkTest, VerkaeufeStornoUndBelegOhneTse) {
    const int bar = verkaufen(Zahlknopf::Bargeld, {{"A", "12,50"}, {"B", "3,30"}, {"B", "3,30"}});
    const int karte = verkaufen(Zahlknopf::Kreditkarte, {{"A", "7"}});
    const int ohne = verkaufen(Zahlknopf::Bargeld, {{"B", "1,10"}});
    kasse().storno().stornieren(1, 20120101, bar, QDateTime::currentDateTime());
    const int storno = laden->wert("select max(Barverkauf_nr) from Barverkaeufe").toInt();
    // Stored while the TSE was out.
    laden->wert("update Barverkaeufe set JWSString = '', hashTransactionItems = '', sig = '' where "
                "Barverkauf_nr = ?",
                {ohne});
    abrechnen();
    QFile alt(QDir(ordner).filePath("references.csv"));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt\r\n");
    alt.close();

    const exporte::Exportergebnis r = exportieren(mitGeraet());
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    EXPECT_EQ(r.pruefung.belege, 4);
    EXPECT_EQ(r.pruefung.signaturen, 3);
    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ordner);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.belege, 4);
    EXPECT_EQ(b.signaturen, 3);
    EXPECT_TRUE(datei("references.csv").zeilen.isEmpty());

    const CsvDatei tr = datei("transactions.csv"), tt = datei("transactions_tse.csv"), dp = datei("datapayment.csv"),
                   ab = datei("cashpointclosing.csv"), lv = datei("lines_vat.csv");
    QHash<QString, QStringList> bon, tse, zahlung;
    for (const QStringList& z : tr.zeilen)
        bon.insert(tr.wert(z, "BON_ID"), z);
    for (const QStringList& z : tt.zeilen)
        tse.insert(tt.wert(z, "BON_ID"), z);
    for (const QStringList& z : dp.zeilen)
        zahlung.insert(dp.wert(z, "BON_ID"), z);
    EXPECT_EQ(tr.wert(bon.value(QString::number(bar)), "UMS_BRUTTO"), "19.10");
    EXPECT_EQ(tr.wert(bon.value(QString::number(storno)), "UMS_BRUTTO"), "-19.10");
    EXPECT_EQ(dp.wert(zahlung.value(QString::number(storno)), "ZAHLWAEH_BETRAG"), "-19.10");
    EXPECT_EQ(dp.wert(zahlung.value(QString::number(karte)), "ZAHLART_TYP"), "Kreditkarte");
    EXPECT_EQ(tt.wert(tse.value(QString::number(ohne)), "TSE_TA_FEHLER"), "ohne TSE");
    EXPECT_TRUE(tt.wert(tse.value(QString::number(ohne)), "TSE_TA_SIG").isEmpty());
    EXPECT_EQ(tt.wert(tse.value(QString::number(karte)), "TSE_VORGANGSDATEN"),
              "Beleg^7.00_0.00_0.00_0.00_0.00^7.00:Unbar");
    qint64 negativ = 0;
    for (const QStringList& z : lv.zeilen)
        if (lv.wert(z, "BON_ID") == QString::number(storno)) negativ += lv.wert(z, "POS_BRUTTO").startsWith('-');
    EXPECT_EQ(negativ, 3);
    ASSERT_EQ(ab.zeilen.size(), 1);
    EXPECT_EQ(ab.wert(ab.zeilen[0], "LAND"), "DEU");
    EXPECT_EQ(ab.wert(ab.zeilen[0], "STNR"), "12/345/67890");
    EXPECT_EQ(ab.wert(ab.zeilen[0], "Z_SE_ZAHLUNGEN"), "8.10");
}

TEST_F(DsfinvkTest, ZertifikatInTeilenZuTausendZeichen) {
    verkaufen(Zahlknopf::Bargeld, {{"A", "1"}});
    abrechnen();
    const struct {
        int laenge;
        QList<int> teile;
    } faelle[] = {{1500, {1000, 500}}, {2500, {1000, 1000, 500}}, {0, {0, 0}}};
    for (const auto& f : faelle) {
        exporte::DsfinvkAuftrag a = mitGeraet();
        a.tse.zertifikat = QString(f.laenge, 'M');
        const exporte::Exportergebnis r = exportieren(a);
        EXPECT_TRUE(r.pruefung.ok()) << f.laenge;
        const CsvDatei t = datei("tse.csv");
        ASSERT_EQ(t.zeilen.size(), 1);
        const qsizetype erste = t.kopf.indexOf("TSE_ZERTIFIKAT_I");
        ASSERT_EQ(t.kopf.size() - erste, f.teile.size()) << f.laenge;
        for (int i = 0; i < f.teile.size(); ++i)
            EXPECT_EQ(t.zeilen[0][erste + i].size(), f.teile[i]) << f.laenge;
        const DsfinvkBefund b = DsfinvkOrdnerPruefen(ordner);
        EXPECT_TRUE(b.probleme.isEmpty()) << f.laenge << qPrintable(b.probleme.join('\n'));
    }
}

// A row changed in the database after the receipt was signed and closed.
TEST_F(DsfinvkTest, PruefungFindetGeaenderteZeilen) {
    const struct {
        const char* name;
        const char* sql;
    } faelle[] = {
        {"Betrag des Belegs", "update Barverkaeufe set BarBetrag = BarBetrag + 1 where Barverkauf_nr = ?"},
        {"Preis einer Position",
         "update Barverkaeufe set Preis = Preis - 0.5 where Barverkauf_nr = ? and Position_X = 1"},
        {"Steuer des Belegs", "update Barverkaeufe set MWSTABetrag = MWSTABetrag + 0.01 where Barverkauf_nr = ?"},
    };
    for (const auto& f : faelle) {
        SetUp();
        verkaufen(Zahlknopf::Bargeld, {{"A", "4"}});
        const int bon = verkaufen(Zahlknopf::Bargeld, {{"A", "2,50"}, {"B", "1"}});
        abrechnen();
        laden->wert(f.sql, {bon});
        const exporte::Exportergebnis r = exportieren(mitGeraet());
        ASSERT_FALSE(r.pruefung.ok()) << f.name;
        for (const QString& text : r.pruefung.fehler)
            EXPECT_TRUE(text.startsWith(QStringLiteral("Beleg %1 ").arg(bon)) || text.startsWith("Abschluss"))
                << f.name << ": " << qPrintable(text);
        EXPECT_TRUE(lesen(r.berichtdatei).contains(QStringLiteral("Beleg %1 ").arg(bon))) << f.name;
        laden.reset();
    }
}

} // namespace
