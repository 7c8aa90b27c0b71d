// The completion prints through the receipt printer step: receipts, archive
// copy and tickets inside the sale's transaction; a failing printer rolls the
// sale back. A receipt printer that is not there is said once at start-up.
#include "Bonladen.h"
#include "Rueckleser.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "closing/Bondruck.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace basis;
using kasse::Zahlknopf;

namespace {
QString rtfDatei(Bonladen& b, int nummer) {
    return QDir(b.laden.u.datenordner())
        .filePath(QStringLiteral("Sicherungen/BONS/BON_Nr_20120101_%1.rtf").arg(nummer));
}
void erfassen(Bonladen& b, const char* artikel, const char* preis, const char* menge = "1") {
    b.laden.erfassen(artikel, QString::fromUtf8(preis), menge);
}
} // namespace

TEST(Bondrucker, AbschlussDrucktBonsRtfUndTickets) {
    Bonladen b;
    Einstellungen& e = b.laden.e();
    e.setzen("ed_anzahl_bons.Value", 3);
    e.setzen("cb_rtfbonerzeugen.Checked", true);
    e.setzen("cb_ticketdruck.Checked", true);
    erfassen(b, "T1", "4");
    erfassen(b, "T2", "5", "3");
    erfassen(b, "T3", "6");
    erfassen(b, "T4", "7");
    erfassen(b, "T5", "8");
    const int n = b.laden.kasse().abschliessen(Zahlknopf::Bargeld).nummer;

    // Three receipts, each a job of its own, then one ticket per position whatever its quantity.
    const QStringList drucke = b.neueDrucke();
    ASSERT_EQ(drucke.size(), 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(drucke[i].endsWith("_BON.pdf")) << drucke[i].toStdString();
        const QStringList zeilen = Bonladen::zeilen(Bonladen::pdfText(drucke[i]));
        EXPECT_TRUE(zeilen.contains("Beleg Nr.: 1"));
        EXPECT_TRUE(zeilen.contains("Gesamt: 40,00 €"));
    }
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(drucke[3 + i].endsWith("_Ticket.pdf")) << drucke[3 + i].toStdString();
        const QStringList zeilen = Bonladen::zeilen(Bonladen::pdfText(drucke[3 + i]));
        EXPECT_TRUE(zeilen.contains(QStringLiteral("HalbeT%1").arg(i + 1))) << qPrintable(zeilen.join('\n'));
        EXPECT_TRUE(zeilen.contains("Zelt 3"));
        EXPECT_TRUE(zeilen.contains("Nr 1"));
        EXPECT_TRUE(zeilen.contains(QStringLiteral("%1,00").arg(4 + i))) << qPrintable(zeilen.join('\n'));
    }
    // The archive copy of the same pages.
    QFile rtf(rtfDatei(b, n));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lesen::rtfText(rtf.readAll()).contains("Gesamt:"));
    EXPECT_EQ(b.laden.protokoll("%nicht gedruckt%"), 0);

    // No copies set: no receipt and no archive copy.
    e.setzen("ed_anzahl_bons.Value", 0);
    e.setzen("cb_ticketdruck.Checked", false);
    erfassen(b, "A", "12");
    const int zweite = b.laden.kasse().abschliessen(Zahlknopf::Bankomat).nummer;
    EXPECT_TRUE(b.neueDrucke().isEmpty());
    EXPECT_FALSE(QFile::exists(rtfDatei(b, zweite)));
}

TEST(Bondrucker, SpeichernSchreibtNurDasRtfArchiv) {
    Bonladen b;
    erfassen(b, "A", "12");
    const int ohne = b.laden.kasse().abschliessen(Zahlknopf::Speichern).nummer;
    b.laden.e().setzen("cb_rtfbonerzeugen.Checked", true);
    erfassen(b, "A", "12");
    const int mit = b.laden.kasse().abschliessen(Zahlknopf::Speichern).nummer;
    EXPECT_TRUE(b.neueDrucke().isEmpty());
    EXPECT_FALSE(QFile::exists(rtfDatei(b, ohne)));
    EXPECT_TRUE(QFile::exists(rtfDatei(b, mit)));
}

// The sale is the record: a print job that fails leaves it stored, says so,
// and "BON drucken" prints it once the printer works.
TEST(Bondrucker, DruckfehlerLaesstDenVerkaufGespeichertUndOhneDatenSm58) {
    Bonladen b;
    // The printer's folder cannot be made: the job fails as a full disk would.
    QFile sperre(b.druckordner());
    QDir().mkpath(QFileInfo(b.druckordner()).absolutePath());
    ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
    sperre.close();
    erfassen(b, "A", "12");
    erfassen(b, "B", "5,50");
    const kasse::Beleg gespeichert = b.laden.kasse().abschliessen(Zahlknopf::Bargeld);
    EXPECT_EQ(gespeichert.nummer, 1);
    EXPECT_TRUE(gespeichert.druckfehler.contains("Druckordner kann nicht angelegt werden"))
        << qPrintable(gespeichert.druckfehler);
    EXPECT_EQ(b.laden.zeilen().size(), 2);
    EXPECT_EQ(b.laden.lokaleZeilen(), 0);
    EXPECT_EQ(b.laden.protokoll("BON Nr. 1 nicht gedruckt: Druckordner kann nicht angelegt werden%"), 1);

    // Printed again once the printer works.
    QFile::remove(b.druckordner());
    EXPECT_TRUE(b.laden.kasse().bondruck().BonDrucken(1, 20120101, 1, "PDF", "Custom", "Default", 1, false, true, false,
                                                      false));
    EXPECT_EQ(b.neueDrucke().size(), 1);

    // A receipt the step cannot find raises "keine Daten für Barverkauf gefunden".
    kasse::Beleg fehlt;
    fehlt.nummer = 99;
    fehlt.knopf = Zahlknopf::Bargeld;
    try {
        b.laden.kasse().abschluss().ports().drucker->drucken(fehlt);
        FAIL();
    } catch (const Fehler& f) {
        EXPECT_EQ(f.text(), "keine Daten für Barverkauf gefunden");
    }
}

TEST(Bondrucker, FehlenderDruckerWirdBeimStartEinmalGesagt) {
    Bonladen b([](Einstellungen& e) { e.setzen("cb_drucker.Text", "Epson TM-T88V"); });
    shell::Kasse& k = b.laden.kasse();
    EXPECT_TRUE(k.druckerhinweis().contains("Epson TM-T88V")) << qPrintable(k.druckerhinweis());
    EXPECT_EQ(b.laden.protokoll("%Epson TM-T88V%"), 1);
    // Receipts go to the PDF printer meanwhile, without a new entry per sale.
    erfassen(b, "A", "12");
    k.abschliessen(Zahlknopf::Bargeld);
    EXPECT_EQ(b.neueDrucke().size(), 1);
    k.druckerPruefen();
    EXPECT_EQ(b.laden.protokoll("%Epson TM-T88V%"), 1);
    // The printer that is there clears the notice.
    b.laden.e().setzen("cb_drucker.Text", "PDF");
    EXPECT_TRUE(k.druckerhinweis().isEmpty());
}

// A cash receipt says what was handed over and what came back; every line
// carries the letter of its VAT band, as the VAT lines name the rates.
TEST(Bondrucker, BarbonZeigtGegebenRueckgeldUndSteuerbuchstaben) {
    Bonladen b;
    erfassen(b, "A", "12");
    erfassen(b, "B", "5,50");
    b.laden.kasse().verkauf().Zahlentaste("20");
    b.laden.kasse().verkauf().Zahlentaste("5");
    b.laden.kasse().abschliessen(Zahlknopf::Bargeld);
    QStringList drucke = b.neueDrucke();
    ASSERT_EQ(drucke.size(), 1);
    QStringList zeilen = Bonladen::zeilen(Bonladen::pdfText(drucke[0]));
    const QString text = zeilen.join('\n');
    for (const char* z : {"Gegeben: 25,00 €", "Rückgeld: 7,50 €", "Gesamt: 17,50 €"})
        EXPECT_TRUE(zeilen.contains(QString::fromUtf8(z))) << z << "\n" << qPrintable(text);
    EXPECT_TRUE(text.contains(QRegularExpression("\\n\\S.* 12,00 A\\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QRegularExpression("\\n\\S.* 5,50 B\\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QRegularExpression("\\nA 10,00 20,0% 2,00\\n"))) << qPrintable(text);

    // A card sale and a reprint know nothing of cash handed over.
    erfassen(b, "A", "12");
    const int karte = b.laden.kasse().abschliessen(Zahlknopf::Kreditkarte).nummer;
    drucke = b.neueDrucke();
    ASSERT_EQ(drucke.size(), 1);
    EXPECT_FALSE(Bonladen::pdfText(drucke[0]).contains("Gegeben")) << karte;
    EXPECT_FALSE(b.bonZeilen(1).join('\n').contains("Gegeben"));
}

// A shop with the placeholders of a new installation: the receipt still prints
// and the sale is stored, but the owner is told; a reprint says it too. Once
// the shop's data are set, nothing is said.
TEST(Bondrucker, BonMitPlatzhalternWarntUndSpeichertTrotzdem) {
    Bonladen b;
    Einstellungen& e = b.laden.e();
    erfassen(b, "A", "12");
    const kasse::Beleg beleg = b.laden.kasse().abschliessen(Zahlknopf::Bargeld);
    EXPECT_EQ(beleg.druckhinweis, "Firmendaten fehlen: bitte unter Einstellungen „BON-Drucker“ (Verwaltungsansicht) "
                                  "eintragen (Firma, Straße, Ort, Telefon).");
    EXPECT_TRUE(beleg.druckfehler.isEmpty());
    EXPECT_EQ(b.laden.zeilen().size(), 1);
    const QStringList drucke = b.neueDrucke();
    ASSERT_EQ(drucke.size(), 1);
    EXPECT_TRUE(Bonladen::zeilen(Bonladen::pdfText(drucke[0])).contains("Company"));

    closing::Bonauftrag nachdruck;
    nachdruck.nummer = beleg.nummer;
    nachdruck.drucker = "PDF";
    EXPECT_EQ(b.laden.kasse().bondruck().ausgeben(nachdruck).hinweis, beleg.druckhinweis);
    // "SPEICH." prints nothing, so there is nothing to warn of.
    erfassen(b, "A", "3");
    EXPECT_TRUE(b.laden.kasse().abschliessen(Zahlknopf::Speichern).druckhinweis.isEmpty());

    e.setzen("ed_firma.Text", "Kunsthandwerk am Markt");
    e.setzen("ed_strasse.Text", "Marktplatz 3");
    e.setzen("ed_ort.Text", "93047 Regensburg");
    e.setzen("ed_telefon.Text", "Tel.: 0941 123456");
    erfassen(b, "A", "5");
    EXPECT_TRUE(b.laden.kasse().abschliessen(Zahlknopf::Bargeld).druckhinweis.isEmpty());
    EXPECT_TRUE(b.laden.kasse().bondruck().ausgeben(nachdruck).hinweis.isEmpty());
}
