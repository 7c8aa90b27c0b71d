// The DEP export of a shop in the Austrian mode on the real card program:
// groups, chain order, valid JSON whatever the stored texts hold, and the
// check that holds the signed amounts against the stored rows.
#include "Pruefer.h"
#include "RksvLaden.h"
#include "basis/Einstellungen.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "export/Dep.h"
#include "fiscal/rksv/Rksv.h"
#include "maintenance/Beschleunigung.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using kasse::Zahlknopf;

namespace {

// Builds a DEP order from the shop's settings for the given dates, today by default. The output is
// redirected into the test folder so each test finds it at a known path.
exporte::DepAuftrag auftrag(Testladen& l, QDate von = QDate::currentDate(), QDate bis = QDate::currentDate()) {
    exporte::DepAuftrag a = exporte::DepAuftragAus(l.e(), l.u.datenordner(), von, bis);
    a.datei = l.u.pfad("dep.json");
    return a;
}

// Reads a JSON file. Open or parse failures are recorded as test failures but still return an
// empty object, so the caller's own assertions report the missing content.
QJsonObject json(const QString& datei) {
    QFile f(datei);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(datei);
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &e);
    EXPECT_FALSE(d.isNull()) << qPrintable(e.errorString());
    return d.object();
}

// Drops messages about the turnover counter. Those counters cannot be read when the register's AES
// key changed with the new card.
QStringList ohneZaehler(const QStringList& probleme) {
    QStringList l;
    for (const QString& p : probleme)
        if (!p.contains(QStringLiteral("Umsatzzähler"))) l << p;
    return l;
}

} // namespace

TEST(DepExport, ZweiZertifikateGebenZweiGruppenInKettenfolge) {
    RksvLaden l;
    // The start receipt opens the first group. Receipt numbers are collected in sale order to
    // compare against the order of the export.
    QList<int> erste{l.startbeleg().nummer};
    for (const char* preis : {"2,50", "7", "1,10"})
        erste << l.verkaufen(Zahlknopf::Bargeld, {{"A20", preis}, {"B10", "1"}}).nummer;
    // The certificate of the first sale identifies the first card's group.
    const QString zert1 =
        l.wert("select Signaturzertifikat from Barverkaeufe where Barverkauf_nr = ?", {erste[1]}).toString();
    // A new card; the register keeps its AES key.
    const QString aes = l.aes();
    // A new card is initialised and the old key is set again before the restart. Whether the
    // register really kept it is checked below through l.aes().
    l.rksv().neueKarte();
    ASSERT_EQ(Kartenprogramm({"--card_init", "--force"}), 0);
    l.e().setzen("ed_benutzerschluessel.Text", aes);
    l.neustarten();
    QList<int> zweite;
    for (const char* preis : {"4,20", "1"})
        zweite << l.verkaufen(Zahlknopf::Kreditkarte, {{"C13", preis}}).nummer;

    const exporte::DepAuftrag a = auftrag(l);
    const exporte::DepErgebnis r = exporte::DepExport(l.dm()).ausfuehren(a);
    EXPECT_EQ(r.meldung, "Exportdatei DEPExport befindet sich im Ordner " + QFileInfo(a.datei).absolutePath() + "!");
    EXPECT_EQ(r.gruppen, 2);
    EXPECT_EQ(r.belege, erste.size() + zweite.size());
    const QJsonArray gruppen = json(a.datei).value("Belege-Gruppe").toArray();
    ASSERT_EQ(gruppen.size(), 2);
    EXPECT_EQ(gruppen[0].toObject().value("Signaturzertifikat").toString(), zert1);
    EXPECT_NE(gruppen[1].toObject().value("Signaturzertifikat").toString(), zert1);
    // Each group must hold exactly its card's receipts, in the order sold, each as the JWS stored
    // with the receipt.
    const QList<QList<int>> nummern{erste, zweite};
    for (int g = 0; g < 2; ++g) {
        const QJsonArray belege = gruppen[g].toObject().value("Belege-kompakt").toArray();
        ASSERT_EQ(belege.size(), nummern[g].size());
        for (int i = 0; i < belege.size(); ++i)
            EXPECT_EQ(
                belege[i].toString(),
                l.wert("select JWSSignatur from Barverkaeufe where Barverkauf_nr = ?", {nummern[g][i]}).toString());
    }
    // The container needs one entry per signing certificate, here one per card.
    EXPECT_EQ(json(r.kryptodatei).value("certificateOrPublicKeyMap").toObject().size(), 2);
    // With the key unchanged, both the export's own check and the independent DepPruefen must find
    // nothing.
    if (l.aes() == aes) {
        EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
        const DepBefund b = DepPruefen(r.datei, r.kryptodatei);
        EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    } else {
        // A register that took a new key with the card: only the old counters cannot be read.
        EXPECT_TRUE(ohneZaehler(r.pruefung.fehler).isEmpty()) << qPrintable(r.pruefung.fehler.join('\n'));
        const DepBefund b = DepPruefen(r.datei, r.kryptodatei);
        EXPECT_TRUE(ohneZaehler(b.probleme).isEmpty()) << qPrintable(b.probleme.join('\n'));
    }
}

TEST(DepExport, OhneSignierteBelegeKeineDaten) {
    {
        Testladen ohneRksv; // receipts keep "A" where the signature goes
        ohneRksv.artikel("A", 1, 2.0);
        ohneRksv.verkauf().NeuerVerkauf();
        ohneRksv.erfassen("A", "2");
        ohneRksv.kasse().abschliessen(Zahlknopf::Bargeld);
        // The export must throw with exactly this message and leave no output file behind.
        try {
            exporte::DepExport(ohneRksv.dm()).ausfuehren(auftrag(ohneRksv));
            ADD_FAILURE();
        } catch (const basis::Fehler& f) {
            EXPECT_EQ(f.text(), "keine Daten für Export!");
        }
        EXPECT_FALSE(QFile::exists(ohneRksv.u.pfad("dep.json")));
    }
    RksvLaden l;
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
    // A signed shop whose receipts all carry the unsigned marker as certificate also counts as
    // having no data.
    l.wert("update Barverkaeufe set Signaturzertifikat = 'A'");
    try {
        exporte::DepExport(l.dm()).ausfuehren(auftrag(l));
        ADD_FAILURE();
    } catch (const basis::Fehler& f) {
        EXPECT_EQ(f.text(), "keine Daten für Export!");
    }
}

// The range starts inside the chain: the first receipt is chained to one before it.
TEST(DepExport, ZeitraumMittenInDerKette) {
    RksvLaden l;
    l.startbeleg();
    const int gestern = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "3"}}).nummer;
    // Moves the start receipt and the first sale to yesterday, so today's range holds only the
    // credit note and the last sale.
    l.wert("update Barverkaeufe set Erfassung = ? where Barverkauf_nr <= ?",
           {l.dm().dialekt().zeit(QDateTime::currentDateTime().addDays(-1)), gestern});
    l.verkaufen(Zahlknopf::Gutschrift, {{"B10", "2"}});
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}, {"D0", "1"}});
    const exporte::DepErgebnis r = exporte::DepExport(l.dm()).ausfuehren(auftrag(l));
    EXPECT_EQ(r.belege, 2);
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    const QString vorher = l.wert("select JWSSignatur from Barverkaeufe where Barverkauf_nr = ?", {gestern}).toString();
    // The checker gets yesterday's last JWS and its counter of 300 cents, so chaining and counters
    // can continue mid-chain.
    const DepBefund b = DepPruefen(r.datei, r.kryptodatei, vorher, 300);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.umsatz, 300 - 200 + 200); // a credit note counts negative
}

TEST(DepExport, AnfuehrungszeichenUndZeilenumbruchBleibenGueltigesJson) {
    RksvLaden l;
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
    // A quote, CR LF and a trailing backslash must all be escaped in the JSON and come back
    // unchanged.
    const QString text = "Stelle \"A\"\r\nzweite Zeile\\";
    l.wert("update Barverkaeufe set Zertifizierungsstellen = ?", {text});
    const exporte::DepErgebnis r = exporte::DepExport(l.dm()).ausfuehren(auftrag(l));
    const QJsonArray gruppen = json(r.datei).value("Belege-Gruppe").toArray();
    ASSERT_EQ(gruppen.size(), 1);
    EXPECT_EQ(gruppen[0].toObject().value("Zertifizierungsstellen").toArray().first().toString(), text);
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
}

TEST(DepExport, PruefungFindetGeaendertenBetrag) {
    // Each case changes one stored receipt after it was signed: once its total, once only the
    // split between VAT classes.
    const struct {
        const char* name;
        const char* sql;
    } faelle[] = {
        {"Betrag", "update Barverkaeufe set BarBetrag = BarBetrag + 1 where Barverkauf_nr = ?"},
        // The same total, one euro moved from one VAT class to another.
        {"Steuersatz", "update Barverkaeufe set NettoABetrag = NettoABetrag - 1, NettoBBetrag = NettoBBetrag + 1 "
                       "where Barverkauf_nr = ?"},
    };
    for (const auto& f : faelle) {
        RksvLaden l;
        l.startbeleg();
        l.verkaufen(Zahlknopf::Bargeld, {{"A20", "5"}});
        const int bon = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "2,50"}, {"B10", "1,10"}}).nummer;
        l.wert(f.sql, {bon});
        const exporte::DepErgebnis r = exporte::DepExport(l.dm()).ausfuehren(auftrag(l));
        // Every reported error must name the changed receipt, so the untouched receipts pass. The
        // report file written with the export must name it too.
        ASSERT_FALSE(r.pruefung.ok()) << f.name;
        for (const QString& t : r.pruefung.fehler)
            EXPECT_TRUE(t.startsWith(QStringLiteral("Beleg 20120101-%1: ").arg(bon))) << qPrintable(t);
        QFile bericht(r.berichtdatei);
        ASSERT_TRUE(bericht.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(bericht.readAll()).contains(QStringLiteral("20120101-%1").arg(bon)));
    }
}

// Receipts whose closings the speed-up moved to the archive keep their place in the chain.
TEST(DepExport, ArchivierteAbschluesse) {
    RksvLaden l;
    QStringList nummern{QString::number(l.startbeleg().nummer)};
    const QDateTime jetzt = QDateTime::currentDateTime();
    // Twelve sales, each followed at once by a closing stamped 20 down to 9 seconds in the past,
    // alternating between the two amounts.
    for (int i = 0; i < 12; ++i) {
        nummern << QString::number(l.verkaufen(Zahlknopf::Bargeld, {{"A20", i % 2 ? "1,10" : "2"}}).nummer);
        closing::Tagesabrechnung(l.dm(), l.e()).abrechnen(1, 1, jetzt.addSecs(i - 20));
    }
    // With a cutoff of tomorrow, the speed-up must report 10 and leave at least ten distinct
    // receipts in the archive table. Their receipts must still appear in the export's chain.
    ASSERT_EQ(maintenance::Beschleunigung(l.dm()).verschieben(QDate::currentDate().addDays(1), false), 10);
    ASSERT_GE(l.wert("select count(distinct Barverkauf_nr) from BarverkaeufeVerschieben").toInt(), 10);

    const exporte::DepAuftrag a = auftrag(l);
    const exporte::DepErgebnis r = exporte::DepExport(l.dm()).ausfuehren(a);
    EXPECT_EQ(r.belege, nummern.size());
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    const DepBefund b = DepPruefen(r.datei, r.kryptodatei);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.belege, nummern.size());
    // The container written alone knows the archived receipts' certificate too.
    exporte::DepAuftrag nurKrypto = a;
    nurKrypto.datei = l.u.pfad("krypto.json");
    // With the live table emptied, the container written alone must still find the certificate
    // through the archived receipts.
    l.wert("delete from Barverkaeufe");
    exporte::DepExport(l.dm()).kryptoSchreiben(nurKrypto);
    EXPECT_EQ(json(nurKrypto.datei).value("certificateOrPublicKeyMap").toObject().size(), 1);
}
