// The master data screens as a shop owner clicks them: the article tab, the
// exhibitor and article forms, the import panel and the SQL panel.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "basis/Einstellungen.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/SqlPanel.h"
#include "masterdata/Tfrm_artikelzuordnen.h"
#include "shell/Reiter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace basis;

namespace {

// Fixture for every test: a fresh environment with demo data, the program started with
// verwaltungsmodusSetzen(true) and the article tab in front. The tests read shown messages from
// antwort.texte and set antwort.antwortJa to answer confirmations; u is declared before f, so it
// is built before the program and outlives it.
struct Stammdatenbildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;

    void SetUp() override {
        {
            // The braces end dm's lifetime, so this seeding connection is gone before f.starten
            // opens the same main file.
            data::Tdm_datenbank dm("demo");
            dm.HauptdatenbankOeffnen(u.hauptdatei());
            data::DemodatenAnlegen(dm);
        }
        ASSERT_TRUE(f.starten(u));
        f.kasse->verwaltungsmodusSetzen(true);
        auto* pc = f->findChild<QTabWidget*>("pc_main");
        ASSERT_NE(pc, nullptr);
        pc->setCurrentWidget(f->reiter("ts_artikel"));
    }
    // Looks up a descendant by object name at any depth; a missing widget is reported with its
    // name as a non-fatal failure, and nullptr is still returned to the caller.
    template <class W = QWidget> W* in(QObject* wo, const char* name) {
        auto* w = wo->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    template <class W = QWidget> W* w(const char* name) { return in<W>(f.get(), name); }
    // click() emits clicked synchronously, so any form the button opens with a modal loop runs
    // inside this call.
    void klick(QObject* wo, const char* name) { in<QAbstractButton>(wo, name)->click(); }
    // Runs `schritte` in the next modal form of that name, then presses the button that opens it.
    void imFormular(const char* formular, const char* knopf, std::function<void(QDialog*)> schritte) {
        // The button's click blocks in the form's modal loop, so the steps cannot follow it. A 10
        // ms timer polls from inside that loop instead, and gelaufen may be captured by reference
        // because the timer only fires while klick is running.
        bool gelaufen = false;
        auto* t = new QTimer(f.get());
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [&, t] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // No modal window, or one with another object name, makes this tick wait for the next.
            if (!d || d->objectName() != QLatin1String(formular)) return;
            t->stop();
            gelaufen = true;
            schritte(d);
            // Steps that already closed the form, as btn_uebergeben does, get no cancel; otherwise
            // cancel ends the modal loop and lets klick return.
            if (d->isVisible()) klick(d, "btn_cancel");
        });
        t->start();
        klick(f.get(), knopf);
        // The timer is already stopped once the steps ran; deleteLater frees it at the next event
        // loop turn.
        t->deleteLater();
        EXPECT_TRUE(gelaufen) << formular;
    }
    // Reads the first value of a query on the main database, with the ? placeholders bound in
    // order from werte.
    QVariant wert(const QString& sql, const QVariantList& werte = {}) {
        return f.kasse->datenbank().haupt().wert(sql, werte);
    }
    // Typing into a field: the form sees the edit as from the keyboard.
    void tippen(QObject* wo, const char* feld, const QString& text) {
        auto* e = in<QLineEdit>(wo, feld);
        // setText emits textChanged but not textEdited, which Qt only sends for user edits, so
        // handlers bound to textEdited need the explicit emit below.
        e->setText(text);
        emit e->textEdited(text);
    }
    // Leaving a field.
    void verlassen(QObject* wo, const char* feld) { emit in<QLineEdit>(wo, feld)->editingFinished(); }
    // Scans the cells row by row and selects the first one whose display text equals text exactly;
    // the return stops at the first match.
    void zeileWaehlen(QDialog* d, const char* grid, const QString& text) {
        auto* v = in<QTableView>(d, grid);
        for (int r = 0; r < v->model()->rowCount(); ++r)
            for (int c = 0; c < v->model()->columnCount(); ++c)
                if (v->model()->index(r, c).data().toString() == text)
                    return v->setCurrentIndex(v->model()->index(r, c));
        ADD_FAILURE() << "no row " << qPrintable(text);
    }
    // Wrapped button captions hold line breaks; a space in their place lets them compare as one
    // line.
    QString knopftext(const char* name) { return w<QPushButton>(name)->text().replace('\n', ' '); }
};

} // namespace

TEST_F(Stammdatenbildschirm, AusstellerAnlegenUmbenennenUndStandardSchuetzen) {
    const int vorher = wert("select count(*) from Artikelgruppen").toInt();
    // Empty steps: the form is cancelled at once, and the count must stay the same.
    imFormular("Tfrm_artikelgruppezuordnen", "btn_Austeller", [](QDialog*) {});
    EXPECT_EQ(wert("select count(*) from Artikelgruppen").toInt(), vorher)
        << "open and close changes nothing";

    // The form opens with a new exhibitor: typing its name and closing stores it.
    imFormular("Tfrm_artikelgruppezuordnen", "btn_Austeller",
               [&](QDialog* d) { tippen(d, "ed_namegruppe", "Imkerei Bienenfleiß"); });
    // The exhibitor typed into the form that opens with a new entry is expected to be stored under
    // number 8.
    EXPECT_EQ(
        wert("select Artikelgruppe from Artikelgruppen where Name_AG = ?", {"Imkerei Bienenfleiß"}).toInt(),
        8);
    // Paging the exhibitor buttons down puts the new exhibitor on bg_1; paging back up restores
    // the first page for the rename check below.
    klick(f.get(), "btn_artikelgruppe_down");
    EXPECT_EQ(knopftext("bg_1"), "Imkerei Bienenfleiß") << "the register shows the new exhibitor's button";
    klick(f.get(), "btn_artikelgruppe_up");

    // Renaming an exhibitor shows on the register at once; exhibitor 1 stays.
    antwort.antwortJa = true;
    imFormular("Tfrm_artikelgruppezuordnen", "btn_Austeller", [&](QDialog* d) {
        zeileWaehlen(d, "gr_artikelgruppen", "Töpferei Huber");
        tippen(d, "ed_namegruppe", "Töpferei Maier");
        klick(d, "btn_neu"); // moving on stores the change
        // Checked while the form is still open: the register's button already carries the new
        // name.
        EXPECT_EQ(knopftext("bg_1"), "Töpferei Maier");
        zeileWaehlen(d, "gr_artikelgruppen", "Allgemein");
        klick(d, "btn_loeschen");
        zeileWaehlen(d, "gr_artikelgruppen", "Imkerei Bienenfleiß");
        klick(d, "btn_loeschen");
    });
    EXPECT_TRUE(antwort.texte.contains("Artikelgruppe wirklich löschen ?"));
    EXPECT_TRUE(antwort.texte.contains("Aussteller Standard darf nicht gelöscht werden!"));
    EXPECT_EQ(wert("select count(*) from Artikelgruppen where Artikelgruppe = 1").toInt(), 1);
    EXPECT_EQ(wert("select count(*) from Artikelgruppen where Artikelgruppe = 8").toInt(), 0);
    EXPECT_EQ(
        wert("select count(*) from Protokoll where Aufzeichnung = 'Artikelgruppe: 8 wurde gelöscht'").toInt(),
        1);
}

TEST_F(Stammdatenbildschirm, ArtikelAnlegenAendernUndLoeschen) {
    // With the scale prefix set to 22, the code 2212345004508 later keeps 2212345 and has its last
    // six digits zeroed to 2212345000000.
    f.kasse->einstellungen().setzen("ed_prefixbarcode1.Text", "22");
    // bg_1 on the first page is the button whose text the rename test changes; selecting it makes
    // b_12 below show that exhibitor's twelfth slot.
    klick(f.get(), "bg_1");
    const int vorher = wert("select count(*) from Artikelstamm").toInt();
    imFormular("Tfrm_artikelzuordnen", "btn_artikel", [&](QDialog* d) {
        // Opened from the register button the form has no hand-over button; opened through waehlen
        // (next test) it shows one.
        EXPECT_FALSE(in<QPushButton>(d, "btn_uebergeben")->isVisibleTo(d));
        EXPECT_EQ(in<QComboBox>(d, "ed_mwst")->itemText(0), "19");
        EXPECT_EQ(in<QComboBox>(d, "ed_mwst")->itemText(2), "10,7");

        // A new article without number is not stored.
        klick(d, "btn_neu");
        tippen(d, "ed_buttontext2", "Namenlos");
        klick(d, "btn_uebernehmen");

        // A new article: price 2,50 filled down, scale code normalised, into the first exhibitor.
        klick(d, "btn_neu");
        tippen(d, "ed_buttontext1", "9001");
        tippen(d, "ed_buttontext2", "Honig im Glas");
        tippen(d, "DBEdit4", "2,50");
        // Leaving the price field copies 2,50 into the other price fields, which is why Preis6 is
        // still 2,5 at the end.
        verlassen(d, "DBEdit4");
        tippen(d, "ed_barcode", "2212345004508");
        // Return in the barcode field triggers the normalisation checked on the next line.
        QTest::keyClick(in<QLineEdit>(d, "ed_barcode"), Qt::Key_Return);
        EXPECT_EQ(in<QLineEdit>(d, "ed_barcode")->text(), "2212345000000");
        auto* gruppe = in<QComboBox>(d, "ed_gruppe");
        gruppe->setCurrentIndex(gruppe->findText("Töpferei Huber"));
        in<QSpinBox>(d, "ed_reihenfolge")->setValue(12); // the exhibitor's twelfth button
        klick(d, "btn_uebernehmen");
        EXPECT_EQ(knopftext("b_12"), "Honig im Glas") << "the register follows at once";

        // Clicking the price title does not sort.
        in<QTableView>(d, "gr_artikeldaten")->horizontalHeader()->sectionClicked(2);

        // Editing a price writes the audit text and fills nothing down; a point is
        // read as the decimal a German user means ("2.80" is 2,80 €, not 280 €).
        zeileWaehlen(d, "gr_artikeldaten", "9001");
        // A point is read as a decimal comma, giving the audit text "2,50>2,80"; Preis6 keeps 2,5
        // because editing does not fill down.
        tippen(d, "DBEdit4", "2.80");
        verlassen(d, "DBEdit4");
        klick(d, "btn_uebernehmen");

        // The letter column filters by search term; "Alle" shows every article again.
        klick(d, "F8");
        auto* liste = in<QTableView>(d, "gr_artikeldaten")->model();
        EXPECT_EQ(liste->rowCount(),
                  wert("select count(*) from Artikelstamm where Suchbegriff like 'H%'").toInt());
        QStringList namen;
        for (int r = 0; r < liste->rowCount(); ++r)
            namen << liste->index(r, 1).data().toString();
        EXPECT_TRUE(namen.contains("Honig im Glas")) << qPrintable(namen.join(", "));
        // "Alle" shows every article again: the demo articles plus the one created here.
        klick(d, "F27");
        EXPECT_EQ(in<QTableView>(d, "gr_artikeldaten")->model()->rowCount(), vorher + 1);
    });
    EXPECT_TRUE(antwort.texte.contains("nach dieser Kolumne kann nicht sortiert werden!"));
    EXPECT_EQ(wert("select count(*) from Artikelstamm").toInt(), vorher + 1);
    EXPECT_EQ(wert("select EANCode from Artikelstamm where Artikel = '9001'").toString(), "2212345000000");
    EXPECT_DOUBLE_EQ(wert("select Preis1 from Artikelstamm where Artikel = '9001'").toDouble(), 2.8);
    EXPECT_DOUBLE_EQ(wert("select Preis6 from Artikelstamm where Artikel = '9001'").toDouble(), 2.5);
    // The exhibitor chosen in the combo box is expected under number 2.
    EXPECT_EQ(wert("select Artikelgruppe from Artikelstamm where Artikel = '9001'").toInt(), 2);
    EXPECT_EQ(
        wert("select count(*) from Protokoll where Aufzeichnung = 'Artikel: 9001 Preis1 2,50>2,80'").toInt(),
        1);

    antwort.antwortJa = true;
    imFormular("Tfrm_artikelzuordnen", "btn_artikel", [&](QDialog* d) {
        zeileWaehlen(d, "gr_artikeldaten", "9001");
        klick(d, "btn_loeschen");
    });
    EXPECT_TRUE(antwort.texte.contains("Artikel wirklich löschen ?"));
    EXPECT_EQ(wert("select count(*) from Artikelstamm where Artikel = '9001'").toInt(), 0);
    // After the delete, the twelfth button of the open exhibitor page is blank.
    EXPECT_EQ(knopftext("b_12"), "");
}

TEST_F(Stammdatenbildschirm, ArtikelWaehlenGibtNummerOderMinusEins) {
    QString gewaehlt;
    // waehlen blocks in its modal loop, so the steps are queued with a zero-delay single shot that
    // runs once the loop starts. It returns the chosen article number.
    auto waehlen = [&](std::function<void(QDialog*)> schritte) {
        QTimer::singleShot(0, f.get(), [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            schritte(d);
            if (d->isVisible()) klick(d, "btn_cancel");
        });
        gewaehlt = masterdata::Tfrm_artikelzuordnen::waehlen(*f.kasse, f.get());
    };
    waehlen([&](QDialog* d) {
        EXPECT_TRUE(in<QPushButton>(d, "btn_uebergeben")->isVisibleTo(d));
        zeileWaehlen(d, "gr_artikeldaten", "3002");
        klick(d, "btn_uebergeben");
    });
    EXPECT_EQ(gewaehlt, "3002");
    // Cancelling without a choice yields "-1".
    waehlen([](QDialog*) {});
    EXPECT_EQ(gewaehlt, "-1");
}

TEST_F(Stammdatenbildschirm, ImportVomPanelMitProtokollUndKasse) {
    const QString datei = u.pfad("artikel.csv");
    {
        QFile d(datei);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("Nr;Name;Preis\r\n2001;Krug gross;12,00\r\n9701;Bienenwachs-Kerze;4,50\r\n;leer;1\r\n");
    }
    in<QLineEdit>(f.get(), "ed_artikeldatei")->setText(datei);
    in<QSpinBox>(f.get(), "ed_datensatzab")->setValue(2);
    // Items 1 to 3 are chosen for number, name and price, matching the file's three columns in
    // order.
    in<QComboBox>(f.get(), "cb_artikelnummer")->setCurrentIndex(1);
    in<QComboBox>(f.get(), "cb_artikelname1")->setCurrentIndex(2);
    in<QComboBox>(f.get(), "cb_preis1")->setCurrentIndex(3);
    auto* aussteller = in<QComboBox>(f.get(), "ed_artikelgruppe");
    aussteller->setCurrentIndex(aussteller->findText("Imkerei Sonnenhang"));
    // Stops the test if the demo data lacks that exhibitor, since the group checks below would be
    // meaningless.
    ASSERT_GE(aussteller->currentIndex(), 0);
    klick(f.get(), "btn_uebergeben");

    EXPECT_TRUE(antwort.texte.contains("Datenimport fertig !"));
    EXPECT_EQ(f.kasse->einstellungen().zahl("ed_datensatzab.Value"), 2) << "the choices are kept as settings";
    auto* protokoll = in<QPlainTextEdit>(f.get(), "me_protokoll");
    EXPECT_FALSE(protokoll->isHidden());
    EXPECT_TRUE(protokoll->toPlainText().contains("Artikel 2001 wurde aktualisiert!"));
    EXPECT_TRUE(protokoll->toPlainText().contains("Dateizeile 4: ;leer;1"));
    // Row 2001 already exists and is updated, row 9701 is new, and the numberless row is rejected.
    EXPECT_EQ(in<QLabel>(f.get(), "lbl_ergebnis")->text(),
              "1 neu, 1 aktualisiert, 1 abgelehnt (gelesen als UTF-8)");
    EXPECT_EQ(in<QLabel>(f.get(), "lbl_satzanzahl")->text(), "3");
    EXPECT_DOUBLE_EQ(wert("select Preis3 from Artikelstamm where Artikel = '2001'").toDouble(), 12.0);

    const int gruppe =
        wert("select Artikelgruppe from Artikelgruppen where Name_AG = 'Imkerei Sonnenhang'").toInt();
    EXPECT_EQ(wert("select Artikelgruppe from Artikelstamm where Artikel = '9701'").toInt(), gruppe);
    // The register shows the new article on its exhibitor's page at once.
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("bg_%1").arg(i);
        if (knopftext(name.toLatin1()) == "Imkerei Sonnenhang") klick(f.get(), name.toLatin1());
    }
    EXPECT_EQ(knopftext("b_11"), "Bienenwachs-Kerze");
}

TEST_F(Stammdatenbildschirm, SqlPanelMitDienstTasten) {
    auto* panel = w("pnl_sql");
    EXPECT_TRUE(panel->isHidden());
    // The Shift+F keys only reach the window's handler once it is active, hence the wait.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QTest::keyRelease(f.get(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(w("btn_update")->isHidden());
    // Shift+F3 additionally shows the writing controls, which stay hidden after Shift+F2 alone.
    QTest::keyRelease(f.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_FALSE(w("btn_update")->isHidden());
    EXPECT_FALSE(w("cb_live")->isHidden());

    auto* befehl = w<QPlainTextEdit>("me_befehl");
    EXPECT_EQ(befehl->toPlainText(), "select * from Protokoll");
    befehl->setPlainText(
        "select Artikel, Name_AR, Preis1 from Artikelstamm\nwhere Artikelgruppe = 2 order by Artikel");
    klick(f.get(), "btn_ausfuehren");
    EXPECT_EQ(w<QTableView>("gr_sql")->model()->rowCount(), 10);

    const QString datei = u.pfad("Export.TXT");
    // The export slot is called directly with a path; a dialog would ask for one otherwise.
    static_cast<maintenance::SqlPanel*>(panel)->btn_SQLExportClick(datei);
    QFile exportiert(datei);
    ASSERT_TRUE(exportiert.open(QIODevice::ReadOnly));
    const QList<QByteArray> zeilen = exportiert.readAll().split('\n');
    // Splitting on LF gives eleven parts: ten lines, each ending in CR, and the empty rest after
    // the last LF.
    EXPECT_EQ(zeilen.size(), 11) << "ten rows, each ending in CR LF, no title row";
    EXPECT_TRUE(zeilen.first().startsWith("2001;")) << zeilen.first().constData();
    EXPECT_TRUE(zeilen.first().endsWith("\r"));

    befehl->setPlainText("update Artikelstamm set Name_AR = 'Krug' where Artikel = '2001'");
    klick(f.get(), "btn_update");
    EXPECT_TRUE(antwort.texte.contains("Befehl ausgeführt"));
    EXPECT_EQ(wert("select Name_AR from Artikelstamm where Artikel = '2001'").toString(), "Krug");

    befehl->setPlainText("select * from Tabelle_gibt_es_nicht");
    // A failing query is answered with a message starting "SQL Error ", checked as the last text
    // shown.
    klick(f.get(), "btn_ausfuehren");
    ASSERT_FALSE(antwort.texte.isEmpty());
    EXPECT_TRUE(antwort.texte.last().startsWith("SQL Error ")) << qPrintable(antwort.texte.last());
}
