// The German mode at work on the real device library: sales as TSE
// transactions, their data on the receipts, the export checked the way an
// auditor's tool checks it, and what happens when the device fails.
#include "Testladen.h"
#include "TseGeraet.h"
#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "closing/Kassenbuch.h"
#include "closing/Storno.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/tse/Betrieb.h"
#include "register/Abschluss.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <random>

using namespace basis;
using namespace kasse;

namespace {

// Written here as an auditor reads it, not with the register's helpers.
QString zeit(uint64_t unix) {
    return QDateTime::fromSecsSinceEpoch(qint64(unix), Qt::UTC).toString("yyyy-MM-dd'T'HH:mm:ss") + ".000Z";
}
QString betrag(double d) {
    return QString::asprintf("%.2f", d);
}

struct TseBetriebTest : ::testing::Test {
    TseGeraet geraet;
    std::unique_ptr<Testladen> laden;

    // A shop in the German mode on the device; `vorher` writes the control file before the start.
    void starten(const QByteArray& steuerung = {}, const std::function<void(Einstellungen&)>& extra = {}) {
        QDir().mkpath(geraet.pfad("export"));
        geraet.steuern(steuerung);
        laden = std::make_unique<Testladen>([&](Einstellungen& e) {
            e.setzen("sw_kassensichv.StateOn", true);
            e.setzen("ed_laufwerk.Text", geraet.mount());
            e.setzen("ed_tar.Text", geraet.pfad("export"));
            if (extra) extra(e);
        });
        laden->artikel("A", 1, 1.0);
        laden->artikel("B", 2, 1.0);
        laden->artikel("C", 3, 1.0);
        laden->artikel("D", 4, 1.0);
    }
    shell::Kasse& kasse() { return laden->kasse(); }
    Fiskalzustand& fiskal() { return kasse().fiskal(); }
    tse::Betrieb& tse() { return kasse().tse(); }
    void erfassen(const char* artikel, const char* preis, const char* menge = "1") {
        laden->erfassen(artikel, QString::fromUtf8(preis), QString::fromUtf8(menge));
    }
    int abschliessen(Zahlknopf knopf) { return kasse().abschliessen(knopf).nummer; }
    QString abgelehnt(Zahlknopf knopf) {
        try {
            abschliessen(knopf);
        } catch (const AbschlussAbgelehnt& x) {
            return x.text();
        }
        return "nicht abgelehnt";
    }
    QStringList qr(int nummer) {
        return laden->wert("select JWSSignatur from Barverkaeufe where Barverkauf_nr = ?", {nummer})
            .toString()
            .split(';');
    }
    // Exports into the export folder; the new archive unpacked.
    QString exportieren() {
        const QStringList vorher = QDir(geraet.pfad("export")).entryList({"*.tar"});
        const QStringList meldungen = tse().btn_tse_exportClick();
        QStringList neu = QDir(geraet.pfad("export")).entryList({"*.tar"});
        for (const QString& n : vorher)
            neu.removeAll(n);
        EXPECT_EQ(neu.size(), 1);
        if (neu.isEmpty()) return {};
        // The message names the file written.
        EXPECT_EQ(meldungen.value(0), "Die Datei " + neu.first() + " finden Sie im Ordner: " + geraet.pfad("export"));
        EXPECT_TRUE(QRegularExpression("^Export_\\d{12}(_\\d+)?\\.tar$").match(neu.first()).hasMatch())
            << qPrintable(neu.first());
        return auspacken(QDir(geraet.pfad("export")).filePath(neu.first()));
    }
    tsecheck::ExportReport pruefen(const QString& ordner) {
        const tsecheck::ExportReport r = tsecheck::checkExport(
            ordner.toStdString(), ausBase64(tse().daten().publicKey), ausHex(tse().daten().seriennummer));
        for (const std::string& p : r.problems)
            ADD_FAILURE() << p;
        return r;
    }
};

} // namespace

TEST_F(TseBetriebTest, FuenfzigVerkaeufeAlsTransaktionenImExportUnabhaengigGeprueft) {
    starten();
    EXPECT_TRUE(laden->hinweise.isEmpty()) << qPrintable(laden->hinweise.join('|'));
    EXPECT_EQ(fiskal().statustext(), "TSE OK");
    EXPECT_TRUE(fiskal().bereit());
    EXPECT_FALSE(laden->e().an("pnl_tseeinstellungen.Enabled"));
    EXPECT_EQ(laden->e().text("ed_seriennummer.Text"), tse().daten().seriennummer);
    EXPECT_EQ(laden->protokoll("TSE gestartet"), 1);
    EXPECT_TRUE(tse().zeitTimer().isActive());
    EXPECT_EQ(tse().zeitTimer().interval(), 30000);
    EXPECT_EQ(tse().selbsttestTimer().interval(), 86400000);

    std::mt19937 zufall(2024);
    const Zahlknopf knoepfe[] = {Zahlknopf::Bargeld, Zahlknopf::Bankomat, Zahlknopf::Speichern,
                                 Zahlknopf::Kreditkarte, Zahlknopf::Gutschrift};
    const char* artikel[] = {"A", "B", "C", "D"};
    const char* preise[] = {"2,55", "0,99", "12", "7,10", "100,01"};
    for (int i = 0; i < 50; ++i) {
        if (i == 10) {
            // An abandoned sale: its transaction is finished as an abandoned receipt, never left open.
            erfassen("A", "3");
            const QString offen = fiskal().tseTransaktion();
            EXPECT_EQ(offen, "11");
            laden->verkauf().Abbrechen(QString());
            EXPECT_FALSE(fiskal().tseTransaktionOffen());
            EXPECT_EQ(laden->wert("select BonTyp || ':' || Prozessdaten from TseTransaktionen where TransaktionsNr = 11")
                          .toString(),
                      "AVBelegabbruch:AVBelegabbruch^0.00_0.00_0.00_0.00_0.00^");
        }
        if (i == 25) laden->neustarten();
        if (i == 30) {
            // Both timers fire between sales.
            QSignalSpy zeit(&tse().zeitTimer(), &QTimer::timeout),
                selbsttest(&tse().selbsttestTimer(), &QTimer::timeout);
            tse().zeitTimer().setInterval(15);
            tse().selbsttestTimer().setInterval(25);
            EXPECT_TRUE(QTest::qWaitFor([&] { return zeit.size() >= 2 && selbsttest.size() >= 2; }, 10000));
            tse().zeitTimer().setInterval(30000);
            tse().selbsttestTimer().setInterval(86400000);
        }
        EXPECT_FALSE(fiskal().tseTransaktionOffen() && i != 10) << i;
        const int positionen = 1 + int(zufall() % 3);
        for (int p = 0; p < positionen; ++p)
            erfassen(artikel[zufall() % 4], preise[zufall() % 5], zufall() % 4 == 0 ? "2" : "1");
        EXPECT_TRUE(fiskal().tseTransaktionOffen()) << i;
        EXPECT_EQ(abschliessen(knoepfe[i % 5]), i + 1);
        EXPECT_FALSE(fiskal().tseTransaktionOffen());
    }
    EXPECT_EQ(laden->protokoll("TSE gestartet"), 2);

    laden->e().setzen("cb_tse_leeren.Checked", true);
    const tsecheck::ExportReport r = pruefen(exportieren());
    ASSERT_FALSE(r.logs.empty());
    EXPECT_EQ(r.logs.front().message.counter, 1u);
    std::map<uint64_t, const tsecheck::LogMessage*> starts, finishes;
    int selbsttests = 0, zeitupdates = 0;
    for (const tsecheck::ExportedLog& l : r.logs) {
        const tsecheck::LogMessage& m = l.message;
        if (m.type == tsecheck::kSystemLog && m.text(0) == "selfTest") ++selbsttests;
        if (m.type == tsecheck::kSystemLog && m.text(0) == "updateTime") ++zeitupdates;
        if (m.type != tsecheck::kTransactionLog) continue;
        auto& ziel = m.text(0) == "StartTransaction" ? starts : finishes;
        EXPECT_TRUE(ziel.emplace(*m.taggedInteger(5), &m).second) << l.fileName;
    }
    // One start and one finish per sale and for the abandoned one, numbers 1 to 51 without gaps.
    ASSERT_EQ(starts.size(), 51u);
    ASSERT_EQ(finishes.size(), 51u);
    EXPECT_EQ(starts.begin()->first, 1u);
    EXPECT_EQ(starts.rbegin()->first, 51u);
    EXPECT_EQ(finishes.rbegin()->first, 51u);
    EXPECT_EQ(finishes[11]->text(2), "AVBelegabbruch^0.00_0.00_0.00_0.00_0.00^");
    // Two starts run a self test; the self-test timer adds one each, with a clock update.
    EXPECT_GT(selbsttests, 2);
    // A clock update per start, before each transaction start and finish, after
    // each timed self test; more came from the clock timer.
    EXPECT_GT(zeitupdates, 2 + 2 * 51 + (selbsttests - 2));

    EVP_PKEY* key = tsecheck::publicKeyFromPoint(ausBase64(tse().daten().publicKey));
    ASSERT_NE(key, nullptr);
    int refunds = 0;
    for (int nr = 1; nr <= 50; ++nr) {
        const auto zeilen = laden->zeilen("Barverkauf_nr = " + QString::number(nr));
        ASSERT_FALSE(zeilen.isEmpty());
        const data::Zeile& z = zeilen.first();
        const QString text = z.wert(u"JWSSignatur").toString();
        for (const data::Zeile& andere : zeilen)
            EXPECT_EQ(andere.wert(u"JWSSignatur").toString(), text);
        EXPECT_EQ(z.wert(u"JWSString").toString(), text);
        EXPECT_EQ(z.wert(u"Umsatzzaehler").toInt(), 0);
        const QStringList f = text.split(';');
        ASSERT_EQ(f.size(), 12) << qPrintable(text);
        const int zahlungsart = z.wert(u"Zahlungsart").toInt();
        QStringList baender;
        for (const char* b : {"A", "B", "C", "D"})
            baender << betrag(z.wert(QStringLiteral("MWST%1Betrag").arg(b)).toDouble() +
                              z.wert(QStringLiteral("Netto%1Betrag").arg(b)).toDouble());
        baender.insert(3, "0.00");
        const QString prozess = "Beleg^" + baender.join('_') + "^" + betrag(z.wert(u"BarBetrag").toDouble()) +
                                ":" + (zahlungsart == 0 ? "Bar" : "Unbar");
        if (zahlungsart == 5 && prozess.contains("^-")) ++refunds;

        const uint64_t tnr = f[4].toULongLong();
        EXPECT_EQ(tnr, uint64_t(nr <= 10 ? nr : nr + 1)); // the eleventh was abandoned
        ASSERT_TRUE(finishes.count(tnr) && starts.count(tnr)) << nr;
        const tsecheck::LogMessage& ende = *finishes[tnr];
        EXPECT_EQ(f[0], "V0");
        EXPECT_EQ(f[1], "KASSE1");
        EXPECT_EQ(f[2], "Kassenbeleg-V1");
        EXPECT_EQ(f[3], prozess);
        EXPECT_EQ(ende.text(1), "KASSE1");
        EXPECT_EQ(QString::fromStdString(ende.text(2)), prozess);
        EXPECT_EQ(ende.text(3), "Kassenbeleg-V1");
        EXPECT_EQ(f[5].toULongLong(), ende.counter);
        EXPECT_EQ(f[6], zeit(starts[tnr]->logTime));
        EXPECT_EQ(f[7], zeit(ende.logTime));
        EXPECT_EQ(z.wert(u"hashTransactionItems").toString(), f[6]);
        EXPECT_EQ(z.wert(u"sig").toString(), f[7]);
        EXPECT_EQ(f[8], "ecdsa-plain-SHA384");
        EXPECT_EQ(f[9], "unixTime");
        EXPECT_EQ(ausBase64(f[10]), ende.signature);
        EXPECT_EQ(f[11], tse().daten().publicKey);
        // Anyone can check a receipt: the finish message rebuilt from the QR fields verifies.
        tsecheck::FinishValues v{f[1].toStdString(),
                                 bytes(f[3].toUtf8()),
                                 f[2].toStdString(),
                                 tnr,
                                 ausHex(tse().daten().seriennummer),
                                 f[5].toULongLong(),
                                 ende.logTime};
        EXPECT_TRUE(tsecheck::verifyPlainSha384(key, tsecheck::finishSignedData(v), ausBase64(f[10]))) << nr;
    }
    EVP_PKEY_free(key);
    EXPECT_EQ(refunds, 10);

    // Deleted after the complete export: the next archive goes on from there.
    erfassen("A", "1");
    abschliessen(Zahlknopf::Bargeld);
    const uint64_t letzter = r.logs.back().message.counter;
    const tsecheck::ExportReport zweiter = pruefen(exportieren());
    ASSERT_FALSE(zweiter.logs.empty());
    EXPECT_EQ(zweiter.logs.front().message.counter, letzter + 1);
    int transaktionsLogs = 0;
    for (const auto& l : zweiter.logs)
        transaktionsLogs += l.message.type == tsecheck::kTransactionLog;
    EXPECT_EQ(transaktionsLogs, 2);
}

TEST_F(TseBetriebTest, StartfehlerMeldenUndVerkaufVerweigern) {
    const struct {
        const char* fall;
        QByteArray steuerung;
        const char* meldung;
    } faelle[] = {
        {"ohne Bibliothek", {}, "Funktion nicht gefunden: worm_init"},
        {"ohne Gerät", {}, "Fehler tse_init:NO_WORM_CARD"},
        {"Selbsttest", "worm_tse_runSelfTest = ERROR_IO\n", "Fehler tse_runSelfTest:ERROR_IO"},
        {"Login", "worm_user_login = TIMEOUT\n", "Fehler Login:TIMEOUT"},
        {"ERS", "worm_tse_ers_enable = 12\n", "Fehler tse_ers_enable:12"},
        {"Info", "worm_info_read = ERROR_IO\n", "Fehler Info:ERROR_IO"},
        {"Zeit", "worm_transaction_openStore = OUTOFMEM\n", "Fehler settime:OUTOFMEM"},
        {"Schlüssel", "worm_info_tsePublicKey = ERROR_IO\n", "Fehler :Es wurde kein Public Key gefunden!"},
        {"Seriennummer", "worm_info_tseSerialNumber = ERROR_IO\n",
         "Fehler :Es wurde keine Seriennummer gefunden!"},
        {"Zertifikat", "worm_getLogMessageCertificate = ERROR_IO\n",
         "Fehler :Es wurde kein Zertifikat gefunden!"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const QString fall = QString::fromUtf8(f.fall);
        if (fall == "ohne Bibliothek")
            qputenv("ORVENPOS_WORMAPI", geraet.pfad("nirgends/libWormAPI.so").toLocal8Bit());
        starten(f.steuerung, [&](Einstellungen& e) {
            if (fall == "ohne Gerät") e.setzen("ed_laufwerk.Text", geraet.pfad("export"));
        });
        qunsetenv("ORVENPOS_WORMAPI");
        EXPECT_EQ(laden->hinweise, QStringList{QString::fromUtf8(f.meldung)});
        EXPECT_EQ(laden->protokoll(QString::fromUtf8(f.meldung)), 1);
        EXPECT_EQ(fiskal().statustext(), "TSE NICHT OK");
        EXPECT_FALSE(fiskal().bereit());
        EXPECT_TRUE(laden->e().an("pnl_tseeinstellungen.Enabled"));
        EXPECT_EQ(laden->protokoll("TSE gestartet"), 0);
        // The register takes positions, but no sale is stored.
        erfassen("A", "2,55");
        EXPECT_EQ(fiskal().tseTransaktion(), "-1");
        EXPECT_EQ(abgelehnt(Zahlknopf::Bargeld), "Abrechnung kann nicht durchgeführt werde wegen TSE!");
        EXPECT_EQ(laden->protokoll("Abrechnung kann nicht durchgeführt werde wegen TSE! TSE NICHT OK-1 -1"),
                  1);
        EXPECT_TRUE(laden->zeilen().isEmpty());
        EXPECT_EQ(laden->lokaleZeilen(), 1);
        laden.reset();
    }
}

TEST_F(TseBetriebTest, CtssFehlerWirdNurProtokolliert) {
    starten("worm_tse_ctss_enable = ERROR_IO\n");
    EXPECT_TRUE(laden->hinweise.isEmpty());
    EXPECT_EQ(laden->protokoll("Fehler tse_ctss_enable:ERROR_IO"), 1);
    EXPECT_EQ(fiskal().statustext(), "TSE OK");
}

TEST_F(TseBetriebTest, AblaufWarnungAb19TagenVorher) {
    const QString warnung =
        "TSE-Karte läuft in ein paar Tagen ab!\rExportieren Sie die TSE-Daten und\rkaufen Sie "
        "eine neue TSE Einheit.";
    for (int tage : {19, 20}) {
        const qint64 ablauf =
            QDateTime(QDate::currentDate().addDays(tage), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        starten("expiration = " + QByteArray::number(ablauf) + "\n");
        EXPECT_EQ(laden->hinweise, tage == 19 ? QStringList{warnung} : QStringList{}) << tage;
        EXPECT_EQ(tse().daten().ablauf, QDate::currentDate().addDays(tage));
        EXPECT_EQ(fiskal().statustext(), "TSE OK"); // the start goes on
        laden.reset();
    }
}

TEST_F(TseBetriebTest, AbschlussFehlgeschlagenPositionenUndTransaktionBleiben) {
    starten();
    erfassen("A", "2,55");
    erfassen("B", "1");
    const QString transaktion = fiskal().tseTransaktion();
    const qint64 start = fiskal().tseStartzeit();
    geraet.steuern("worm_transaction_finish = ERROR_STORE_FULL x1\n");
    QSignalSpy gemeldet(&tse(), &tse::Betrieb::meldung);
    try {
        abschliessen(Zahlknopf::Bargeld);
        ADD_FAILURE() << "nicht zurückgesetzt";
    } catch (const AbschlussZurueckgesetzt& x) {
        EXPECT_EQ(x.text(), Tfrm_strings::text("sm_13") + "TSE-Transaktion abschließen fehlgeschlagen!7");
    }
    ASSERT_EQ(gemeldet.size(), 1);
    EXPECT_EQ(gemeldet.first().first().toString(), "Fehler worm_transaction_finish:7");
    EXPECT_TRUE(laden->zeilen().isEmpty());
    EXPECT_EQ(laden->lokaleZeilen(), 2);
    EXPECT_EQ(fiskal().tseTransaktion(), transaktion);
    EXPECT_EQ(fiskal().tseStartzeit(), start);

    // The same transaction finishes the retry.
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
    const QStringList f = qr(1);
    ASSERT_EQ(f.size(), 12);
    EXPECT_EQ(f[4], transaktion);
    EXPECT_EQ(f[3], "Beleg^2.55_1.00_0.00_0.00_0.00^3.55:Bar");
}

TEST_F(TseBetriebTest, MisslungenerTransaktionsstartWirdMitDerNaechstenPositionNachgeholt) {
    starten("worm_transaction_start = TIMEOUT x1\n");
    QSignalSpy gemeldet(&tse(), &tse::Betrieb::meldung);
    erfassen("A", "1");
    EXPECT_EQ(fiskal().tseTransaktion(), "-1");
    ASSERT_EQ(gemeldet.size(), 1);
    EXPECT_EQ(gemeldet.first().first().toString(), "Fehler worm_transaction_start:4");
    EXPECT_EQ(laden->protokoll("Fehler worm_transaction_start:4"), 1);
    EXPECT_EQ(abgelehnt(Zahlknopf::Bargeld), "Abrechnung kann nicht durchgeführt werde wegen TSE!");
    erfassen("A", "1");
    EXPECT_EQ(fiskal().tseTransaktion(), "1");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
}

namespace {
// A receipt printer that fails once, after the TSE finished the transaction.
class EinmalKaputt : public Belegdrucker {
  public:
    int versuche = 0;
    void drucken(const Beleg&) override {
        if (versuche++ == 0) throw DruckFehler("Papier leer");
    }
};
} // namespace

// The database transaction fails after the TSE signed: the signed transaction
// is recorded outside it as an abandoned receipt, the cashier is told, and the
// positions get a new transaction for the retry.
TEST_F(TseBetriebTest, RuecknahmeNachDemTseAbschlussWirdAlsBelegabbruchAufgezeichnet) {
    starten();
    FehlerBei(laden->dm().haupt(), "voll", "Kassenbuch", "insert", {}, "Platte voll");
    erfassen("A", "5");
    EXPECT_EQ(fiskal().tseTransaktion(), "1");
    try {
        abschliessen(Zahlknopf::Bargeld);
        ADD_FAILURE() << "nicht zurückgesetzt";
    } catch (const AbschlussZurueckgesetzt& x) {
        EXPECT_TRUE(x.text().contains("Platte voll")) << qPrintable(x.text());
        EXPECT_TRUE(x.text().contains("Transaktion Nr. 1 bereits signiert; sie ist als abgebrochener Beleg "
                                      "aufgezeichnet"))
            << qPrintable(x.text());
    }
    EXPECT_TRUE(laden->zeilen().isEmpty());
    const auto z = laden->dm().haupt().ersteZeile(
        "select BonTyp, Art, Prozessdaten, JWSString, Status, Kassa from TseTransaktionen where TransaktionsNr = 1");
    ASSERT_TRUE(z);
    EXPECT_EQ((*z)[0].toString(), "AVBelegabbruch");
    EXPECT_EQ((*z)[1].toString(), "Abbruch");
    EXPECT_EQ((*z)[2].toString(), "Beleg^5.00_0.00_0.00_0.00_0.00^5.00:Bar"); // what the TSE signed
    EXPECT_EQ((*z)[3].toString().split(';').value(4), "1");
    EXPECT_EQ((*z)[4].toInt(), 0);
    EXPECT_EQ((*z)[5].toInt(), 1);
    EXPECT_EQ(laden->protokoll("TSE-Transaktion 1 signiert, Speichern zurückgesetzt%"), 1);
    // The positions get a new transaction; the retry stores the sale under it.
    EXPECT_EQ(fiskal().tseTransaktion(), "2");
    FehlerBeenden(laden->dm().haupt(), "voll", "Kassenbuch");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
    EXPECT_EQ(qr(1).value(4), "2");
    // The daily closing takes the record along with the sales.
    kasse().kasseAbrechnen(QDateTime::currentDateTime());
    EXPECT_EQ(laden->wert("select count(*) from TseTransaktionen where Status = 1 and TagesabrechnungNummer = 1").toInt(),
              1);
}

// A receipt printer that fails after the TSE signed loses nothing: the sale is
// stored with its TSE data and the cashier is told to print it again.
TEST_F(TseBetriebTest, DruckfehlerNachDemSpeichern) {
    starten();
    EinmalKaputt drucker;
    Abschlussports ports = kasse().abschluss().ports();
    ports.drucker = &drucker;
    kasse().abschluss().portsSetzen(ports);
    erfassen("A", "5");
    const Beleg b = kasse().abschliessen(Zahlknopf::Bargeld);
    EXPECT_EQ(b.nummer, 1);
    EXPECT_TRUE(b.druckfehler.contains("BON Nr. 1 ist gespeichert, wurde aber nicht gedruckt: Papier leer"))
        << qPrintable(b.druckfehler);
    EXPECT_EQ(qr(1).value(4), "1");
    EXPECT_EQ(laden->lokaleZeilen(), 0);
    EXPECT_EQ(laden->wert("select count(*) from TseTransaktionen").toInt(), 0);
    EXPECT_EQ(laden->protokoll("BON Nr. 1 nicht gedruckt: Papier leer"), 1);
}

// The transaction of the sale being entered lives with the local sale: it
// survives a restart; one whose sale is gone is finished as abandoned at the
// start; an abandoned sale ends its transaction at once.
TEST_F(TseBetriebTest, OffeneTransaktionGehoertZumVerkauf) {
    starten();
    erfassen("A", "2");
    EXPECT_EQ(fiskal().tseTransaktion(), "1");
    laden->neustarten();
    EXPECT_EQ(fiskal().tseTransaktion(), "1");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
    EXPECT_EQ(qr(1).value(4), "1");

    // The sale vanished behind the register's back (its local file replaced): abandoned at the next start.
    erfassen("B", "3");
    EXPECT_EQ(fiskal().tseTransaktion(), "2");
    laden->dm().lokal().ausfuehren("delete from Artikelpositionen");
    laden->neustarten();
    EXPECT_FALSE(fiskal().tseTransaktionOffen());
    EXPECT_EQ(laden->wert("select Bemerkung from TseTransaktionen where TransaktionsNr = 2").toString(),
              "Verkauf beim Start nicht mehr vorhanden");

    // A started cash movement whose finish failed is finished as abandoned with the next position.
    geraet.steuern("worm_transaction_finish = ERROR_STORE_FULL x1\n");
    EXPECT_THROW(kasse().kassenbuch().einlage("1", "Einzahlung", G("10"), P("0")), Fehler);
    EXPECT_EQ(laden->wert("select count(*) from Kassenbuch where Vorgang = 'Einzahlung'").toInt(), 0);
    erfassen("A", "1");
    EXPECT_EQ(laden->wert("select BonTyp || '/' || Vorgangsart from TseTransaktionen where TransaktionsNr = 3")
                  .toString(),
              "AVBelegabbruch/SonstigerVorgang");
    EXPECT_EQ(fiskal().tseTransaktion(), "4");
    laden->verkauf().Abbrechen(QString());
    EXPECT_FALSE(fiskal().tseTransaktionOffen());
    EXPECT_EQ(laden->wert("select count(*) from TseTransaktionen where Art = 'Abbruch'").toInt(), 3);

    // Every transaction the device finished is recorded: a receipt or a row of its own.
    const tsecheck::ExportReport r = pruefen(exportieren());
    std::set<uint64_t> beendet;
    for (const tsecheck::ExportedLog& l : r.logs)
        if (l.message.type == tsecheck::kTransactionLog && l.message.text(0) == "FinishTransaction")
            beendet.insert(*l.message.taggedInteger(5));
    EXPECT_EQ(beendet, (std::set<uint64_t>{1, 2, 3, 4}));
}

// "ZAÄ" with the TSE on: the signed receipt stays as it was signed; a
// counter-receipt and a new receipt with the new payment type are each a TSE
// transaction, both booked, both printed.
TEST_F(TseBetriebTest, ZahlungsartwechselAlsGegenbelegUndNeuerBeleg) {
    starten();
    erfassen("A", "12,50");
    const int bon = abschliessen(Zahlknopf::Bargeld);
    const QString druckordner = QDir(laden->u.datenordner()).filePath("Sicherungen/Druck");
    const int drucke = QDir(druckordner).entryList(QDir::Files).size();
    EXPECT_EQ(kasse().zahlungsartAendern(1, 20120101, bon, 1), QString());
    const auto belege = laden->dm().haupt().lesen(
        "select Barverkauf_nr, Zahlungsart, BarBetrag, Barbetrag2, Hinweis, JWSString from Barverkaeufe "
        "order by Barverkauf_nr");
    ASSERT_EQ(belege.size(), 3);
    // The original keeps its signed cash payment.
    EXPECT_EQ(belege[0][1].toInt(), 0);
    EXPECT_TRUE(belege[0][5].toString().contains(":Bar;"));
    // The counter-receipt: negative, cash as signed.
    EXPECT_EQ(belege[1][0].toInt(), bon + 1);
    EXPECT_EQ(belege[1][1].toInt(), 0);
    EXPECT_DOUBLE_EQ(belege[1][2].toDouble(), -12.5);
    EXPECT_EQ(belege[1][4].toString(), closing::Storno::Hinweis(bon));
    EXPECT_EQ(belege[1][5].toString().split(';').value(3), "Beleg^-12.50_0.00_0.00_0.00_0.00^-12.50:Bar");
    // The new receipt: the card payment, signed as such.
    EXPECT_EQ(belege[2][1].toInt(), 1);
    EXPECT_DOUBLE_EQ(belege[2][2].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(belege[2][3].toDouble(), 0);
    EXPECT_EQ(belege[2][4].toString(), closing::Storno::ErsatzHinweis(bon));
    EXPECT_EQ(belege[2][5].toString().split(';').value(3), "Beleg^12.50_0.00_0.00_0.00_0.00^12.50:Unbar");
    EXPECT_EQ(belege[1][5].toString().split(';').value(4), "2");
    EXPECT_EQ(belege[2][5].toString().split(';').value(4), "3");
    // The cash book: the cash back out, the card sale in; the cash balance is nil.
    const QDate heute = QDate::currentDate();
    EXPECT_EQ(kasse().kassenbuch().stand(1, heute, heute).stand(), G("0"));
    EXPECT_EQ(laden->wert("select count(*) from Kassenbuch where Zahlungsart = 1").toInt(), 1);
    // Both printed.
    EXPECT_EQ(QDir(druckordner).entryList(QDir::Files).size(), drucke + 2);
    // The original cannot be changed or cancelled again; the same type again signs nothing.
    EXPECT_THROW(kasse().zahlungsartAendern(1, 20120101, bon, 2), closing::StornoAbgelehnt);
    EXPECT_EQ(kasse().zahlungsartAendern(1, 20120101, bon + 2, 1), QString());
    EXPECT_EQ(laden->wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 3);
}

namespace {
// A receipt printer that keeps the event loop going, as a print dialog or a
// slow printer does; meanwhile it looks whether the device was called.
class LangsamerDrucker : public Belegdrucker {
  public:
    LangsamerDrucker(const TseGeraet& g, QTimer& selbsttest) : m_g(g), m_selbsttest(selbsttest) {}
    bool selbsttestWaehrendDesAbschlusses = true;
    void drucken(const Beleg&) override {
        m_g.steuern("worm_tse_runSelfTest = ERROR_IO x1\n");
        QSignalSpy ticks(&m_selbsttest, &QTimer::timeout);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 3; }, 10000));
        selbsttestWaehrendDesAbschlusses = !m_g.steuerung().contains("worm_tse_runSelfTest");
    }

  private:
    const TseGeraet& m_g;
    QTimer& m_selbsttest;
};
} // namespace

TEST_F(TseBetriebTest, TimerLaufenNieWaehrendEinesAbschlusses) {
    starten();
    LangsamerDrucker drucker(geraet, tse().selbsttestTimer());
    Abschlussports ports = kasse().abschluss().ports();
    ports.drucker = &drucker;
    kasse().abschluss().portsSetzen(ports);
    erfassen("A", "5");
    tse().zeitTimer().setInterval(10);
    tse().selbsttestTimer().setInterval(10);
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
    EXPECT_FALSE(drucker.selbsttestWaehrendDesAbschlusses);
    EXPECT_EQ(laden->protokoll("Fehler tse_runSelfTest:%"), 0);
    // Deferred, not lost: with the timers stopped, the tick that met the
    // completion still runs after it (and meets the injected failure).
    tse().zeitTimer().stop();
    tse().selbsttestTimer().stop();
    QTest::qWait(tse::Betrieb::kNachholenMs + 100);
    EXPECT_EQ(laden->protokoll("Fehler tse_runSelfTest:ERROR_IO"), 1);
}

TEST_F(TseBetriebTest, ExportNurVollstaendigDannLoeschen) {
    starten();
    erfassen("A", "1");
    abschliessen(Zahlknopf::Bargeld);
    Einstellungen& e = laden->e();
    e.setzen("cb_tse_leeren.Checked", true);

    const struct {
        const char* fall;
        std::function<void()> vorher;
        const char* fehler;
    } faelle[] = {
        {"Ordner fehlt", [&] { e.setzen("ed_tar.Text", geraet.pfad("gibtsnicht")); },
         "Ordner für Exportablage existiert nicht!"},
        {"Bibliothek scheitert", [&] { geraet.steuern("worm_export_tar = EXPORT_FAILED x1\n"); },
         "TSE-Export fehlgeschlagen! Fehler:EXPORT_FAILED"},
    };
    for (const auto& f : faelle) {
        e.setzen("ed_tar.Text", "\"" + geraet.pfad("export") + "\""); // quotes are removed
        f.vorher();
        try {
            tse().btn_tse_exportClick();
            ADD_FAILURE() << f.fall;
        } catch (const Fehler& x) {
            EXPECT_EQ(x.text(), QString::fromUtf8(f.fehler)) << f.fall;
        }
        EXPECT_TRUE(QDir(geraet.pfad("export")).entryList(QDir::Files).isEmpty()) << f.fall;
    }
    EXPECT_EQ(laden->protokoll("TSE-Export fehlgeschlagen! Fehler:EXPORT_FAILED"), 1);

    // Nothing was deleted: the good export still holds the sale.
    e.setzen("ed_tar.Text", geraet.pfad("export"));
    int finishes = 0;
    for (const auto& l : pruefen(exportieren()).logs)
        finishes += l.message.text(0) == "FinishTransaction";
    EXPECT_EQ(finishes, 1);

    e.setzen("sw_kassensichv.StateOn", false);
    try {
        tse().btn_tse_exportClick();
        ADD_FAILURE();
    } catch (const Fehler& x) {
        EXPECT_EQ(x.text(), "TSE muß zuerst aktiviert werden!");
    }
}

TEST_F(TseBetriebTest, TseDatenWerdenUeberDieBelegnummerGespeichert) {
    starten();
    // Inside the sale's write lock: the receipt's rows by the number index, not every row of the company.
    QStringList plan;
    for (const data::Zeile& z : laden->dm().haupt().lesen(
             "explain query plan " + QLatin1String(tse::qry_Barverkauf_KassenSichVUpdaten),
             {"s", "e", "qr", 0, "qr", 1, 20120101, 1}))
        plan << z.werte().last().toString();
    EXPECT_TRUE(plan.join(' ').contains("USING INDEX ix_barverkaeufe_beleg")) << qPrintable(plan.join(" | "));
}

// Cancellations and cash deposits and withdrawals run as transactions of their
// own, each with a verified start and finish in the export; the sale being
// entered meanwhile keeps its open transaction.
TEST_F(TseBetriebTest, StornosUndKassenbewegungenAlsEigeneTransaktionen) {
    // Rates as the German shop has them: 19, 7, 10,7, 0.
    starten({}, [](Einstellungen& e) {
        e.setzen("ed_mwst_a.Text", "19");
        e.setzen("ed_mwst_b.Text", "7");
    });
    erfassen("A", "2,55");
    erfassen("B", "1", "2");
    const int bar = abschliessen(Zahlknopf::Bargeld);
    erfassen("C", "5");
    const int karte = abschliessen(Zahlknopf::Kreditkarte);
    erfassen("D", "3"); // a sale being entered
    const QString offen = fiskal().tseTransaktion();
    EXPECT_EQ(offen, "3");

    closing::Storno& storno = kasse().storno();
    const int stornoBar = storno.stornieren(1, 20120101, bar, QDateTime::currentDateTime()).nummer;
    const int stornoKarte = storno.stornieren(1, 20120101, karte, QDateTime::currentDateTime()).nummer;
    EXPECT_EQ(fiskal().tseTransaktion(), offen);
    closing::Kassenbuch& kb = kasse().kassenbuch();
    kb.einlage("1", "Privateinlage", G("100"), P("19"));
    kb.entnahme("2", "Privatentnahme", G("50"), P("7"));
    kb.einlage("3", "TrinkgeldAG", G("0,99"), P("0"));
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), stornoKarte + 1);
    EXPECT_EQ(qr(stornoKarte + 1).value(4), offen);

    // What each transaction must show: number, type, start data, finish data.
    const struct {
        uint64_t nummer;
        const char* typ;
        QString start, ende;
    } erwartet[] = {
        {4, "Kassenbeleg-V1", "", "Beleg^-2.55_-2.00_0.00_0.00_0.00^-4.55:Bar"},
        {5, "Kassenbeleg-V1", "", "Beleg^0.00_0.00_-5.00_0.00_0.00^-5.00:Unbar"},
        {6, "SonstigerVorgang", "Beleg^0.00_0.00_0.00_0.00_0.00^0.00:Bar",
         "Beleg^100.00_0.00_0.00_0.00_0.00^100.00:Bar"},
        {7, "SonstigerVorgang", "Beleg^0.00_0.00_0.00_0.00_0.00^0.00:Bar",
         "Beleg^0.00_-50.00_0.00_0.00_0.00^-50.00:Bar"},
        {8, "SonstigerVorgang", "Beleg^0.00_0.00_0.00_0.00_0.00^0.00:Bar",
         "Beleg^0.00_0.00_0.00_0.00_0.99^0.99:Bar"},
    };
    const tsecheck::ExportReport r = pruefen(exportieren());
    std::map<uint64_t, const tsecheck::LogMessage*> starts, finishes;
    for (const tsecheck::ExportedLog& l : r.logs) {
        if (l.message.type != tsecheck::kTransactionLog) continue;
        (l.message.text(0) == "StartTransaction" ? starts : finishes)[*l.message.taggedInteger(5)] = &l.message;
    }
    EXPECT_EQ(starts.size(), 8u);
    EXPECT_EQ(finishes.size(), 8u);
    for (const auto& e : erwartet) {
        SCOPED_TRACE(e.nummer);
        ASSERT_TRUE(starts.count(e.nummer) && finishes.count(e.nummer));
        EXPECT_EQ(starts[e.nummer]->text(3), e.typ);
        EXPECT_EQ(QString::fromStdString(starts[e.nummer]->text(2)), e.start);
        EXPECT_EQ(finishes[e.nummer]->text(3), e.typ);
        EXPECT_EQ(QString::fromStdString(finishes[e.nummer]->text(2)), e.ende);
        EXPECT_LE(starts[e.nummer]->counter, finishes[e.nummer]->counter);
    }
    // The cancellations carry their own transaction's data, the start's log time as their start.
    for (const auto& [nummer, tnr] : {std::pair{stornoBar, 4}, std::pair{stornoKarte, 5}}) {
        const QStringList f = qr(nummer);
        ASSERT_EQ(f.size(), 12);
        EXPECT_EQ(f[2], "Kassenbeleg-V1");
        EXPECT_EQ(f[3], QString::fromStdString(finishes[tnr]->text(2)));
        EXPECT_EQ(f[4], QString::number(tnr));
        EXPECT_EQ(f[5].toULongLong(), finishes[tnr]->counter);
        EXPECT_EQ(f[6], zeit(starts[tnr]->logTime));
        EXPECT_EQ(f[7], zeit(finishes[tnr]->logTime));
        EXPECT_EQ(ausBase64(f[10]), finishes[tnr]->signature);
        EXPECT_EQ(laden->wert("select hashTransactionItems from Barverkaeufe where Barverkauf_nr = ?", {nummer})
                      .toString(),
                  f[6]);
    }
    // Nothing of the original's TSE data went onto its counter-receipt.
    EXPECT_NE(qr(stornoBar)[4], qr(bar)[4]);

    // Each cash movement is recorded with its entry: business case, amount, its transaction's QR data.
    const auto bewegungen = laden->dm().haupt().lesen(
        "select t.TransaktionsNr, t.GvTyp, t.GvName, t.Betrag, t.BonTyp, t.JWSString, k.Vorgang from "
        "TseTransaktionen t join Kassenbuch k on k.ID_Kassenbuch = t.ID_Kassenbuch order by t.TransaktionsNr");
    ASSERT_EQ(bewegungen.size(), 3);
    const struct {
        int nummer;
        const char* gv;
        double betrag;
    } gv[] = {{6, "Privateinlage", 100}, {7, "Privatentnahme", -50}, {8, "TrinkgeldAG", 0.99}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const data::Zeile& z = bewegungen[i];
        EXPECT_EQ(z[0].toInt(), gv[i].nummer);
        EXPECT_EQ(z[1].toString(), gv[i].gv);
        EXPECT_EQ(z[2].toString(), z[6].toString());
        EXPECT_DOUBLE_EQ(z[3].toDouble(), gv[i].betrag);
        EXPECT_EQ(z[4].toString(), "Beleg");
        const QStringList f = z[5].toString().split(';');
        ASSERT_EQ(f.size(), 12);
        EXPECT_EQ(f[2], "SonstigerVorgang");
        EXPECT_EQ(f[3], QString::fromStdString(finishes[gv[i].nummer]->text(2)));
        EXPECT_EQ(ausBase64(f[10]), finishes[gv[i].nummer]->signature);
    }
}

// A failing finish rolls the cancellation back; so does a failing cash-book
// log its entry, and the error reaches the user.
TEST_F(TseBetriebTest, TseFehlerBeiStornoUndKassenbewegung) {
    starten();
    erfassen("A", "2,55");
    const int bon = abschliessen(Zahlknopf::Bargeld);
    const int zeilen = laden->zeilen().size();
    const int buchungen = laden->wert("select count(*) from Kassenbuch").toInt();
    for (const QByteArray& stoerung :
         {QByteArray("worm_transaction_finish = ERROR_STORE_FULL x1\n"), QByteArray("worm_transaction_start = TIMEOUT x1\n")}) {
        SCOPED_TRACE(stoerung.constData());
        geraet.steuern(stoerung);
        try {
            kasse().storno().stornieren(1, 20120101, bon, QDateTime::currentDateTime());
            ADD_FAILURE() << "nicht zurückgesetzt";
        } catch (const closing::StornoZurueckgesetzt& x) {
            EXPECT_EQ(x.text(), Tfrm_strings::text("sm_13") + (stoerung.contains("finish")
                                                                   ? "TSE-Transaktion abschließen fehlgeschlagen!7"
                                                                   : "TSE-Transaktion starten fehlgeschlagen!"));
        }
        EXPECT_EQ(laden->zeilen().size(), zeilen);
        EXPECT_EQ(laden->wert("select count(*) from Kassenbuch").toInt(), buchungen);
    }
    EXPECT_EQ(laden->protokoll(Tfrm_strings::text("sm_17") + "TSE-Transaktion%"), 2);

    geraet.steuern("worm_transaction_finish = ERROR_STORE_FULL x1\n");
    try {
        kasse().kassenbuch().einlage("7", "Einzahlung", G("20"), P("19"));
        ADD_FAILURE();
    } catch (const Fehler& x) {
        EXPECT_EQ(x.text(), "TSE-Transaktion abschließen fehlgeschlagen!7");
    }
    // No entry without its TSE log; the failed device call stays in the audit log.
    EXPECT_EQ(laden->wert("select count(*) from Kassenbuch").toInt(), buchungen);
    EXPECT_EQ(laden->protokoll("Fehler worm_transaction_finish:7"), 2);

    // Without a ready TSE the cancellation is stored without TSE data, as before.
    fiskal().statusSetzen(kasse::Geraetestatus::Gestoert, "TSE NICHT OK");
    const int s = kasse().storno().stornieren(1, 20120101, bon, QDateTime::currentDateTime()).nummer;
    EXPECT_EQ(laden->wert("select JWSSignatur from Barverkaeufe where Barverkauf_nr = ?", {s}).toString(), "A");
    kasse().kassenbuch().entnahme("8", "Auszahlung", G("1"), P("19")); // not logged, no error
}

// A fiscal mode never lets a signed amount differ from the stored one, and
// every sale gives the customer a receipt, "SPEICH." included.
TEST_F(TseBetriebTest, FuenfCentRundungAusUndJederVerkaufDruckt) {
    starten({}, [](Einstellungen& e) { e.setzen("rg_banknoten.ItemIndex", 1); });
    EXPECT_EQ(laden->e().zahl("rg_banknoten.ItemIndex"), 0);
    QSignalSpy hinweis(&kasse(), &shell::Kasse::hinweis);
    laden->e().setzen("rg_banknoten.ItemIndex", 1);
    EXPECT_EQ(laden->e().zahl("rg_banknoten.ItemIndex"), 0);
    ASSERT_EQ(hinweis.size(), 1);
    EXPECT_TRUE(hinweis.first().first().toString().contains("Rundung auf 5 Cent"));
    EXPECT_EQ(laden->protokoll("5-Cent-Rundung ausgeschaltet (Fiskalmodus)"), 1);

    const QDir druck(QDir(laden->u.datenordner()).filePath("Sicherungen/Druck"));
    const qsizetype vorher = druck.entryList(QDir::Files).size();
    erfassen("A", "1,02");
    const Beleg b = kasse().abschliessen(Zahlknopf::Speichern);
    EXPECT_EQ(b.gesamtbetrag, G("1,02"));
    EXPECT_EQ(qr(b.nummer).value(3), "Beleg^1.02_0.00_0.00_0.00_0.00^1.02:Bar");
    EXPECT_EQ(druck.entryList(QDir::Files).size(), vorher + 1);
}

// A cash movement taken back is its own TSE step: the same business case with the opposite amount.
TEST_F(TseBetriebTest, GegenbuchungIstEinEigenerTseSchritt) {
    starten();
    closing::Kassenbuch& kb = kasse().kassenbuch();
    const closing::Kassenbucheintrag ein = kb.einlage("1", "Privateinlage", G("100"), P("0"));
    kb.gegenbuchen(1, ein.ID_Kassenbuch);
    const auto z = laden->dm().haupt().lesen(
        "select TransaktionsNr, GvTyp, Betrag, Prozessdaten from TseTransaktionen order by TransaktionsNr");
    ASSERT_EQ(z.size(), 2);
    EXPECT_EQ(z[1][1].toString(), "Privateinlage");
    EXPECT_DOUBLE_EQ(z[1][2].toDouble(), -100);
    EXPECT_EQ(z[1][3].toString(), "Beleg^0.00_0.00_0.00_0.00_-100.00^-100.00:Bar");
    EXPECT_EQ(z[1][0].toInt(), z[0][0].toInt() + 1);
}
