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
#include "fiscal/tse/Belegdaten.h"
#include "fiscal/tse/Betrieb.h"
#include "fiscal/tse/TTSESwissBit.h"
#include "maintenance/Beschleunigung.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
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

    // Runs before each test, and the loop tests also call it themselves so that each case starts
    // from a new shop with an empty receipt history.
    void SetUp() override {
        ordner = geraet.pfad("finanzpruefung");
        QDir().mkpath(ordner);
        // In a plain assignment the new Testladen would be built before the old one is released,
        // so reset() destroys the old shop first.
        laden.reset(); // one register at a time on the device
        // Switches the TSE on, points the drive and export folder at the device, and sets the firm
        // number. The tests expect this firm number as STNR of a closing made with these settings.
        laden = std::make_unique<Testladen>([&](basis::Einstellungen& e) {
            e.setzen("sw_kassensichv.StateOn", true);
            e.setzen("ed_laufwerk.Text", geraet.mount());
            e.setzen("ed_dsfinv.Text", ordner);
            e.setzen("ed_firmennummer.Text", "12/345/67890");
        });
        // The VAT test expects sales of A and B to fall under two different VAT keys.
        laden->artikel("A", 1, 1.0);
        laden->artikel("B", 2, 1.0);
    }
    shell::Kasse& kasse() { return laden->kasse(); }
    // Starts a new sale and records each article with its price text in German decimal-comma form.
    // It then closes the sale with the given pay button and returns the receipt number.
    int verkaufen(Zahlknopf knopf, const QList<std::pair<const char*, const char*>>& posten) {
        laden->verkauf().NeuerVerkauf();
        for (const auto& [artikel, preis] : posten)
            laden->erfassen(artikel, QString::fromUtf8(preis));
        return kasse().abschliessen(knopf).nummer;
    }
    // Tests pass explicit times, a few seconds apart, to make two closings in one run and decide
    // which closing takes which records.
    void abrechnen(const QDateTime& zeit = QDateTime::currentDateTime()) {
        closing::Tagesabrechnung(kasse().datenbank(), kasse().einstellungen()).abrechnen(1, 1, zeit);
    }
    // A TSE transaction without a receipt (a cash movement, an abandoned sale),
    // signed by the device and stored as the register stores it; its number.
    qint64 tseTransaktion(const char* art, const char* bonTyp, const char* vorgangsart, const QString& prozessdaten,
                          const char* gvTyp, const char* gvName, const char* betrag, const char* angestellte = "") {
        // Runs one start and finish pair on the device with the given process type, then writes
        // the row by hand the way the register stores it.
        tse::TTSESwissBit& g = *kasse().tse().geraet();
        basis::Einstellungen& e = kasse().einstellungen();
        tse::Transaktionsdaten t;
        t.clientId = e.text("ed_kassenID2.Text").trimmed();
        t.prozessdaten = prozessdaten;
        // The process type is passed at start and at finish, so the signature covers it.
        const tse::TTransaktionStart start = g.TransactionStart(t.clientId, {}, QLatin1String(vorgangsart));
        const tse::TTransaktionEnde ende = g.TransactionFinish(t.clientId, start.transaktionsnummer,
                                                               QLatin1String(vorgangsart), prozessdaten.toUtf8());
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_EQ(ende.ergebnis, 0);
        t.transaktionsnummer = start.transaktionsnummer;
        t.signaturzaehler = ende.signaturzaehler;
        // Uses the comma operator to make two assignments in one statement.
        t.startzeit = start.logzeit, t.endzeit = ende.logzeit;
        t.algorithmus = e.text("ed_algorithmus.Text");
        t.signatur = ende.signatur;
        t.publicKey = kasse().tse().daten().publicKey;
        // QrText builds the signed text from the transaction. Its third ';'-separated field is
        // replaced so the stored JWSString carries the process type actually signed.
        QStringList qr = tse::QrText(t).split(';');
        qr[2] = QLatin1String(vorgangsart);
        const data::SqlDialect& d = kasse().datenbank().dialekt();
        // The ID is the current maximum plus one, and coalesce gives the first row 1. The closing
        // date stays at 1899-12-30 and its number at 0; the tests then expect the next abrechnen
        // to claim the row.
        laden->wert("insert into TseTransaktionen (Firma, Kassa, ID_TseTransaktion, Art, BonTyp, ClientID, "
                    "TransaktionsNr, Vorgangsart, Prozessdaten, TseStart, TseEnde, Signaturzaehler, JWSString, GvTyp, "
                    "GvName, Betrag, Umsatzsteuer, EnthalteneUmsatzsteuer, Erfassung, Angestellte, Status, "
                    "Tagesabrechnung, TagesabrechnungNummer) values (1, 1, (select coalesce(max(ID_TseTransaktion), "
                    "0) + 1 from TseTransaktionen), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 0, ?, 0)",
                    {art, bonTyp, t.clientId, t.transaktionsnummer, vorgangsart, prozessdaten,
                     tse::Zeittext(t.startzeit), tse::Zeittext(t.endzeit), t.signaturzaehler, qr.join(';'), gvTyp,
                     gvName, G(betrag).alsDouble(), d.zeit(QDateTime::currentDateTime()), angestellte,
                     d.zeit(QDateTime(QDate(1899, 12, 30), QTime(0, 0)))});
        // The transaction number is what the tests look up as BON_NR and, with a "T" prefix, as
        // BON_ID.
        return t.transaktionsnummer;
    }
    // The cash movement's process data as the register signs it.
    QString bewegung(const char* betrag) {
        return tse::Betrieb::Kassenbewegungsdaten(G(betrag), basis::Prozent(),
                                                  kasse().einstellungen().MwStSaetzeLesen());
    }
    // Starts from the order the settings describe and overrides only the date range.
    exporte::DsfinvkAuftrag auftrag(QDate von, QDate bis) {
        exporte::DsfinvkAuftrag a = exporte::DsfinvkAuftragAus(kasse().einstellungen());
        a.von = von;
        a.bis = bis;
        return a;
    }
    // The pre-checks throw basis::Fehler instead of returning, as the pre-check test expects.
    exporte::Exportergebnis exportieren(const exporte::DsfinvkAuftrag& a) {
        return exporte::DsfinvkExport(kasse().datenbank(), kasse().einstellungen()).ausfuehren(a);
    }
    // Adds the device's public key and certificate, then lets TsedatenErgaenzen complete the TSE
    // data from the database. With the default range of today, only today's closings are exported.
    exporte::DsfinvkAuftrag mitGeraet(QDate von = QDate::currentDate(), QDate bis = QDate::currentDate()) {
        exporte::DsfinvkAuftrag a = auftrag(von, bis);
        a.tse.publicKey = kasse().tse().daten().publicKey;
        a.tse.zertifikat = kasse().tse().daten().zertifikat;
        a.tse = exporte::TsedatenErgaenzen(a.tse, kasse().datenbank(), a);
        return a;
    }
    // Reads one written CSV from the export folder by file name.
    CsvDatei datei(const char* name) { return CsvLesen(QDir(ordner).filePath(name)); }
};

// The sale is closed today but exported over a range that holds no closing. Every published file
// must still be written with exactly its published header and no rows, and both checks must pass.
TEST_F(DsfinvkTest, ZeitraumOhneAbschluesseGibtNurKopfzeilenUndIndex) {
    verkaufen(Zahlknopf::Bargeld, {{"A", "2,50"}});
    abrechnen();
    const exporte::Exportergebnis r = exportieren(mitGeraet(QDate(2000, 1, 1), QDate(2000, 1, 31)));
    EXPECT_EQ(r.meldung, "Die Exportdateien für den DSFinV-K Export finden Sie im Ordner: " + ordner);
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    // Each published file name is read back from the folder, so a file left out of the export
    // would fail here.
    for (const QString& name : VeroeffentlichteSpalten().keys()) {
        const CsvDatei d = CsvLesen(QDir(ordner).filePath(name));
        EXPECT_EQ(d.kopf, VeroeffentlichteSpalten().value(name)) << qPrintable(name);
        EXPECT_TRUE(d.zeilen.isEmpty()) << qPrintable(name);
    }
    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ordner);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    // The written report must state the positive result as well, not only the returned check.
    EXPECT_TRUE(lesen(QDir(ordner).filePath("Pruefbericht.txt")).contains("Ergebnis: in Ordnung"));
}

// Each case must throw with its message before any file is written.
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
             // A receipt closed at the register but not yet covered by a day closing.
             t.verkaufen(Zahlknopf::Bargeld, {{"A", "1"}});
         },
         "Bitte zuerst die Tagesabrechnung machen!"},
        {"Ordner fehlt", [](DsfinvkTest& t, exporte::DsfinvkAuftrag& a) { a.ordner = t.geraet.pfad("gibtsnicht"); },
         "Ordner für Exportablage existiert nicht!"},
    };
    for (const Fall& f : faelle) {
        // A fresh shop per case; the order is built before the case's change, so the export itself
        // must notice a setting switched afterwards.
        SetUp();
        exporte::DsfinvkAuftrag a = mitGeraet();
        f.vorher(*this, a);
        try {
            exportieren(a);
            // Reached only if no exception was thrown.
            ADD_FAILURE() << f.name;
        } catch (const basis::Fehler& x) {
            EXPECT_EQ(x.text(), QString::fromUtf8(f.meldung)) << f.name;
        }
        // Holds in every case, including the missing folder, where the fixture's own folder is
        // checked.
        EXPECT_TRUE(QDir(ordner).entryList(QDir::Files).isEmpty()) << f.name << ": nothing written";
        // Frees the register on the device before the next case and after the last one.
        laden.reset();
    }
}

// Cash and card, a cancellation, a receipt the TSE could not sign, a stale
// file from an earlier export: the folder passes the auditor's checks.
TEST_F(DsfinvkTest, VerkaeufeStornoUndBelegOhneTse) {
    // 12.50 + 3.30 + 3.30 gives the 19.10 the checks below expect for this receipt.
    const int bar = verkaufen(Zahlknopf::Bargeld, {{"A", "12,50"}, {"B", "3,30"}, {"B", "3,30"}});
    const int karte = verkaufen(Zahlknopf::Kreditkarte, {{"A", "7"}});
    const int ohne = verkaufen(Zahlknopf::Bargeld, {{"B", "1,10"}});
    // The cancellation is stored as a new receipt with the highest number, which the next line
    // reads.
    kasse().storno().stornieren(1, 20120101, bar, QDateTime::currentDateTime());
    const int storno = laden->wert("select max(Barverkauf_nr) from Barverkaeufe").toInt();
    // Stored while the TSE was out.
    laden->wert("update Barverkaeufe set JWSString = '', hashTransactionItems = '', sig = '' where "
                "Barverkauf_nr = ?",
                {ohne});
    abrechnen();
    // A stale file with one row from an earlier export; the export must replace it, so
    // references.csv ends with no rows.
    QFile alt(QDir(ordner).filePath("references.csv"));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt\r\n");
    alt.close();

    const exporte::Exportergebnis r = exportieren(mitGeraet());
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    // Four receipts (cash, card, unsigned, cancellation) but only three signatures, since the
    // unsigned one has none.
    EXPECT_EQ(r.pruefung.belege, 4);
    EXPECT_EQ(r.pruefung.signaturen, 3);
    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ordner);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.belege, 4);
    EXPECT_EQ(b.signaturen, 3);
    EXPECT_TRUE(datei("references.csv").zeilen.isEmpty());

    const CsvDatei tr = datei("transactions.csv"), tt = datei("transactions_tse.csv"), dp = datei("datapayment.csv"),
                   ab = datei("cashpointclosing.csv"), lv = datei("lines_vat.csv");
    // One row per receipt in these files, so QHash::insert keeps each receipt's only row.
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
    // The card sale's signed process data records its 7.00 as paid Unbar.
    EXPECT_EQ(tt.wert(tse.value(QString::number(karte)), "TSE_VORGANGSDATEN"),
              "Beleg^7.00_0.00_0.00_0.00_0.00^7.00:Unbar");
    // Adding the bool counts the cancellation's negative VAT lines, one per position of the
    // cancelled cash sale, so three.
    qint64 negativ = 0;
    for (const QStringList& z : lv.zeilen)
        if (lv.wert(z, "BON_ID") == QString::number(storno)) negativ += lv.wert(z, "POS_BRUTTO").startsWith('-');
    EXPECT_EQ(negativ, 3);
    ASSERT_EQ(ab.zeilen.size(), 1);
    EXPECT_EQ(ab.wert(ab.zeilen[0], "LAND"), "DEU");
    EXPECT_EQ(ab.wert(ab.zeilen[0], "STNR"), "12/345/67890");
    // All payments: 19.10 - 19.10 + 7.00 + 1.10 = 8.10; the cash part leaves out the 7.00 card
    // payment.
    EXPECT_EQ(ab.wert(ab.zeilen[0], "Z_SE_ZAHLUNGEN"), "8.10");
    // The cash: the sale and its cancellation cancel out, the receipt without TSE stays.
    EXPECT_EQ(ab.wert(ab.zeilen[0], "Z_SE_BARZAHLUNGEN"), "1.10");
    // One currency row, holding the same 1.10 of cash.
    const CsvDatei waehrung = datei("cash_per_currency.csv");
    ASSERT_EQ(waehrung.zeilen.size(), 1);
    EXPECT_EQ(waehrung.wert(waehrung.zeilen[0], "ZAHLART_BETRAG_WAEH"), "1.10");
    // Cancellations are marked; without a cashier the register stands for one.
    for (const int nr : {bar, karte, ohne, storno}) {
        const QStringList z = bon.value(QString::number(nr));
        EXPECT_EQ(tr.wert(z, "BON_STORNO"), nr == storno ? "1" : "0") << nr;
        EXPECT_EQ(tr.wert(z, "BEDIENER_ID"), "1") << nr;
        EXPECT_EQ(tr.wert(z, "BEDIENER_NAME"), "Kasse 1") << nr;
    }
    // Every line, including the cancellation's, has INHAUS and P_STORNO at 0; the cancellation is
    // marked only on the receipt.
    const CsvDatei li = datei("lines.csv");
    for (const QStringList& z : li.zeilen) {
        EXPECT_EQ(li.wert(z, "INHAUS"), "0");
        EXPECT_EQ(li.wert(z, "P_STORNO"), "0");
    }
}

// Each case re-exports into the same folder without a new shop, since only the certificate in the
// order changes.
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
        // The certificate is a mandatory field: without one the check says so, and only that.
        if (f.laenge > 0)
            EXPECT_TRUE(r.pruefung.ok()) << f.laenge;
        else
            EXPECT_EQ(r.pruefung.fehler, QStringList{"Abschluss 1: TSE_ZERTIFIKAT_I leer in tse.csv"});
        const CsvDatei t = datei("tse.csv");
        ASSERT_EQ(t.zeilen.size(), 1);
        // The certificate columns must be the last in tse.csv's header, so their count is the
        // header width after TSE_ZERTIFIKAT_I.
        const qsizetype erste = t.kopf.indexOf("TSE_ZERTIFIKAT_I");
        ASSERT_EQ(t.kopf.size() - erste, f.teile.size()) << f.laenge;
        for (int i = 0; i < f.teile.size(); ++i)
            EXPECT_EQ(t.zeilen[0][erste + i].size(), f.teile[i]) << f.laenge;
        // The folder check is expected to find nothing even for the empty certificate; only the
        // export's own check reports it.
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
    // Each case uses a new shop with two sales and alters only the second, which has two
    // positions, after the day closing.
    for (const auto& f : faelle) {
        SetUp();
        verkaufen(Zahlknopf::Bargeld, {{"A", "4"}});
        const int bon = verkaufen(Zahlknopf::Bargeld, {{"A", "2,50"}, {"B", "1"}});
        abrechnen();
        // The row is changed after signing and closing, so the stored data no longer matches the
        // signature.
        laden->wert(f.sql, {bon});
        const exporte::Exportergebnis r = exportieren(mitGeraet());
        ASSERT_FALSE(r.pruefung.ok()) << f.name;
        // Errors naming the closing are allowed, since the changed amounts also move the closing's
        // totals; errors about any other receipt are not.
        for (const QString& text : r.pruefung.fehler)
            EXPECT_TRUE(text.startsWith(QStringLiteral("Beleg %1 ").arg(bon)) || text.startsWith("Abschluss"))
                << f.name << ": " << qPrintable(text);
        // The report file written by the export must name the receipt too.
        EXPECT_TRUE(lesen(r.berichtdatei).contains(QStringLiteral("Beleg %1 ").arg(bon))) << f.name;
        laden.reset();
    }
}

// The TSE transactions that are no receipt: cash movements and an abandoned
// sale are records of their closing, and a closing that holds a movement only
// stands in every closing-level file.
TEST_F(DsfinvkTest, KassenbewegungenAbbruchUndAbschlussOhneBeleg) {
    // The place setting holds postcode and town in one text; the checks below expect them split
    // into PLZ and ORT.
    kasse().einstellungen().setzen("ed_ort.Text", "80331 München");
    const int bar = verkaufen(Zahlknopf::Bargeld, {{"A", "10"}});
    verkaufen(Zahlknopf::Kreditkarte, {{"B", "4"}});
    // The deposit carries an employee name, which becomes its BEDIENER_ID; the transfer has none
    // and gets "1".
    const qint64 einlage = tseTransaktion("Kassenbewegung", "Beleg", "SonstigerVorgang", bewegung("50,00"),
                                          "Privateinlage", "Wechselgeld", "50,00", "Anna");
    const qint64 transit = tseTransaktion("Kassenbewegung", "Beleg", "SonstigerVorgang", bewegung("-20,00"),
                                          "Geldtransit", "Bank", "-20,00");
    // An abandoned sale whose process data shows 2.50; the export is expected to report 0.00
    // turnover for it, with no line or payment rows.
    const qint64 abbruch = tseTransaktion("Abbruch", "AVBelegabbruch", "Kassenbeleg-V1",
                                          "Beleg^2.50_0.00_0.00_0.00_0.00^2.50:Bar", "", "", "2,50");
    // The first closing, two seconds back, takes both sales and the three transactions. The
    // expense is stored after it, so the second closing holds that movement only.
    const QDateTime jetzt = QDateTime::currentDateTime();
    abrechnen(jetzt.addSecs(-2));
    const qint64 porto = tseTransaktion("Kassenbewegung", "Beleg", "SonstigerVorgang", bewegung("-5,00"), "Auszahlung",
                                        "Porto", "-5,00");
    abrechnen(jetzt);

    const exporte::Exportergebnis r = exportieren(mitGeraet());
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    // Six receipts: two sales, deposit, transfer, abandoned sale and expense, each with a
    // signature.
    EXPECT_EQ(r.pruefung.belege, 6);
    EXPECT_EQ(r.pruefung.signaturen, 6);
    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ordner);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.abschluesse, 2);
    EXPECT_EQ(b.signaturen, 6);

    // Lines and payments may have several rows per receipt, so a multi-hash is used; value()
    // returns the one inserted last.
    auto nachBon = [&](const CsvDatei& d) {
        QMultiHash<QString, QStringList> h;
        for (const QStringList& z : d.zeilen)
            h.insert(d.wert(z, "BON_ID"), z);
        return h;
    };
    // Transactions without a receipt appear with BON_ID "T" plus their number, while BON_NR holds
    // the plain number.
    auto T = [](qint64 nr) { return "T" + QString::number(nr); };
    const CsvDatei tr = datei("transactions.csv"), tt = datei("transactions_tse.csv"), li = datei("lines.csv"),
                   dp = datei("datapayment.csv"), lv = datei("lines_vat.csv");
    const auto bon = nachBon(tr), tse = nachBon(tt), pos = nachBon(li), zahlung = nachBon(dp), posUst = nachBon(lv);
    const struct {
        qint64 nr;
        const char* typ;
        const char* umsatz;
        const char* bediener;
        const char* gv;
        const char* vorgang;
    } faelle[] = {{einlage, "Beleg", "50.00", "Anna", "Privateinlage", "SonstigerVorgang"},
                  {transit, "Beleg", "-20.00", "1", "Geldtransit", "SonstigerVorgang"},
                  {porto, "Beleg", "-5.00", "1", "Auszahlung", "SonstigerVorgang"},
                  {abbruch, "AVBelegabbruch", "0.00", "1", nullptr, "Kassenbeleg-V1"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.nr);
        ASSERT_EQ(bon.count(T(f.nr)), 1);
        const QStringList z = bon.value(T(f.nr));
        EXPECT_EQ(tr.wert(z, "BON_NR"), QString::number(f.nr));
        EXPECT_EQ(tr.wert(z, "BON_TYP"), f.typ);
        EXPECT_EQ(tr.wert(z, "UMS_BRUTTO"), f.umsatz);
        EXPECT_EQ(tr.wert(z, "BEDIENER_ID"), f.bediener);
        EXPECT_FALSE(tr.wert(z, "BEDIENER_NAME").isEmpty());
        // Start times are expected in UTC with milliseconds written as .000.
        EXPECT_TRUE(tr.wert(z, "BON_START").endsWith(".000Z"));
        EXPECT_EQ(tt.wert(tse.value(T(f.nr)), "TSE_TANR"), QString::number(f.nr));
        EXPECT_EQ(tt.wert(tse.value(T(f.nr)), "TSE_TA_VORGANGSART"), f.vorgang);
        // A movement has one line and one payment; the abandoned sale has neither, so the loop
        // stops there for it.
        EXPECT_EQ(pos.count(T(f.nr)), f.gv ? 1 : 0);
        EXPECT_EQ(zahlung.count(T(f.nr)), f.gv ? 1 : 0);
        if (!f.gv) continue;
        EXPECT_EQ(li.wert(pos.value(T(f.nr)), "GV_TYP"), f.gv);
        EXPECT_EQ(dp.wert(zahlung.value(T(f.nr)), "ZAHLART_TYP"), "Bar");
        // Movements go under VAT key 7, which vat.csv is expected to describe as "Nicht
        // Steuerbar".
        EXPECT_EQ(lv.wert(posUst.value(T(f.nr)), "UST_SCHLUESSEL"), "7");
    }
    EXPECT_EQ(tr.wert(bon.value(QString::number(bar)), "BON_STORNO"), "0");

    // Closing-level files: a row (or more) for both closings.
    const CsvDatei ab = datei("cashpointclosing.csv");
    // The closings are expected in closing order, so row 0 is the first and row 1 the second.
    ASSERT_EQ(ab.zeilen.size(), 2);
    const QString erster = ab.wert(ab.zeilen[0], "Z_NR"), zweiter = ab.wert(ab.zeilen[1], "Z_NR");
    // Each closing-level file must name both closings and no other, including the second one that
    // holds only a movement.
    for (const char* name : {"location.csv", "cashregister.csv", "tse.csv", "vat.csv", "businesscases.csv",
                             "payment.csv", "cash_per_currency.csv"}) {
        QSet<QString> z;
        const CsvDatei d = datei(name);
        for (const QStringList& zeile : d.zeilen)
            z << d.wert(zeile, "Z_NR");
        EXPECT_EQ(z, (QSet<QString>{erster, zweiter})) << name;
    }
    // First closing: 10 + 4 + 50 - 20 = 44.00 in all and 10 + 50 - 20 = 40.00 in cash; the
    // abandoned sale adds nothing. The second holds only the -5.00 expense.
    EXPECT_EQ(ab.wert(ab.zeilen[0], "Z_SE_ZAHLUNGEN"), "44.00");
    EXPECT_EQ(ab.wert(ab.zeilen[0], "Z_SE_BARZAHLUNGEN"), "40.00");
    EXPECT_EQ(ab.wert(ab.zeilen[1], "Z_SE_ZAHLUNGEN"), "-5.00");
    EXPECT_EQ(ab.wert(ab.zeilen[1], "Z_SE_BARZAHLUNGEN"), "-5.00");
    for (const QStringList& z : ab.zeilen) {
        EXPECT_EQ(ab.wert(z, "PLZ"), "80331");
        EXPECT_EQ(ab.wert(z, "ORT"), "München");
    }
    const CsvDatei ort = datei("location.csv");
    // value() yields an empty row if location.csv has fewer than two rows, so the check fails
    // instead of reading out of range.
    EXPECT_EQ(ort.wert(ort.zeilen.value(1), "LOC_PLZ"), "80331");
    QHash<QString, QString> bargeld;
    const CsvDatei waehrung = datei("cash_per_currency.csv");
    for (const QStringList& z : waehrung.zeilen)
        bargeld.insert(waehrung.wert(z, "Z_NR"), waehrung.wert(z, "ZAHLART_BETRAG_WAEH"));
    EXPECT_EQ(bargeld.value(erster), "40.00");
    EXPECT_EQ(bargeld.value(zweiter), "-5.00");
    QStringList faelleGv;
    const CsvDatei gv = datei("businesscases.csv");
    for (const QStringList& z : gv.zeilen)
        faelleGv << gv.wert(z, "Z_NR") + ":" + gv.wert(z, "GV_TYP") + ":" + gv.wert(z, "UST_SCHLUESSEL") + ":" +
                        gv.wert(z, "Z_UMS_BRUTTO");
    for (const QString& erwartet : {erster + ":Privateinlage:7:50.00000", erster + ":Geldtransit:7:-20.00000",
                                    zweiter + ":Auszahlung:7:-5.00000"})
        EXPECT_TRUE(faelleGv.contains(erwartet)) << qPrintable(erwartet + " in " + faelleGv.join(' '));
    const CsvDatei vat = datei("vat.csv");
    // The second closing holds no sale, yet vat.csv must still list key 7 for it.
    bool nichtSteuerbar = false;
    for (const QStringList& z : vat.zeilen)
        nichtSteuerbar |= vat.wert(z, "Z_NR") == zweiter && vat.wert(z, "UST_SCHLUESSEL") == "7" &&
                          vat.wert(z, "UST_BESCHR") == "Nicht Steuerbar";
    EXPECT_TRUE(nichtSteuerbar);
    const CsvDatei pa = datei("pa.csv");
    // Only the first four columns of pa.csv's header are checked.
    EXPECT_EQ(pa.kopf.mid(0, 4), (QStringList{"Z_KASSE_ID", "Z_ERSTELLUNG", "Z_NR", "AGENTUR_ID"}));
}

// The VAT of a receipt's class shared out over its positions adds up to the
// receipt's to the cent, where each position's own VAT would not.
TEST_F(DsfinvkTest, PositionsteuerErgibtDieSteuerDesBelegs) {
    // Net per article: A is 0.10 × 3 - 0.10 = 0.20 and B is 0.15 × 2 = 0.30, amounts small enough
    // that VAT rounded per position would drift.
    const int bon =
        verkaufen(Zahlknopf::Bargeld,
                  {{"A", "0,10"}, {"A", "0,10"}, {"A", "0,10"}, {"B", "0,15"}, {"B", "0,15"}, {"A", "-0,10"}});
    abrechnen();
    const exporte::Exportergebnis r = exportieren(mitGeraet());
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    EXPECT_TRUE(DsfinvkOrdnerPruefen(ordner).probleme.isEmpty());
    QMap<QString, qint64> positionen, beleg;
    // Converts decimal text to whole cents by rounding, so totals are compared as integers rather
    // than doubles.
    auto cent = [](const QString& t) { return qRound64(t.toDouble() * 100); };
    const CsvDatei lv = datei("lines_vat.csv"), tv = datei("transactions_vat.csv");
    for (const QStringList& z : lv.zeilen)
        if (lv.wert(z, "BON_ID") == QString::number(bon)) {
            positionen[lv.wert(z, "UST_SCHLUESSEL")] += cent(lv.wert(z, "POS_UST"));
            // Each VAT line must also add up on its own: gross equals net plus VAT in cents.
            EXPECT_EQ(cent(lv.wert(z, "POS_BRUTTO")), cent(lv.wert(z, "POS_NETTO")) + cent(lv.wert(z, "POS_UST")));
        }
    for (const QStringList& z : tv.zeilen)
        if (tv.wert(z, "BON_ID") == QString::number(bon))
            beleg[tv.wert(z, "UST_SCHLUESSEL")] += cent(tv.wert(z, "BON_UST"));
    // Per VAT key, the positions' VAT must equal the receipt's; the two keys come from articles A
    // and B.
    EXPECT_EQ(positionen, beleg);
    EXPECT_EQ(beleg.size(), 2);
}

// Closings moved to the archive by the speed-up are exported like live ones.
TEST_F(DsfinvkTest, ArchivierteAbschluesse) {
    const QDate erster(2024, 1, 1);
    QStringList nummern;
    // Twelve days, each with one sale of 1, 2, … 12 and a closing at 18:00.
    for (int i = 0; i < 12; ++i) {
        // The temporary QByteArray lives until the end of the full expression, so its constData()
        // is still valid during the verkaufen call.
        nummern << QString::number(verkaufen(Zahlknopf::Bargeld, {{"A", QByteArray::number(i + 1).constData()}}));
        abrechnen(QDateTime(erster.addDays(i), QTime(18, 0)));
    }
    // Moving with a cutoff 100 days after the first day must move exactly 10 of the 12 closings;
    // the export must then read both tables.
    ASSERT_EQ(maintenance::Beschleunigung(kasse().datenbank()).verschieben(erster.addDays(100), false), 10);
    ASSERT_EQ(laden->wert("select count(distinct Barverkauf_nr) from BarverkaeufeVerschieben").toInt(), 10);

    // The range covers all twelve days, archived and live.
    const exporte::Exportergebnis r = exportieren(mitGeraet(erster, erster.addDays(11)));
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    EXPECT_EQ(r.pruefung.belege, 12);
    EXPECT_EQ(r.pruefung.abschluesse, 12);
    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ordner);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.signaturen, 12);
    QStringList exportiert;
    const CsvDatei tr = datei("transactions.csv");
    for (const QStringList& z : tr.zeilen)
        exportiert << tr.wert(z, "BON_ID");
    // Receipts are expected in sale order, with archived and live ones merged.
    EXPECT_EQ(exportiert, nummern);
    EXPECT_EQ(datei("lines.csv").zeilen.size(), 12);
    // Only the archived days: the live table holds none of them.
    const exporte::Exportergebnis alt = exportieren(mitGeraet(erster, erster.addDays(9)));
    EXPECT_TRUE(alt.pruefung.ok()) << qPrintable(alt.pruefung.fehler.join('\n'));
    EXPECT_EQ(alt.pruefung.belege, 10);
}

// A contradiction planted in a written file or a stored row: the check names the receipt or the closing.
TEST_F(DsfinvkTest, PruefungFindetWidersprueche) {
    // Replaces a field of the receipt's (or the closing's) line in a written file.
    auto aendern = [this](const char* name, const QString& bon, const char* spalte, const QString& wert,
                          bool loeschen = false) {
        QFile f(QDir(ordner).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList zeilen = QString::fromUtf8(f.readAll()).split("\r\n");
        f.close();
        const QStringList kopf = zeilen[0].split(';');
        const qsizetype s = kopf.indexOf(spalte), id = kopf.indexOf(bon.isEmpty() ? "Z_NR" : "BON_ID");
        bool gefunden = false;
        for (int i = 1; i < zeilen.size(); ++i) {
            QStringList felder = zeilen[i].split(';');
            if (felder.size() != kopf.size() || (!bon.isEmpty() && felder[id] != bon) || gefunden) continue;
            gefunden = true;
            // Removing shifts the later rows, so the loop stops right after.
            if (loeschen) {
                zeilen.removeAt(i);
                break;
            }
            felder[s] = wert;
            zeilen[i] = felder.join(';');
        }
        ASSERT_TRUE(gefunden) << name;
        // Rewrites the whole file with the same CRLF separators it was split on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(zeilen.join("\r\n").toUtf8());
    };
    const struct Fall {
        const char* name;
        const char* sql;                               // a stored row changed before the export
        std::function<void(const QString& bon)> datei; // or a written file after it
        const char* beginn;                            // "B": the receipt, "A": the closing
        const char* text;
    } faelle[] = {
        {"Zahlart gegen signierte",
         "update Barverkaeufe set Zahlungsart = 1 where Barverkauf_nr = ?",
         {},
         "B",
         "signiert als Bar, in datapayment.csv ECKarte"},
        {"TSE-Transaktion fehlt", nullptr,
         [&](const QString& bon) { aendern("transactions_tse.csv", bon, "BON_ID", {}, true); }, "B",
         "fehlt in transactions_tse.csv"},
        {"Bargeld je Währung", nullptr,
         [&](const QString&) { aendern("cash_per_currency.csv", {}, "ZAHLART_BETRAG_WAEH", "99.00"); }, "A",
         "cash_per_currency.csv 99.00"},
        {"Bargeld des Abschlusses",
         "update Barverkaeufe set Barbetrag2 = Barbetrag2 + 1 where Barverkauf_nr = ?",
         {},
         "A",
         "Z_SE_BARZAHLUNGEN"},
        {"Steuer einer Position", nullptr,
         [&](const QString& bon) { aendern("lines_vat.csv", bon, "POS_UST", "0.01000"); }, "B",
         "Positionen zu Steuerschlüssel"},
        {"Bediener leer", nullptr, [&](const QString& bon) { aendern("transactions.csv", bon, "BEDIENER_ID", {}); },
         "B", "BEDIENER_ID leer in transactions.csv"},
        {"Signaturzähler leer", nullptr,
         [&](const QString& bon) { aendern("transactions_tse.csv", bon, "TSE_TA_SIGZ", {}); }, "B", "TSE_TA_SIGZ leer"},
        {"TSE-Stammdaten leer", nullptr, [&](const QString&) { aendern("tse.csv", {}, "TSE_ZEITFORMAT", {}); }, "A",
         "TSE_ZEITFORMAT leer in tse.csv"},
        {"Steuernummer fehlt", nullptr, [&](const QString&) { aendern("cashpointclosing.csv", {}, "STNR", {}); }, "A",
         "weder Steuernummer noch USt-IdNr."},
    };
    // Each case builds a new shop with two sales and targets the second. A stored-row change is
    // applied before the export; a file change is applied after a first export whose own check
    // must have passed.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        SetUp();
        verkaufen(Zahlknopf::Bargeld, {{"A", "4"}});
        const QString bon = QString::number(verkaufen(Zahlknopf::Bargeld, {{"A", "2,50"}, {"B", "1"}}));
        abrechnen();
        if (f.sql) laden->wert(f.sql, {bon.toInt()});
        const exporte::DsfinvkAuftrag a = mitGeraet();
        exporte::Pruefergebnis p = exportieren(a).pruefung;
        if (f.datei) {
            ASSERT_TRUE(p.ok()) << qPrintable(p.fehler.join('\n'));
            f.datei(bon);
            // Re-checks the same folder against the database, without exporting again, so the
            // edited file is what gets checked.
            exporte::DsfinvkAuftrag b = a;
            b.ordner = ordner;
            p = exporte::DsfinvkPruefen(kasse().datenbank(), b);
        }
        ASSERT_FALSE(p.ok());
        // The latest closing is the one holding the target receipt, since each case makes exactly
        // one.
        const QString zNr = laden->wert("select max(TagesabrechnungNummer) from Tagesabrechnungen").toString();
        // A receipt error must begin with the receipt and its closing, and a closing error with
        // the closing, and must contain the case's text.
        const QString wer = QLatin1String(f.beginn) == "B" ? QStringLiteral("Beleg %1 (Abschluss %2): ").arg(bon, zNr)
                                                           : QStringLiteral("Abschluss %1: ").arg(zNr);
        bool benannt = false;
        for (const QString& t : p.fehler)
            benannt |= t.startsWith(wer) && t.contains(QString::fromUtf8(f.text));
        EXPECT_TRUE(benannt) << qPrintable(wer + f.text + " in:\n" + p.fehler.join('\n'));
        laden.reset();
    }
}

} // namespace

// The closings keep the shop's data as they were set: a closing made with the
// placeholders of a new installation is said when it is exported, and the VAT
// id entered at the set-up has its own columns.
TEST_F(DsfinvkTest, FirmendatenDerAbschluesseMitHinweisBeiPlatzhaltern) {
    // The first closing is made two seconds back with the default company data of a new
    // installation. The data is then changed and the second closing is made now.
    const QDateTime jetzt = QDateTime::currentDateTime();
    verkaufen(Zahlknopf::Bargeld, {{"A", "2,50"}});
    abrechnen(jetzt.addSecs(-2));
    basis::Einstellungen& e = kasse().einstellungen();
    e.setzen("ed_firma.Text", "Kunsthandwerk am Markt");
    e.setzen("ed_strasse.Text", "Marktplatz 3");
    e.setzen("ed_plz.Text", "93047");
    e.setzen("ed_ort.Text", "93047 Regensburg");
    e.setzen("ed_steuernummer.Text", "12/345/67891");
    e.setzen("ed_uidnummer.Text", "DE123456789");
    // The tests expect STNR from the firm number for the first closing and from the tax number for
    // the second, which is also the one with a VAT id.
    e.setzen("ed_firmennummer.Text", "USt-IdNr.: DE123456789");
    verkaufen(Zahlknopf::Bargeld, {{"B", "1,10"}});
    abrechnen(jetzt);

    const exporte::Exportergebnis r = exportieren(mitGeraet());
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    // The notice about placeholders is returned as a hint while the check still passes, and the
    // report must repeat it word for word.
    EXPECT_TRUE(r.hinweis.startsWith("Firmendaten fehlen: bitte unter Einstellungen „BON-Drucker“ "
                                     "(Verwaltungsansicht) eintragen (Firma, Straße, Ort)."))
        << qPrintable(r.hinweis);
    EXPECT_TRUE(lesen(QDir(ordner).filePath("Pruefbericht.txt")).contains(r.hinweis));
    const CsvDatei ab = datei("cashpointclosing.csv"), ort = datei("location.csv");
    ASSERT_EQ(ab.zeilen.size(), 2);
    const struct {
        const char *name, *plz, *ortsname, *stnr, *ustid;
    } erwartet[] = {{"Company", "", "Your ZIP/Village", "12/345/67890", ""},
                    {"Kunsthandwerk am Markt", "93047", "Regensburg", "12/345/67891", "DE123456789"}};
    for (int i = 0; i < 2; ++i) {
        const QStringList& z = ab.zeilen[i];
        EXPECT_EQ(ab.wert(z, "NAME"), erwartet[i].name);
        EXPECT_EQ(ab.wert(z, "PLZ"), erwartet[i].plz);
        EXPECT_EQ(ab.wert(z, "ORT"), QString::fromUtf8(erwartet[i].ortsname));
        EXPECT_EQ(ab.wert(z, "STNR"), erwartet[i].stnr);
        EXPECT_EQ(ab.wert(z, "USTID"), erwartet[i].ustid);
        // location.csv is expected to list its rows in the same order as the closings.
        EXPECT_EQ(ort.wert(ort.zeilen.value(i), "LOC_USTID"), erwartet[i].ustid);
    }
}
