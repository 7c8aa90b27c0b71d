// The cash-book tab, the cancellation and the payment-type change as a
// manager clicks them, on the register as the program starts it.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Testumgebung.h"

#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "closing/Bonkorrektur.h"
#include "closing/KassenbuchReiter.h"
#include "closing/Tfrm_zahlungsart.h"
#include "data/Tdm_datenbank.h"
#include "register/ArtikelDatenX.h"
#include "register/Verkauf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace basis;
using basis::Tfrm_strings;

namespace {

struct KassenbuchBildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;

    void SetUp() override {
        {
            Einstellungen e(u.iniDatei());
            e.laden();
            e.setzen("ed_mwst_a.Text", "20");
            e.setzen("ed_mwst_b.Text", "10");
            e.setzen("cb_drucker.Text", "PDF");
            e.speichern();
        }
        ASSERT_TRUE(f.starten(u));
        f.kasse->verwaltungsmodusSetzen(true);
        for (const char* a : {"A", "B"})
            f.kasse->datenbank().haupt().ausfuehren(
                "insert into Artikelstamm (Artikel, Name_AR, Einheit, MWST, Preis1) values (?, ?, 'Stk', ?, 1)",
                {a, a, a[0] == 'A' ? 1 : 2});
    }
    int verkaufen(kasse::Zahlknopf knopf, const QList<std::pair<const char*, double>>& posten) {
        kasse::Verkauf& v = f.kasse->verkauf();
        v.NeuerVerkauf();
        for (const auto& [artikel, preis] : posten) {
            kasse::TArtikelDatenX a;
            a.Artikel = a.Name = artikel;
            a.Artikelpreis_1 = preis;
            v.ArtikelHinzufuegen(a);
        }
        return f.kasse->abschliessen(knopf).nummer;
    }
    template <class W = QWidget> W* w(const char* name) {
        auto* x = f->findChild<W*>(QLatin1String(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    void klick(const char* name) { w<QAbstractButton>(name)->click(); }
    QString feld(const char* name) { return w<QLineEdit>(name)->text(); }
    int zeilen() { return w<QTableView>("gr_kassenbuch")->model()->rowCount(); }
    QVariant wert(const QString& sql, const QVariantList& werte = {}) {
        return f.kasse->datenbank().haupt().wert(sql, werte);
    }
    void kassenbuchZeigen() {
        w<QTabWidget>("pc_main")->setCurrentWidget(f->reiter("ts_kassenjournal"));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(KassenbuchBildschirm, ListeSummenUndErfassung) {
    verkaufen(kasse::Zahlknopf::Bargeld, {{"A", 12.00}});
    verkaufen(kasse::Zahlknopf::Kreditkarte, {{"B", 5.50}});
    f->activateWindow();
    kassenbuchZeigen();
    // Switching to the tab shows today's cash entries and puts the focus on "Beleg".
    EXPECT_EQ(zeilen(), 1);
    EXPECT_EQ(feld("ed_uebertrag"), " 0,00");
    EXPECT_EQ(feld("ed_einlagen"), " 12,00");
    EXPECT_EQ(feld("ed_kassenstand"), " 12,00");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w("ed_beleg"); }, 2000));
    EXPECT_EQ(w("ed_beleg")->palette().color(QPalette::Base), QColor(0, 255, 255));
    w<QCheckBox>("cb_barverkaeufe")->click(); // the card sale is listed, the cash stays
    EXPECT_EQ(zeilen(), 2);
    EXPECT_EQ(feld("ed_kassenstand"), " 12,00");
    EXPECT_EQ(w<QTableView>("gr_kassenbuch")->model()->index(0, 2).data().toString(), "Umsatz");

    // A withdrawal of 100,00 at 20 %.
    klick("btn_neueentnahme");
    EXPECT_EQ(w<QLabel>("lbl_kassenbuchtitel")->text(), "Entnahme erfassen");
    EXPECT_EQ(w("pnl_erfassung")->palette().color(QPalette::Window), QColor(128, 0, 0));
    EXPECT_FALSE(w("ed_entnahme")->isHidden());
    EXPECT_TRUE(w("ed_einlage")->isHidden());
    EXPECT_EQ(w<QComboBox>("ed_mwstsatz")->currentIndex(), 3);
    EXPECT_EQ(w<QComboBox>("ed_mwstsatz")->currentText(), "0");
    EXPECT_EQ(w<QComboBox>("ed_entnahme")->itemText(0), "Privatentnahme");
    w<QLineEdit>("ed_beleg")->setText(" E1 ");
    w<QComboBox>("ed_entnahme")->setCurrentText("Geldtransit");
    w<QComboBox>("ed_mwstsatz")->setCurrentIndex(0);
    w<QLineEdit>("ed_brutto")->setText("100,00");
    // The field with the focus is aqua, the one it left is back to normal.
    w("ed_brutto")->setFocus();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w("ed_brutto")->palette().color(QPalette::Base) == QColor(0, 255, 255); }, 2000));
    EXPECT_NE(w("ed_beleg")->palette().color(QPalette::Base), QColor(0, 255, 255));
    klick("btn_uebernehmen");
    // Confirmed and emptied: a second click books nothing.
    EXPECT_EQ(antwort.texte, QStringList{"Entnahme über 100,00 € gebucht (Kassenbuch Nr. 3)."});
    EXPECT_EQ(w<QLineEdit>("ed_beleg")->text(), "");
    EXPECT_EQ(w<QLineEdit>("ed_brutto")->text(), " 0,00");
    EXPECT_EQ(w<QLabel>("lbl_kassenbuchtitel")->text(), "Entnahme erfassen");
    klick("btn_uebernehmen");
    EXPECT_EQ(antwort.texte.value(1), "Bitte einen Betrag eingeben.");
    antwort.texte.clear();
    EXPECT_EQ(zeilen(), 3);
    EXPECT_EQ(feld("ed_entnahmen"), " 100,00");
    EXPECT_EQ(feld("ed_kassenstand"), " -88,00");
    const auto z = f.kasse->datenbank().haupt().ersteZeile(
        "select Belegnummer, Vorgang, Umsatzsteuer, AusgabenBrutto, EnthalteneVorsteuer, AusgabenNetto from "
        "Kassenbuch where AusgabenBrutto <> 0");
    ASSERT_TRUE(z);
    EXPECT_EQ((*z)[0].toString(), "E1");
    EXPECT_EQ((*z)[1].toString(), "Geldtransit");
    EXPECT_EQ((*z)[2].toDouble(), 20);
    EXPECT_EQ((*z)[4].toDouble(), 16.67);
    EXPECT_EQ((*z)[5].toDouble(), 83.33);

    // A deposit of 50,00: the panel turns green.
    klick("btn_neueeinlage");
    EXPECT_EQ(w<QLabel>("lbl_kassenbuchtitel")->text(), "Einlage erfassen");
    EXPECT_EQ(w("pnl_erfassung")->palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_EQ(w<QLineEdit>("ed_beleg")->text(), "");
    EXPECT_EQ(w<QLineEdit>("ed_brutto")->text(), " 0,00");
    w<QComboBox>("ed_einlage")->setCurrentText("Anfangsbestand");
    w<QLineEdit>("ed_brutto")->setText("1.050,00");
    klick("btn_uebernehmen");
    EXPECT_EQ(feld("ed_einlagen"), " 1.062,00");
    EXPECT_EQ(feld("ed_kassenstand"), " 962,00");
    // Not a number, or one that could be read two ways: refused with the field named, nothing stored.
    for (const char* text : {"zehn", "1.234"}) {
        w<QLineEdit>("ed_brutto")->setText(text);
        klick("btn_uebernehmen");
        EXPECT_TRUE(antwort.texte.last().startsWith(QStringLiteral("Die Eingabe „%1“ im Feld „Betrag Brutto“")
                                                        .arg(text)))
            << qPrintable(antwort.texte.last());
    }
    EXPECT_EQ(zeilen(), 4);
    antwort.texte.clear();

    // Export of the list as shown.
    const QString datei = u.pfad("kassenbuch.csv");
    static_cast<closing::KassenbuchReiter*>(f->reiter("ts_kassenjournal"))->btn_exportAClick(datei);
    EXPECT_EQ(antwort.texte.value(0), "Export erfolgreich!");
    QFile csv(datei);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> zeilenCsv = csv.readAll().split('\n');
    EXPECT_EQ(zeilenCsv.size(), 5); // four lines, each ended by CR LF
    // Newest first; the deposit has no receipt number.
    EXPECT_TRUE(zeilenCsv[0].startsWith(";" + QDate::currentDate().toString("dd.MM.yyyy").toLatin1()))
        << zeilenCsv[0].constData();
    EXPECT_TRUE(zeilenCsv[0].endsWith(";Anfangsbestand;0;1.050,00;0,00;0,00;0,00;0,00\r")) << zeilenCsv[0].constData();
    EXPECT_TRUE(zeilenCsv[1].startsWith("E1;")) << zeilenCsv[1].constData();

    // The next day carries the balance forward.
    w<QDateEdit>("ed_vondatum_k")->setDate(QDate::currentDate().addDays(1));
    w<QDateEdit>("ed_bisdatum_k")->setDate(QDate::currentDate().addDays(1));
    klick("btn_anzeigen_k");
    EXPECT_EQ(zeilen(), 0);
    EXPECT_EQ(feld("ed_uebertrag"), " 962,00");
    EXPECT_EQ(feld("ed_kassenstand"), " 962,00");

    // A point typed as a German user types it on a foreign keyboard: 50.00 is fifty euros, not five thousand.
    w<QDateEdit>("ed_vondatum_k")->setDate(QDate::currentDate());
    w<QDateEdit>("ed_bisdatum_k")->setDate(QDate::currentDate());
    klick("btn_anzeigen_k");
    klick("btn_neueentnahme");
    w<QLineEdit>("ed_brutto")->setText("50.00");
    klick("btn_uebernehmen");
    EXPECT_EQ(feld("ed_entnahmen"), " 150,00");
}

TEST_F(KassenbuchBildschirm, VortragUndAktivierung) {
    kassenbuchZeigen();
    // The reason lists of the page "Vortrag" are the choices of the entry panel.
    w<QPlainTextEdit>("me_vorgangeinlagen")->setPlainText("Wechselgeld\nTrinkgeld");
    auto* einlage = w<QComboBox>("ed_einlage");
    ASSERT_EQ(einlage->count(), 2);
    EXPECT_EQ(einlage->itemText(1), "Trinkgeld");
    EXPECT_EQ(f.kasse->einstellungen().zeilen("me_vorgangeinlagen.Lines"), QStringList({"Wechselgeld", "Trinkgeld"}));

    // The switch is locked until the service key frees it; switched off it leaves an audit entry.
    auto* schalter = w<QCheckBox>("sw_kassenbuch");
    EXPECT_TRUE(schalter->isChecked());
    EXPECT_FALSE(schalter->isEnabled());
    f.kasse->einstellungen().setzen("sw_kassenbuch.Enabled", true);
    ASSERT_TRUE(schalter->isEnabled());
    schalter->click();
    EXPECT_FALSE(f.kasse->einstellungen().an("sw_kassenbuch.StateOn"));
    EXPECT_EQ(wert("select count(*) from Protokoll where Aufzeichnung = 'Kassenbuch Off'").toInt(), 1);
    verkaufen(kasse::Zahlknopf::Bargeld, {{"A", 1.00}});
    EXPECT_EQ(wert("select count(*) from Kassenbuch").toInt(), 0);
}

// "BON-Storno" and "ZAÄ" as a manager reaches them: on the closing tab, under
// today's open receipts, on the receipt selected there.
TEST_F(KassenbuchBildschirm, BonStornoUndZahlungsartAendern) {
    const int bon = verkaufen(kasse::Zahlknopf::Bargeld, {{"A", 4.50}, {"B", 8.00}});
    w<QTabWidget>("pc_main")->setCurrentWidget(f->reiter("ts_tagesabrechnung"));
    QApplication::processEvents();
    auto* liste = w<QTableView>("gr_tagesbons");
    auto waehlen = [&](int nummer) {
        for (int z = 0; z < liste->model()->rowCount(); ++z)
            if (liste->model()->index(z, 0).data().toInt() == nummer) {
                liste->setCurrentIndex(liste->model()->index(z, 0));
                return;
            }
        ADD_FAILURE() << "BON " << nummer << " nicht in der Liste";
    };
    EXPECT_EQ(feld("ed_gesamt_heute"), "12,50 €");
    waehlen(bon);
    antwort.antwortJa = true;
    klick("btn_storno_bon_heute");
    EXPECT_EQ(antwort.texte, QStringList({Tfrm_strings::text("sm_45"), Tfrm_strings::text("sm_16")}));
    EXPECT_EQ(wert("select count(*) from Barverkaeufe where Barverkauf_nr = ?", {bon + 1}).toInt(), 2);
    EXPECT_TRUE(f.get()->isEnabled());
    // The list and its total follow at once.
    EXPECT_EQ(liste->model()->rowCount(), 2);
    EXPECT_EQ(feld("ed_gesamt_heute"), "0,00 €");

    // A second time: said before the question, nothing stored.
    waehlen(bon);
    klick("btn_storno_bon_heute");
    ASSERT_EQ(antwort.texte.size(), 3);
    EXPECT_TRUE(antwort.texte[2].startsWith(QStringLiteral("BON Nr. %1 ist bereits storniert").arg(bon)));
    // "Nein" to the question stores nothing either; without a selected receipt nothing happens.
    antwort.antwortJa = false;
    waehlen(bon + 1);
    klick("btn_storno_bon_heute");
    liste->setCurrentIndex(QModelIndex());
    klick("btn_storno_bon_heute");
    EXPECT_EQ(antwort.texte.size(), 4);
    EXPECT_EQ(wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 2);

    // "ZAÄ": the dialog opens with the receipt's type pressed; the manager picks the credit card.
    closing::Tfrm_zahlungsart dialog(f.get());
    int gesehen = -1;
    auto imDialog = [&](std::function<void(closing::Tfrm_zahlungsart*)> schritte) {
        auto* t = new QTimer(f.get());
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, schritte] {
            auto* d = qobject_cast<closing::Tfrm_zahlungsart*>(QApplication::activeModalWidget());
            if (!d) return;
            t->stop();
            schritte(d);
        });
        t->start();
        return t;
    };
    antwort.antwortJa = true;
    QTimer* t = imDialog([&](closing::Tfrm_zahlungsart* d) {
        gesehen = d->gedrueckt();
        d->findChild<QAbstractButton*>("btn_kreditkarte")->click();
        d->findChild<QAbstractButton*>("btn_uebernehmen")->click();
    });
    waehlen(bon);
    klick("btn_zahlungsartaendern");
    t->deleteLater();
    EXPECT_EQ(gesehen, 0);
    EXPECT_EQ(antwort.texte.value(4), Tfrm_strings::text("sm_46"));
    EXPECT_EQ(
        wert("select count(*) from Barverkaeufe where Barverkauf_nr = ? and Zahlungsart = 2 and Barbetrag2 = 0", {bon})
            .toInt(),
        2);
    EXPECT_EQ(wert("select count(*) from Kassenbuch where Belegnummer = ? and Zahlungsart = 2", {QString::number(bon)})
                  .toInt(),
              2);

    // Closed with the window's button: the receipt keeps its type.
    t = imDialog([&](closing::Tfrm_zahlungsart* d) {
        gesehen = d->gedrueckt();
        d->findChild<QAbstractButton*>("btn_bargeld")->click();
        d->reject();
    });
    waehlen(bon);
    klick("btn_zahlungsartaendern");
    t->deleteLater();
    EXPECT_EQ(gesehen, 2);
    EXPECT_EQ(wert("select count(*) from Barverkaeufe where Barverkauf_nr = ? and Zahlungsart = 2", {bon}).toInt(), 2);

    // Without a caller the dialog cannot assign a type and stays open.
    dialog.aufruferSetzen(0);
    dialog.show();
    dialog.findChild<QAbstractButton*>("btn_uebernehmen")->click();
    EXPECT_EQ(antwort.texte.last(), Tfrm_strings::text("sm_40"));
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
}

// A wrong deposit taken back by clicking its counter-entry on the selected line.
TEST_F(KassenbuchBildschirm, GegenbuchungDerGewaehltenZeile) {
    kassenbuchZeigen();
    klick("btn_neueeinlage");
    w<QComboBox>("ed_einlage")->setCurrentText("Privateinlage");
    w<QLineEdit>("ed_brutto")->setText("250");
    klick("btn_uebernehmen");
    EXPECT_EQ(feld("ed_kassenstand"), " 250,00");
    auto* liste = w<QTableView>("gr_kassenbuch");
    ASSERT_EQ(zeilen(), 1);
    liste->setCurrentIndex(liste->model()->index(0, 0));
    antwort.antwortJa = true;
    klick("btn_gegenbuchung");
    EXPECT_EQ(antwort.texte.value(1), QString::fromUtf8("Einlage „Privateinlage“ über 250,00 € durch eine Gegenbuchung "
                                                        "zurücknehmen?"));
    EXPECT_TRUE(antwort.texte.value(2).startsWith("Gegenbuchung gebucht")) << qPrintable(antwort.texte.value(2));
    EXPECT_EQ(zeilen(), 2);
    EXPECT_EQ(feld("ed_kassenstand"), " 0,00");
    // Once only: the same line again is refused with a message.
    liste->setCurrentIndex(liste->model()->index(1, 0));
    klick("btn_gegenbuchung");
    EXPECT_TRUE(antwort.texte.last().contains("bereits gegengebucht")) << qPrintable(antwort.texte.last());
    EXPECT_EQ(zeilen(), 2);
}
