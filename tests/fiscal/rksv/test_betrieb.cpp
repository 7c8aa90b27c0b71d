// The Austrian register at work: selling through a card outage, a card
// change, switching the mode off, the closing receipt, the chain across the
// archive and across registers, the hand-over files and the reminders.
#include "OpenSslPruefung.h"
#include "Pruefer.h"
#include "RksvLaden.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "export/Dep.h"
#include "fiscal/rksv/Ausfall.h"
#include "fiscal/rksv/Belegsignatur.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Signierer.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Fiskalzustand.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using kasse::Zahlknopf;

namespace {

const char* const kAusfall = "U2ljaGVyaGVpdHNlaW5yaWNodHVuZyBhdXNnZWZhbGxlbg";

QString jws(RksvLaden& l, int nummer) {
    return l.wert("select JWSSignatur from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toString();
}
QString artikel(RksvLaden& l, int nummer) {
    return l.wert("select Artikel from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toString();
}
void karteDeaktivieren(RksvLaden& l, bool aus) {
    const QString datei = l.kartenordner() + "/deaktiviert";
    if (aus)
        QFile(datei).open(QIODevice::WriteOnly);
    else
        QFile::remove(datei);
}

// The newest receipt PDF the built-in printer wrote, as text.
QString letzterDruck(RksvLaden& l, QString* pdf = nullptr) {
    QFileInfoList dateien =
        QDir(l.u.pfad("daten/Sicherungen/Druck")).entryInfoList({"*.pdf"}, QDir::Files, QDir::Time);
    if (dateien.isEmpty()) return {};
    if (pdf) *pdf = dateien.first().absoluteFilePath();
    QProcess p;
    p.start("pdftotext", {"-layout", dateien.first().absoluteFilePath(), "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What an auditor gets for the day: the DEP and the container, read back by the independent checker.
DepBefund depDesTages(RksvLaden& l, exporte::DepErgebnis* ergebnis = nullptr) {
    exporte::DepAuftrag a = exporte::DepAuftragAus(l.e(), l.u.datenordner(), QDate::currentDate(), QDate::currentDate());
    a.datei = l.u.pfad("dep.json");
    const exporte::DepErgebnis r = exporte::DepExport(l.dm()).ausfuehren(a);
    if (ergebnis) *ergebnis = r;
    return DepPruefen(r.datei, r.kryptodatei);
}

} // namespace

// The card fails in the middle of the day: the register goes on selling with
// the outage mark, names the failure, counts on; the card comes back and the
// collective receipt comes before the next sale. Everything verifies.
TEST(RksvBetrieb, AusfallMittenImTag) {
    RksvLaden l;
    const kasse::Fiskalzustand& f = l.kasse().fiskal();
    l.startbeleg();
    qint64 umsatz = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "12,50"}, {"B10", "3"}}).gesamtbetrag.wert();

    karteDeaktivieren(l, true);
    const kasse::Beleg aus1 = l.verkaufen(Zahlknopf::Bargeld, {{"C13", "7,70"}});
    umsatz += aus1.gesamtbetrag.wert();
    EXPECT_TRUE(jws(l, aus1.nummer).endsWith(QString(".") + kAusfall));
    EXPECT_TRUE(aus1.fiskalhinweis.contains("deaktiviert")) << qPrintable(aus1.fiskalhinweis);
    EXPECT_EQ(f.statustext(), "Signaturkarte nicht bereit");
    EXPECT_FALSE(f.bereit());
    EXPECT_EQ(l.protokoll("Signaturkarte ausgefallen: Die Signaturkarte ist deaktiviert%"), 1);
    EXPECT_TRUE(l.rksv().ausfall().aktiv());
    const QString druck = letzterDruck(l);
    EXPECT_TRUE(druck.contains("Sicherheitseinrichtung")) << qPrintable(druck);
    EXPECT_TRUE(druck.contains(QStringLiteral("Beleg Nr.: 20120101-%1").arg(aus1.nummer))) << qPrintable(druck);

    // Still out: the look before the next receipt finds it so and says nothing new.
    const kasse::Beleg aus2 = l.verkaufen(Zahlknopf::Gutschrift, {{"A20", "2,50"}});
    umsatz += aus2.gesamtbetrag.wert();
    EXPECT_TRUE(aus2.fiskalhinweis.isEmpty());
    EXPECT_TRUE(rksv::IstAusfallbeleg(jws(l, aus2.nummer)));
    EXPECT_EQ(l.protokoll("Signaturkarte ausgefallen%"), 1);

    // Back: the collective receipt is issued before the sale, signed, then the sale.
    karteDeaktivieren(l, false);
    const kasse::Beleg danach = l.verkaufen(Zahlknopf::Bargeld, {{"D0", "1"}});
    umsatz += danach.gesamtbetrag.wert();
    EXPECT_EQ(f.statustext(), "Kartenleser betriebsbereit");
    EXPECT_FALSE(l.rksv().ausfall().aktiv());
    EXPECT_EQ(artikel(l, danach.nummer - 1), "NEUBELEG");
    EXPECT_FALSE(rksv::IstAusfallbeleg(jws(l, danach.nummer - 1)));
    EXPECT_FALSE(rksv::IstAusfallbeleg(jws(l, danach.nummer)));
    EXPECT_EQ(l.protokoll("Signaturkarte wieder betriebsbereit%Sammelbeleg Nr. 20120101-%"), 1);

    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    EXPECT_EQ(k.belege, 1 + 1 + 2 + 1 + 1);
    EXPECT_EQ(k.ausgefallen, 2);
    EXPECT_EQ(k.umsatz, umsatz);
    EXPECT_EQ(l.wert("select Umsatzzaehler from Barverkaeufe where Barverkauf_nr = ?", {danach.nummer}).toLongLong(),
              umsatz);

    exporte::DepErgebnis r;
    const DepBefund b = depDesTages(l, &r);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    EXPECT_EQ(b.belege, 6);
    EXPECT_EQ(b.ausgefallen, 2);
    EXPECT_EQ(b.gruppen, 1);
    EXPECT_EQ(b.umsatz, umsatz);
}

// A start without the card: the register starts, says why and sells with the
// outage mark; after 48 hours the owner is told to report it (logged once);
// "Karte prüfen" takes the card back with the collective receipt.
TEST(RksvBetrieb, StartOhneKarteUndMeldungNach48Stunden) {
    RksvLaden l;
    l.startbeleg();
    QDir().rename(l.kartenordner(), l.kartenordner() + "_weg");
    l.neustarten();
    ASSERT_FALSE(l.hinweise.isEmpty());
    EXPECT_TRUE(l.hinweise[0].startsWith("Keine Karte gefunden!")) << qPrintable(l.hinweise.join('|'));
    EXPECT_TRUE(l.hinweise[0].contains("Die Kasse arbeitet weiter")) << qPrintable(l.hinweise[0]);
    EXPECT_EQ(l.kasse().fiskal().statustext(), "Signaturkarte nicht bereit");
    const kasse::Beleg b = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "4"}});
    EXPECT_TRUE(rksv::IstAusfallbeleg(jws(l, b.nummer)));
    // The receipt names the card's certificate although it was not read at this start.
    EXPECT_EQ(l.wert("select count(distinct Signaturzertifikat) from Barverkaeufe").toInt(), 1);

    rksv::Rksv& r = l.rksv();
    const QDateTime seit = r.ausfall().seit();
    EXPECT_TRUE(r.hinweise(seit.addSecs(47 * 3600)).filter("48 Stunden").isEmpty());
    for (int i = 0; i < 2; ++i) {
        const QStringList h = r.hinweise(seit.addSecs(49 * 3600));
        ASSERT_FALSE(h.filter("48 Stunden").isEmpty()) << qPrintable(h.join('|'));
        EXPECT_TRUE(h.filter("48 Stunden")[0].contains("Finanzamt"));
    }
    EXPECT_EQ(l.protokoll("Ausfall der Signaturkarte seit % länger als 48 Stunden%"), 1);
    // The outage survives a restart with its start time.
    l.neustarten();
    EXPECT_EQ(l.rksv().ausfall().seit(), seit);

    EXPECT_FALSE(l.rksv().karteWiederPruefen().bereit);
    QDir().rename(l.kartenordner() + "_weg", l.kartenordner());
    const rksv::Rksv::Pruefung p = l.rksv().karteWiederPruefen();
    EXPECT_TRUE(p.bereit);
    ASSERT_TRUE(p.sammelbeleg.has_value());
    EXPECT_TRUE(p.meldung.contains("Sammelbeleg")) << qPrintable(p.meldung);
    EXPECT_EQ(artikel(l, p.sammelbeleg->nummer), "NEUBELEG");
    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    EXPECT_EQ(k.ausgefallen, 1);
    EXPECT_EQ(k.belege, 3);
}

// A failed signature that is no card failure still rolls back; the card is fine.
TEST(RksvBetrieb, AndererSignierfehlerIstKeinAusfall) {
    RksvLaden l;
    l.startbeleg();
    rksv::Kartenprogramm& programm = l.rksv().programm();
    const QString echt = programm.programm();
    programm.programmSetzen(l.stoerprogramm("--signjws", "2"));
    EXPECT_THROW(l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}}), kasse::AbschlussZurueckgesetzt);
    programm.programmSetzen(echt);
    EXPECT_TRUE(l.kasse().fiskal().bereit());
    EXPECT_FALSE(l.rksv().ausfall().aktiv());
    EXPECT_EQ(l.zeilenAnzahl(), 1);
}

// New cards in the middle of the month, announced or just put in: the key
// stays, the chain goes on in a new certificate group each, and the month's
// DEP verifies with one key.
TEST(RksvBetrieb, KartenwechselImMonat) {
    RksvLaden l;
    const QString aes = l.aes();
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "10"}});
    const QString altHex = l.e().text("ed_zertifikatseriennummerhex.Text");
    ASSERT_EQ(Kartenprogramm({"--card_init", "--force"}), 0);
    const QString meldung = l.rksv().neueKarte();
    EXPECT_TRUE(meldung.contains("Finanzonline registrieren")) << qPrintable(meldung);
    EXPECT_EQ(l.aes(), aes);
    EXPECT_NE(l.e().text("ed_zertifikatseriennummerhex.Text"), altHex);
    EXPECT_TRUE(l.kasse().fiskal().bereit());
    // The hand-over names the new card.
    QFile t(l.sicherungen("Fuer_Steuerberater.txt"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(t.readAll()).contains(l.e().text("ed_zertifikatseriennummerhex.Text")));
    l.verkaufen(Zahlknopf::Bargeld, {{"B10", "5,50"}});
    // A card swapped without telling the register is found at the next start and taken the same way.
    const QString zweiteHex = l.e().text("ed_zertifikatseriennummerhex.Text");
    ASSERT_EQ(Kartenprogramm({"--card_init", "--force"}), 0);
    l.neustarten();
    ASSERT_FALSE(l.hinweise.filter("andere Signaturkarte").isEmpty()) << qPrintable(l.hinweise.join('|'));
    EXPECT_NE(l.e().text("ed_zertifikatseriennummerhex.Text"), zweiteHex);
    EXPECT_EQ(l.aes(), aes);
    EXPECT_EQ(l.protokoll("andere Signaturkarte erkannt%"), 1);
    l.rksv().sonderbelege().erstellen(rksv::Nullbelegart::Monat);

    const Kettenbericht k = l.kette({{1, aes.toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    EXPECT_EQ(k.zertifikate.size(), 3);
    const QDate heute = QDate::currentDate();
    exporte::DepAuftrag a = exporte::DepAuftragAus(l.e(), l.u.datenordner(), QDate(heute.year(), heute.month(), 1),
                                                   QDate(heute.year(), heute.month(), heute.daysInMonth()));
    a.datei = l.u.pfad("monat.json");
    const exporte::DepErgebnis r = exporte::DepExport(l.dm()).ausfuehren(a);
    EXPECT_TRUE(r.pruefung.ok()) << qPrintable(r.pruefung.fehler.join('\n'));
    const DepBefund b = DepPruefen(r.datei, r.kryptodatei);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.gruppen, 3);
    EXPECT_EQ(b.belege, 4);
    QFile krypto(r.kryptodatei);
    ASSERT_TRUE(krypto.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(krypto.readAll()).count("base64AESKey"), 1);
}

// After the start receipt the mode goes off only with the PIN, each try logged;
// sales made meanwhile are named by the DEP's own check.
TEST(RksvBetrieb, AusschaltenNurMitPin) {
    RksvLaden l;
    rksv::Rksv& r = l.rksv();
    EXPECT_FALSE(r.ausschaltenGesperrt());
    l.startbeleg();
    EXPECT_TRUE(r.ausschaltenGesperrt());
    for (const char* pin : {"", "1234"}) {
        EXPECT_THROW(r.ausschalten(QString::fromLatin1(pin)), basis::Fehler) << pin;
        EXPECT_TRUE(l.e().an("sw_rksv2017.StateOn"));
    }
    EXPECT_EQ(l.protokoll("RKSV 2017 ausschalten verweigert%"), 2);
    r.ausschalten(l.e().text("ed_login.Text"));
    EXPECT_FALSE(l.e().an("sw_rksv2017.StateOn"));
    EXPECT_EQ(l.protokoll("RKSV 2017 nach dem Startbeleg ausgeschaltet%"), 1);

    const kasse::Beleg ohne = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "3"}});
    l.e().setzen("sw_rksv2017.StateOn", true);
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
    exporte::DepErgebnis e;
    depDesTages(l, &e);
    EXPECT_FALSE(e.pruefung.ok());
    EXPECT_EQ(e.pruefung.fehler.filter(QStringLiteral("Beleg 20120101-%1: ohne Signatur").arg(ohne.nummer)).size(), 1)
        << qPrintable(e.pruefung.fehler.join('\n'));
}

// The closing receipt is final: it says so before, and nothing is signed after it.
TEST(RksvBetrieb, NachDemSchlussbelegKeinVerkauf) {
    RksvLaden l;
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "3"}});
    rksv::Sonderbelege& s = l.rksv().sonderbelege();
    EXPECT_TRUE(s.frage(rksv::Nullbelegart::Schluss).contains("endgültig außer Betrieb"));
    EXPECT_TRUE(s.frage(rksv::Nullbelegart::Schluss).endsWith("Wirklich einen Schlussbeleg erstellen?"));
    s.erstellen(rksv::Nullbelegart::Schluss);
    const int zeilen = l.zeilenAnzahl();
    const QString text = "Die Kasse KASSE1 wurde mit dem Schlussbeleg außer Betrieb genommen.\rUnter dieser Kassen "
                         "ID kann kein Beleg mehr erstellt werden.";
    try {
        l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
        ADD_FAILURE();
    } catch (const kasse::AbschlussAbgelehnt& f) {
        EXPECT_EQ(f.text(), text);
    }
    EXPECT_THROW(s.erstellen(rksv::Nullbelegart::Monat), kasse::AbschlussAbgelehnt);
    EXPECT_EQ(l.zeilenAnzahl(), zeilen);
    EXPECT_EQ(l.protokoll("Die Kasse KASSE1 wurde mit dem Schlussbeleg außer Betrieb genommen.%"), 2);
    EXPECT_TRUE(l.kette({{1, l.aes().toLatin1()}}).fehler.isEmpty());
}

// Receipts moved to the speed-up's archive still carry the chain: the next
// receipt chains to them and its number is not drawn again.
TEST(RksvBetrieb, KetteUeberDasArchiv) {
    RksvLaden l;
    l.startbeleg();
    const int letzte = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "8"}}).nummer;
    l.dm().haupt().ausfuehren("insert into BarverkaeufeVerschieben select * from Barverkaeufe");
    l.dm().haupt().ausfuehren("delete from Barverkaeufe");
    EXPECT_TRUE(rksv::VorherigenBelegLesen(l.dm().haupt(), "KASSE1").signiert());
    const kasse::Beleg b = l.verkaufen(Zahlknopf::Bargeld, {{"B10", "2"}});
    EXPECT_EQ(b.nummer, letzte + 1);
    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    EXPECT_EQ(k.belege, 3);
    EXPECT_EQ(k.umsatz, 1000);
}

// "RKSV Füllen" on a database two registers share: the other register's rows keep their chain.
TEST(RksvBetrieb, FuellenNurDieseKasse) {
    RksvLaden l;
    l.startbeleg();
    const int letzte = l.wert("select max(ID_Barverkaufspositionen) from Barverkaeufe").toInt();
    // The other register on the same file: its own number, id and chain.
    l.e().setzen("ed_kassanummer.Text", "2");
    l.e().setzen("ed_kassenID.Text", "KASSE2");
    l.kasse().zustand().Kassennummer = 2;
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "6"}});
    const QString andere = l.wert("select group_concat(JWSSignatur, '|') from Barverkaeufe where Kassa = 2").toString();
    l.e().setzen("ed_kassanummer.Text", "1");
    l.e().setzen("ed_kassenID.Text", "KASSE1");
    l.kasse().zustand().Kassennummer = 1;
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "2"}});
    l.verkaufen(Zahlknopf::Bargeld, {{"B10", "3"}});
    l.dm().haupt().ausfuehren("update Barverkaeufe set JWSString = 'A', JWSSignatur = 'A' where Kassa = 1 and "
                              "ID_Barverkaufspositionen > ?",
                              {letzte});

    EXPECT_EQ(l.rksv().sonderbelege().fuellen(letzte), 2);
    EXPECT_EQ(l.wert("select group_concat(JWSSignatur, '|') from Barverkaeufe where Kassa = 2").toString(), andere);
    for (const char* id : {"KASSE1", "KASSE2"}) {
        const Kettenbericht k = KettePruefen(l.u.hauptdatei(), id, {{1, l.aes().toLatin1()}});
        EXPECT_TRUE(k.fehler.isEmpty()) << id << qPrintable(k.fehler.join('\n'));
        EXPECT_EQ(k.belege, std::string(id) == "KASSE1" ? 3 : 2) << id;
    }
}

// The hand-over names what the registration asks for; the card program's
// results stay in the owner's own folder, out of "Sicherungen".
TEST(RksvBetrieb, UebergabeUndArbeitsdateien) {
    RksvLaden l;
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
    QFile f(l.sicherungen("Fuer_Steuerberater.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList zeilen = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    const QString aes = l.aes();
    // The RKSV checksum of the key, computed here with OpenSSL alone.
    const QString pruefwert =
        QString::fromLatin1(ossl::base64(ossl::sha256(aes.toUtf8()).left(3))).remove(QLatin1Char('='));
    const QString hex = l.e().text("ed_zertifikatseriennummerhex.Text");
    EXPECT_EQ(zeilen, QStringList({"Kassen ID: KASSE1", "Seriennummer: " + l.e().text("ed_zertifikatseriennummer.Text"),
                                   "AES: " + aes, "Seriennummer hex (wie auf den Belegen): " + hex, "ZDA: AT1",
                                   "Zertifikat gültig bis: " + l.rksv().kartenleser().gueltigBis(),
                                   "AES Prüfwert: " + pruefwert}));
    EXPECT_EQ(pruefwert.size(), 4);
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_TRUE(l.wert("select JWSString from Barverkaeufe order by ID_Barverkaufspositionen desc limit 1")
                    .toString()
                    .contains("_" + hex + "_"));

    EXPECT_TRUE(QDir(l.sicherungen()).entryList({"ATrust*"}).isEmpty());
    const QDir arbeit(l.u.pfad("daten/RKSV"));
    const QFileInfoList dateien = arbeit.entryInfoList({"ATrust*"}, QDir::Files);
    ASSERT_FALSE(dateien.isEmpty());
    EXPECT_TRUE(arbeit.entryList({"ATrustAes.txt"}).size() == 1);
    for (const QFileInfo& i : dateien)
        EXPECT_EQ(QFile(i.absoluteFilePath()).permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  0)
            << qPrintable(i.fileName());
    EXPECT_EQ(QFile(arbeit.absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther), 0);
}

// The month and year receipts: due on the last day, missing in the month after.
TEST(RksvBetrieb, ErinnerungAnMonatsUndJahresbeleg) {
    RksvLaden l;
    rksv::Rksv& r = l.rksv();
    const QDate heute = QDate::currentDate();
    const QDateTime monatsende(QDate(heute.year(), heute.month(), heute.daysInMonth()), QTime(20, 0));
    const QDateTime naechster(QDate(heute.year(), heute.month(), 1).addMonths(1), QTime(8, 0));
    EXPECT_TRUE(r.hinweise(monatsende).isEmpty()) << "no chain yet";
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
    const QString nameMonat = heute.month() == 12 ? "Jahres" : "Monats";
    QStringList h = r.hinweise(monatsende);
    ASSERT_EQ(h.size(), 1);
    EXPECT_TRUE(h[0].contains(nameMonat + "beleg erstellen")) << qPrintable(h[0]);
    h = r.hinweise(naechster);
    ASSERT_EQ(h.size(), 1);
    EXPECT_TRUE(h[0].startsWith("Der " + nameMonat + "beleg für " + heute.toString("MM.yyyy") + " fehlt"))
        << qPrintable(h[0]);
    EXPECT_EQ(h[0].contains("Belegcheck-App"), heute.month() == 12);

    l.rksv().sonderbelege().erstellen(rksv::Nullbelegart::Monat);
    EXPECT_TRUE(r.hinweise(naechster).isEmpty());
    h = r.hinweise(QDateTime(QDate(heute.year(), 12, 31), QTime(9, 0)));
    if (heute.month() != 12 || heute.day() != 31) {
        ASSERT_EQ(h.size(), 1);
        EXPECT_TRUE(h[0].contains("Jahresbeleg erstellen")) << qPrintable(h[0]);
        EXPECT_TRUE(h[0].contains("BMF Belegcheck-App"));
    }
}

// Start, outage and collective receipts as they print, for the eye.
TEST(RksvBetrieb, BelegeAlsBild) {
    RksvLaden l;
    const QString ziel = QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots");
    QDir().mkpath(ziel);
    auto bild = [&](const char* name, const QStringList& erwartet) {
        QString pdf;
        const QString text = letzterDruck(l, &pdf);
        for (const QString& e : erwartet)
            EXPECT_TRUE(text.contains(e)) << name << ": " << qPrintable(e) << "\n" << qPrintable(text);
        QProcess p;
        p.start("pdftoppm", {"-png", "-r", "150", "-singlefile", pdf, ziel + "/" + name});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(ziel + "/" + name + ".png"));
    };
    const kasse::Beleg start = l.startbeleg();
    bild("rksv_startbeleg", {"STARTBELEG", QStringLiteral("Beleg Nr.: 20120101-%1").arg(start.nummer)});
    karteDeaktivieren(l, true);
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "12,90"}, {"B10", "4,40"}});
    bild("rksv_ausfallbeleg", {"Sicherheitseinrichtung", "ausgefallen"});
    karteDeaktivieren(l, false);
    const rksv::Rksv::Pruefung p = l.rksv().karteWiederPruefen();
    ASSERT_TRUE(p.sammelbeleg.has_value());
    bild("rksv_sammelbeleg", {"SAMMELBELEG", QStringLiteral("Beleg Nr.: 20120101-%1").arg(p.sammelbeleg->nummer)});
    EXPECT_FALSE(letzterDruck(l).contains("ausgefallen"));
}
