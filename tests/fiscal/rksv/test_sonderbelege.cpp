// Special receipts and filling in signatures.
#include "RksvLaden.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Fiskalzustand.h"
#include "shell/Kasse.h"

#include <QDir>
#include <algorithm>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using kasse::Zahlknopf;

TEST(RksvSonderbelege, KassenIdRegeln) {
    RksvLaden l;
    rksv::Sonderbelege& s = l.rksv().sonderbelege();
    const struct {
        const char* id;
        const char* meldung; // empty: accepted
    } faelle[] = {
        {"", "Bitte zuerst eine Kassen ID bei den Einstellungen hinterlegen!"},
        {"   ", "Bitte zuerst eine Kassen ID bei den Einstellungen hinterlegen!"},
        {"KASSE 1", "Die Kassen ID darf keine Leerzeichen und keine Unterstriche enthalten!"},
        {"KASSE_1", "Die Kassen ID darf keine Leerzeichen und keine Unterstriche enthalten!"},
        {" KASSE1 ", ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.id);
        // The field is disabled before each case, so the check below shows what kassenIdPruefen
        // itself sets.
        l.e().setzen("ed_kassenID.Enabled", false);
        l.e().setzen("ed_kassenID.Text", QString::fromUtf8(f.id));
        QString meldung;
        try {
            s.kassenIdPruefen();
        } catch (const basis::Fehler& x) {
            meldung = x.text();
        }
        EXPECT_EQ(meldung, QString::fromUtf8(f.meldung));
        // Fixed from the first special receipt on; open again to correct a bad one.
        EXPECT_EQ(l.e().an("ed_kassenID.Enabled"), !meldung.isEmpty());
    }
}

// The five kinds: their articles, their receipts in the chain, their files and messages.
TEST(RksvSonderbelege, FuenfArten) {
    RksvLaden l;
    rksv::Sonderbelege& s = l.rksv().sonderbelege();
    // The expected messages contain the backup folder in native separators with a trailing
    // separator.
    const QString ordner = QDir::toNativeSeparators(l.u.datenordner() + "/Sicherungen/");
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "9,90"}});
    // Whatever was being entered is replaced by the special receipt.
    l.erfassen("B10", "4");
    // The closing receipt ends the register id: it comes last.
    QList<rksv::Nullbeleg> arten = rksv::Nullbelege();
    // stable_partition moves the closing receipt to the end and keeps the other kinds in their
    // order.
    std::stable_partition(arten.begin(), arten.end(),
                          [](const rksv::Nullbeleg& n) { return n.wert != rksv::Nullbelegart::Schluss; });
    for (const rksv::Nullbeleg& n : arten) {
        SCOPED_TRACE(n.artikel);
        // The start receipt already exists, so it is only checked through its article data.
        if (n.wert != rksv::Nullbelegart::Start) {
            const kasse::Beleg b = s.erstellen(n.wert);
            // Each special receipt has a zero total, is stored as one row with its own article,
            // and has payment kind 0.
            EXPECT_TRUE(b.gesamtbetrag.istNull());
            const QList<data::Zeile> z = l.zeilen(QStringLiteral("Barverkauf_nr = %1").arg(b.nummer));
            ASSERT_EQ(z.size(), 1);
            EXPECT_EQ(z[0].wert("Artikel").toString(), n.artikel);
            EXPECT_EQ(z[0].wert("Zahlungsart").toInt(), 0);
        }
        // The article master must carry the name and search term of each kind.
        const data::TArtikelDaten a = l.dm().ArtikelDatenLesen(n.artikel);
        EXPECT_EQ(a.Name_AR, QString::fromUtf8(n.name));
        EXPECT_EQ(l.wert("select Suchbegriff from Artikelstamm where Artikel = ?", {n.artikel}).toString(),
                  QString::fromUtf8(n.suchbegriff));
    }
    EXPECT_EQ(l.lokaleZeilen(), 0);
    // fertigmeldung takes the kind's number from 1 to 5; only the start and year messages point to
    // files in the backup folder.
    EXPECT_EQ(s.fertigmeldung(1),
              "Startbeleg wurde erstellt!\r\rIm Ordner " + ordner +
                  "\rfinden Sie die Datei Fuer_Steuerberater.cab\rDiese einfach dem Steuerberater "
                  "mailen.");
    EXPECT_EQ(s.fertigmeldung(2), "Monatsbeleg wurde erstellt.");
    EXPECT_EQ(s.fertigmeldung(3), "Jahresbeleg wurde erstellt!\r\rIm Ordner " + ordner +
                                      "\rfinden Sie die Datei JahresbelegDatumUhrzeit.bmp\rDiese einfach dem "
                                      "Steuerberater mailen.");
    EXPECT_EQ(s.fertigmeldung(4), "Schlussbeleg wurde erstellt.");
    EXPECT_EQ(s.fertigmeldung(5), "Neubeleg wurde erstellt.");

    // Only the year receipt leaves its QR picture, named by the time.
    const QStringList jahr = QDir(l.sicherungen()).entryList({"Jahresbeleg*.bmp"});
    ASSERT_EQ(jahr.size(), 1);
    // The name is "Jahresbeleg" followed by twelve digits of the time.
    EXPECT_TRUE(QRegularExpression("^Jahresbeleg\\d{12}\\.bmp$").match(jahr[0]).hasMatch())
        << qPrintable(jahr[0]);
    EXPECT_FALSE(QImage(l.sicherungen(jahr[0])).isNull());

    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    // Six receipts: the start receipt, one sale and four special receipts; the turnover is the
    // 9,90 sale, i.e. 990 cents.
    EXPECT_EQ(k.belege, 6);
    EXPECT_EQ(k.umsatz, 990);
}

// Signatures filled in for receipts stored without them: the rows join the
// register's chain again, receipt by receipt.
TEST(RksvSonderbelege, FuellenSchliesstDieKette) {
    RksvLaden l;
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "2"}});
    // The highest position id after the first sale separates it from the three sales that are
    // blanked next.
    const int letzte = l.wert("select max(ID_Barverkaufspositionen) from Barverkaeufe").toInt();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "3"}, {"B10", "1,10", "2"}});
    l.verkaufen(Zahlknopf::Gutschrift, {{"C13", "4,40"}});
    l.verkaufen(Zahlknopf::Kreditkarte, {{"D0", "10"}, {"A20", "0,99"}});
    // As if stored with the mode off: no signature, the neutral register id.
    l.dm().haupt().ausfuehren(
        "update Barverkaeufe set JWSString = 'A', JWSSignatur = 'A', Umsatzzaehler = 0, "
        "KassenID = '1' where ID_Barverkaufspositionen > ?",
        {letzte});
    // Only the start receipt and the first sale remain in the chain.
    EXPECT_EQ(l.kette({{1, l.aes().toLatin1()}}).belege, 2) << "the rows left the chain";

    rksv::Sonderbelege& s = l.rksv().sonderbelege();
    // Zero and negative last numbers are refused before anything is written.
    for (int falsch : {0, -3}) {
        try {
            s.fuellen(falsch);
            ADD_FAILURE();
        } catch (const basis::Fehler& f) {
            EXPECT_EQ(f.text(), "keine gültige letzte Nummer");
        }
    }
    // Above letzte lie five rows: two, one and two positions.
    EXPECT_EQ(s.fuellen(letzte), 5);
    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    // Five receipts: the start receipt and all four sales.
    EXPECT_EQ(k.belege, 5);
    // The register goes on from the filled-in chain.
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
    // A new sale after the filling must chain onto the last filled receipt.
    EXPECT_TRUE(l.kette({{1, l.aes().toLatin1()}}).fehler.isEmpty());

    // With the mode switched off, filling is refused.
    l.e().setzen("sw_rksv2017.StateOn", false);
    try {
        s.fuellen(letzte);
        ADD_FAILURE();
    } catch (const basis::Fehler& f) {
        EXPECT_EQ(f.text(),
                  "RKSV 2017 ist nicht aktiv!\rDiese vorher aktivieren und das Programm neu starten!");
    }
}
