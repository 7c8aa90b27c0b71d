// The closing tab, the article journal tab and the information text editor,
// clicked through by their object names as a manager would.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Rueckleser.h"
#include "Testumgebung.h"

#include "basis/Einstellungen.h"
#include "closing/AbrechnungsReiter.h"
#include "closing/Ausstellerdiagramm.h"
#include "closing/DruckerSeite.h"
#include "closing/Exportdialog.h"
#include "closing/JournalReiter.h"
#include "closing/Listenmodelle.h"
#include "closing/Tfrm_druckdialog.h"
#include "closing/Tfrm_reportzielauswahl.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "report/Designer.h"
#include "report/Vorschau.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace basis;

namespace {

// Answers the report target dialog with a button, closes previews (noting
// their titles) and fills the export dialog.
class Druckdialoge : public QObject {
public:
    const char* ziel = "btn_druck";
    QStringList vorschauen;
    int zielFragen = 0;
    // The print dialog: the printer offered, and the button pressed.
    QStringList druckerAngeboten;
    const char* druckknopf = "btn_drucken";
    std::function<void(closing::Exportdialog*)> exportieren;

    Druckdialoge() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { pruefen(); });
        m_timer.start();
    }

private:
    void pruefen() {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<closing::Tfrm_reportzielauswahl*>(w)) {
            ++zielFragen;
            d->findChild<QPushButton*>(ziel)->click();
        } else if (auto* d = qobject_cast<closing::Tfrm_druckdialog*>(w)) {
            druckerAngeboten << d->wahl().drucker;
            d->findChild<QPushButton*>(druckknopf)->click();
        } else if (auto* v = qobject_cast<report::Vorschau*>(w)) {
            vorschauen << v->windowTitle();
            v->close();
        } else if (auto* e = qobject_cast<closing::Exportdialog*>(w)) {
            if (exportieren) exportieren(e);
            else e->reject();
        }
    }
    QTimer m_timer;
};

struct Bildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Druckdialoge druck;
    Programm p;

    void SetUp() override {
        ASSERT_TRUE(p.starten(u));
        data::Verbindung& v = p.kasse->datenbank().haupt();
        v.ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG) values (5, 'Imkerei'), (6, 'Töpferei')");
        v.ausfuehren("insert into Artikelstamm (Artikel, Name_AR, Einheit, MWST, Artikelgruppe) values "
                     "('H', 'Honig', 'Stk', 2, 5), ('K', 'Krug', 'Stk', 1, 6)");
        p.kasse->einstellungen().setzen("ed_mwst_a.Text", "20");
        p.kasse->einstellungen().setzen("ed_mwst_b.Text", "10");
        p.kasse->verwaltungsmodusSetzen(true);
    }
    int verkaufen(const QList<std::pair<const char*, double>>& positionen, kasse::Zahlknopf knopf) {
        for (const auto& [nr, preis] : positionen) {
            kasse::TArtikelDatenX a;
            a.Artikel = nr;
            a.Name = nr;
            a.Artikelpreis_1 = preis;
            p.kasse->verkauf().ArtikelHinzufuegen(a);
        }
        const int n = p.kasse->abschliessen(knopf).nummer;
        gedruckt(); // the sale's own receipt
        return n;
    }
    template <class W> W* w(const char* name) {
        W* x = p->findChild<W*>(QLatin1String(name));
        EXPECT_TRUE(x) << name;
        return x;
    }
    void reiter(const char* name) { p->findChild<QTabWidget*>("pc_main")->setCurrentWidget(p->reiter(name)); }
    int zeilen(const char* grid) { return w<QTableView>(grid)->model()->rowCount(); }
    QString zelle(const char* grid, int zeile, int spalte) {
        QAbstractItemModel* m = w<QTableView>(grid)->model();
        return m->data(m->index(zeile, spalte)).toString();
    }
    QString text(const char* feld) { return w<QLineEdit>(feld)->text(); }
    // What the built-in PDF printer wrote since the last call, as text.
    QStringList gedruckt() {
        QDir ordner(QDir(u.datenordner()).filePath("Sicherungen/Druck"));
        QStringList neu;
        for (const QString& d : ordner.entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
            if (m_gelesen.contains(d)) continue;
            m_gelesen << d;
            QFile f(ordner.filePath(d));
            f.open(QIODevice::ReadOnly);
            neu << lesen::pdfText(f.readAll()).simplified();
        }
        return neu;
    }

private:
    QStringList m_gelesen;
};

} // namespace

TEST_F(Bildschirm, TagesabrechnungWieEinVerwalterSieKlickt) {
    verkaufen({{"K", 12}, {"H", 5.5}}, kasse::Zahlknopf::Bargeld);
    const int rechnung = verkaufen({{"H", 5.5}}, kasse::Zahlknopf::Bargeld);
    verkaufen({{"K", 12}}, kasse::Zahlknopf::Kreditkarte);
    p.kasse->datenbank().haupt().ausfuehren("update Barverkaeufe set KundeBruttoNetto = 1 where Barverkauf_nr = ?",
                                            {rechnung});
    // A period chosen before is forgotten on the next visit.
    reiter("ts_tagesabrechnung");
    w<QDateEdit>("ed_vondatum")->setDate(QDate(2020, 1, 1));
    reiter("ts_barverkauf");
    reiter("ts_tagesabrechnung");
    const QDate heute = QDate::currentDate();
    EXPECT_EQ(w<QDateEdit>("ed_vondatum")->date(), heute.addDays(-30));
    EXPECT_EQ(w<QDateEdit>("ed_bisdatum")->date(), heute);
    EXPECT_EQ(text("ed_kassafilter"), "1");

    // Newest first.
    ASSERT_EQ(zeilen("gr_tagesbons"), 3);
    EXPECT_EQ(zelle("gr_tagesbons", 0, 2), "KREDITKARTE");
    EXPECT_EQ(zelle("gr_tagesbons", 2, 2), "BARZAHLUNG");
    EXPECT_EQ(text("ed_gesamt_heute"), "35,00 €");
    EXPECT_EQ(zeilen("gr_tagesabrechnungen"), 0);
    // The receipt of a customer billed net is yellow.
    QAbstractItemModel* bons = w<QTableView>("gr_tagesbons")->model();
    for (int z = 0; z < 3; ++z) {
        const bool gelb = bons->data(bons->index(z, 0)).toInt() == rechnung;
        EXPECT_EQ(bons->data(bons->index(z, 3), Qt::BackgroundRole).value<QColor>() == QColor(Qt::yellow), gelb) << z;
    }

    // "BON drucken" prints the current receipt.
    w<QTableView>("gr_tagesbons")->setCurrentIndex(bons->index(0, 0));
    w<QPushButton>("btn_bondrucken_heute")->click();
    QStringList neu = gedruckt();
    ASSERT_EQ(neu.size(), 1);
    EXPECT_TRUE(neu[0].contains("KREDITKARTE")) << qPrintable(neu[0]);

    // The question answered No: nothing is closed.
    antwort.antwortJa = false;
    w<QPushButton>("btn_kassa_abrechnen")->click();
    EXPECT_EQ(antwort.texte.last(), "Tagesabrechnung starten?");
    EXPECT_EQ(zeilen("gr_tagesbons"), 3);

    // A count that is no amount stops before anything is closed.
    antwort.antwortJa = true;
    w<QLineEdit>("ed_bargeld_gezaehlt")->setText("20,5x");
    w<QPushButton>("btn_kassa_abrechnen")->click();
    EXPECT_TRUE(antwort.texte.last().contains("Gezählter Bargeldbestand")) << qPrintable(antwort.texte.last());
    EXPECT_EQ(zeilen("gr_tagesbons"), 3);

    // The owner counted 2,50 less than the 23,00 the cash sales brought.
    w<QLineEdit>("ed_bargeld_gezaehlt")->setText("20.50");
    w<QPushButton>("btn_kassa_abrechnen")->click();
    // Said what it did, and its report printed at once.
    EXPECT_EQ(antwort.texte.last().toStdString(),
              "Tagesabrechnung Nr. 1 abgeschlossen: 3 BONs.\nKassendifferenz -2,50 € als "
              "\"Differenz Soll/Ist\" ins Kassenbuch gebucht.");
    EXPECT_TRUE(text("ed_bargeld_gezaehlt").isEmpty());
    neu = gedruckt();
    ASSERT_EQ(neu.size(), 1);
    EXPECT_TRUE(neu[0].contains("Summen Verkauf: 30,00 5,00 35,00")) << qPrintable(neu[0]);
    for (const char* zeile : {"Anzahl BONs: 3", "Barumsatz: 23,00 €", "Einlagen: 0,00 €", "Bargeld Soll: 23,00 €",
                              "Bargeld gezählt: 20,50 €", "Differenz: -2,50 €"})
        EXPECT_TRUE(neu[0].contains(QString::fromUtf8(zeile))) << zeile << "\n" << qPrintable(neu[0]);
    const auto differenz = p.kasse->datenbank().haupt().ersteZeile(
        "select Vorgang, AusgabenBrutto, Belegnummer from Kassenbuch where Vorgang = 'Differenz Soll/Ist'");
    ASSERT_TRUE(differenz);
    EXPECT_DOUBLE_EQ((*differenz)[1].toDouble(), 2.5);
    EXPECT_EQ((*differenz)[2].toString(), "Kassenzählung Nr. 1");
    EXPECT_EQ(zeilen("gr_tagesbons"), 0);
    EXPECT_EQ(text("ed_gesamt_heute"), "0,00 €");
    ASSERT_EQ(zeilen("gr_tagesabrechnungen"), 1);
    EXPECT_EQ(zelle("gr_tagesabrechnungen", 0, 1), "1");
    EXPECT_EQ(zeilen("gr_tagesabrechnung_details"), 3);
    EXPECT_EQ(text("ed_gesamt_tagesabrechnung"), "35,00 €");
    EXPECT_EQ(text("ed_gesamt_tagesabrechnungen"), "35,00 €");
    EXPECT_EQ(text("ed_mwsta_ue"), "4,00 €");
    EXPECT_EQ(text("ed_mwstb_ue"), "1,00 €");

    // The chart: largest exhibitor on top, the amount when the pointer rests on a bar.
    auto* diagramm = w<closing::Ausstellerdiagramm>("ch_aussteller");
    EXPECT_EQ(diagramm->namen(), (QStringList{"Töpferei", "Imkerei"}));
    diagramm->balkenBeruehrt(1, true);
    // 5,50 and the net 5,00 of the receipt billed net.
    EXPECT_EQ(diagramm->hinweis(), "Imkerei: 10,50 €");
    w<QCheckBox>("cb_diagrammzeitraum")->setChecked(true);
    EXPECT_EQ(diagramm->namen(), (QStringList{"Töpferei", "Imkerei"}));

    // The repeat report: cancelled prints nothing and says nothing; printed, its sums.
    const int meldungen = int(antwort.texte.size());
    druck.ziel = "btn_abbrechen";
    w<QPushButton>("btn_tagesabrechnung_w")->click();
    EXPECT_EQ(druck.zielFragen, 1);
    EXPECT_TRUE(gedruckt().isEmpty());
    EXPECT_EQ(antwort.texte.size(), meldungen);
    // The print dialog offers the receipt printer; cancelled, nothing is printed.
    druck.ziel = "btn_druck";
    druck.druckknopf = "btn_abbrechen";
    w<QPushButton>("btn_tagesabrechnung_w")->click();
    EXPECT_EQ(druck.druckerAngeboten, QStringList{p.kasse->einstellungen().text("cb_drucker.Text")});
    EXPECT_TRUE(gedruckt().isEmpty());
    druck.druckknopf = "btn_drucken";
    w<QPushButton>("btn_tagesabrechnung_w")->click();
    neu = gedruckt();
    ASSERT_EQ(neu.size(), 1);
    EXPECT_TRUE(neu[0].contains("Nr.: 1")) << qPrintable(neu[0]);
    // A reprint tells the same count.
    EXPECT_TRUE(neu[0].contains("Differenz: -2,50 €")) << qPrintable(neu[0]);
    EXPECT_TRUE(neu[0].contains("Summen Verkauf: 30,00 5,00 35,00")) << qPrintable(neu[0]);
    // The period report goes to the preview.
    druck.ziel = "btn_vorschau";
    w<QPushButton>("btn_tagesabrechnungen")->click();
    EXPECT_EQ(druck.vorschauen, QStringList{"Vorschau - Tagesabrechnung"});
    EXPECT_TRUE(gedruckt().isEmpty());
    // No open receipts: nothing to print.
    druck.ziel = "btn_druck";
    w<QPushButton>("btn_tagesabrechnung")->click();
    EXPECT_EQ(antwort.texte.last(), "keine Daten für Druck!");

    // A period without closings empties the lists and totals.
    w<QDateEdit>("ed_vondatum")->setDate(heute.addDays(-60));
    w<QDateEdit>("ed_bisdatum")->setDate(heute.addDays(-40));
    w<QPushButton>("btn_neuanzeigen")->click();
    EXPECT_EQ(zeilen("gr_tagesabrechnungen"), 0);
    EXPECT_EQ(zeilen("gr_tagesabrechnung_details"), 0);
    EXPECT_EQ(text("ed_gesamt_tagesabrechnungen"), "0,00 €");
    EXPECT_EQ(text("ed_gesamt_tagesabrechnung"), "0,00 €");
}

TEST_F(Bildschirm, ArtikeljournalFilternSortierenDruckenExportieren) {
    const int erster = verkaufen({{"K", 12}, {"H", 5.5}}, kasse::Zahlknopf::Bargeld);
    const int zweiter = verkaufen({{"H", 5.5}}, kasse::Zahlknopf::Kreditkarte);
    reiter("ts_journal");
    // "Heute": today and tomorrow, refreshed.
    EXPECT_EQ(w<QDateEdit>("ed_vondatumj")->date(), QDate::currentDate());
    EXPECT_EQ(w<QDateEdit>("ed_bisdatumj")->date(), QDate::currentDate().addDays(1));
    ASSERT_EQ(zeilen("gr_journal"), 3);
    EXPECT_EQ(text("ed_gesamt_journal"), "23,00 €");
    EXPECT_EQ(text("ed_gesamt_mwst"), "3,00 €");

    auto* gruppe = w<QComboBox>("ed_gruppenwahl");
    EXPECT_TRUE(gruppe->currentText().startsWith("-1"));
    gruppe->setCurrentIndex(gruppe->findData(6));
    w<QPushButton>("btn_journalneu")->click();
    ASSERT_EQ(zeilen("gr_journal"), 1);
    EXPECT_EQ(zelle("gr_journal", 0, 3), "Krug");
    gruppe->setCurrentIndex(0);
    w<QPushButton>("btn_journalneu")->click();
    EXPECT_EQ(zeilen("gr_journal"), 3);

    // Title clicks: "Nr." ascending, then descending; "Betrag" cannot be sorted.
    QHeaderView* titel = w<QTableView>("gr_journal")->horizontalHeader();
    auto klicken = [titel](int spalte) {
        QTest::mouseClick(titel->viewport(), Qt::LeftButton, {},
                          QPoint(titel->sectionViewportPosition(spalte) + titel->sectionSize(spalte) / 2, titel->height() / 2));
    };
    klicken(8);
    EXPECT_EQ(zelle("gr_journal", 0, 8), QString::number(erster));
    klicken(8);
    EXPECT_EQ(zelle("gr_journal", 0, 8), QString::number(zweiter));
    EXPECT_EQ(titel->sortIndicatorOrder(), Qt::DescendingOrder);
    klicken(6);
    EXPECT_EQ(antwort.texte.last(), "nach dieser Kolumne kann nicht sortiert werden!");
    EXPECT_EQ(zelle("gr_journal", 0, 8), QString::number(zweiter));

    // The report, previewed and printed; with exhibitor totals only.
    w<QPushButton>("btn_kassajournalvorschau")->click();
    EXPECT_EQ(druck.vorschauen, QStringList{"Vorschau - ArtikelJournal"});
    w<QCheckBox>("cb_nurgruppensummen")->setChecked(true);
    EXPECT_TRUE(p.kasse->einstellungen().an("cb_nurgruppensummen.Checked"));
    w<QPushButton>("btn_kassajournaldruck")->click();
    const QStringList neu = gedruckt();
    ASSERT_EQ(neu.size(), 1);
    EXPECT_TRUE(neu[0].contains("Summe: Imkerei 11,00")) << qPrintable(neu[0]);
    EXPECT_FALSE(neu[0].contains("Honig"));

    // The export writes the rows as the grid shows them (sorted by "Nr." descending).
    const QString datei = u.pfad("journal.csv");
    druck.exportieren = [&](closing::Exportdialog* d) {
        d->findChild<QLineEdit*>("ed_exportdatei")->setText(datei);
        d->findChild<QCheckBox*>("cb_titelzeile")->setChecked(true);
        d->findChild<QPushButton*>("btn_exportieren")->click();
    };
    w<QPushButton>("btn_export")->click();
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> saetze = f.readAll().split('\n');
    ASSERT_EQ(saetze.size(), 5); // title, three rows, nothing after the last CR LF
    EXPECT_TRUE(saetze[0].startsWith("Aussteller;Erfassung;Artikel;Bezeichnung;Info;Menge;Betrag;MwSt. %;Nr."));
    EXPECT_TRUE(saetze[1].endsWith(";" + QByteArray::number(zweiter) + "\r")) << saetze[1].toStdString();
    EXPECT_TRUE(antwort.texte.last().startsWith("3 Zeilen exportiert:"));

    // An empty journal: printing says so, the export says nothing.
    w<QDateEdit>("ed_vondatumj")->setDate(QDate(2020, 1, 1));
    w<QDateEdit>("ed_bisdatumj")->setDate(QDate(2020, 1, 2));
    w<QPushButton>("btn_journalneu")->click();
    EXPECT_EQ(zeilen("gr_journal"), 0);
    w<QPushButton>("btn_kassajournaldruck")->click();
    EXPECT_EQ(antwort.texte.last(), "keine Daten für Druck!");
    const int meldungen = int(antwort.texte.size());
    w<QPushButton>("btn_export")->click();
    EXPECT_EQ(antwort.texte.size(), meldungen);
}

TEST_F(Bildschirm, InformationstextFormatleisteUndUebergabeAnDieKasse) {
    auto* editor = w<QTextEdit>("me_zusatztext");
    // Without a text of its own the register starts with the customer instructions.
    EXPECT_TRUE(editor->toPlainText().startsWith("1) Artikel nacheinander einscannen")) << qPrintable(editor->toPlainText());
    reiter("ts_einstellungen");
    editor->setPlainText("Hallo Welt");
    QTextCursor c = editor->textCursor();
    c.setPosition(8); // inside "Welt", nothing selected
    editor->setTextCursor(c);
    auto* fett = w<QToolButton>("btn_fett");
    fett->click();
    // The word at the caret is bold, the rest is not.
    auto fettAn = [&](int position) {
        QTextCursor t(editor->document());
        t.setPosition(position);
        return t.charFormat().fontWeight() == QFont::Bold;
    };
    EXPECT_TRUE(fettAn(8));
    EXPECT_TRUE(fettAn(10));
    EXPECT_FALSE(fettAn(3));

    // Text colour from the menu; the current colour is marked there.
    QMenu* farben = w<QMenu>("btn_textfarbe_menue");
    for (QAction* a : farben->actions())
        if (a->text() == "Rot") a->trigger();
    // Caret moves: the bar follows, the text stays as it is.
    const int stand = editor->document()->revision();
    c.setPosition(2);
    editor->setTextCursor(c);
    EXPECT_FALSE(fett->isChecked());
    EXPECT_EQ(w<QMenu>("btn_textfarbe_menue")->actions().value(0)->isChecked(), true); // "Schwarz"
    c.setPosition(9);
    editor->setTextCursor(c);
    EXPECT_TRUE(fett->isChecked());
    QStringList markiert;
    for (QAction* a : farben->actions())
        if (a->isChecked()) markiert << a->text();
    EXPECT_EQ(markiert, QStringList{"Rot"});
    EXPECT_EQ(editor->document()->revision(), stand);
    EXPECT_FALSE(fettAn(3));

    // Alignment: the button of the paragraph stays down.
    w<QToolButton>("btn_mitte")->click();
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    c.setPosition(0);
    editor->setTextCursor(c);
    EXPECT_TRUE(w<QToolButton>("btn_mitte")->isChecked());
    EXPECT_FALSE(w<QToolButton>("btn_links")->isChecked());

    // Back on the register: saved as "Information.rtf", shown there with its formatting.
    reiter("ts_barverkauf");
    EXPECT_TRUE(QFile::exists(QDir(u.datenordner()).filePath("Information.rtf")));
    auto* anleitung = w<QTextBrowser>("me_anleitung");
    EXPECT_EQ(anleitung->toPlainText(), "Hallo Welt");
    QTextCursor a(anleitung->document());
    a.setPosition(9);
    EXPECT_EQ(a.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(a.charFormat().foreground().color(), QColor(Qt::red));

    // The next start reads it back.
    p.reset();
    ASSERT_TRUE(p.starten(u));
    QTextCursor n(w<QTextEdit>("me_zusatztext")->document());
    n.setPosition(9);
    EXPECT_EQ(w<QTextEdit>("me_zusatztext")->toPlainText(), "Hallo Welt");
    EXPECT_EQ(n.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(n.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// "Berichtsdesigner öffnen" on the closing and journal layouts, with the shop's data as sample;
// a saved layout prints from then on.
TEST_F(Bildschirm, DesignerOeffnetDieBerichtslayouts) {
    verkaufen({{"K", 12}, {"H", 5.5}}, kasse::Zahlknopf::Bargeld);
    reiter("ts_einstellungen");
    auto* seite = w<closing::DruckerSeite>("ts_drucker");
    const struct {
        const char* eintrag;
        const char* datei;
        const char* text;
    } faelle[] = {{"Artikeljournal", "Artikeljournal.json", "Summe: Töpferei 12,00"},
                  {"Tagesabrechnung", "Tagesabrechnung_bonformat.json", "Summe Gesamt 17,50"},
                  {"Tagesabrechnung Wiederholung", "Tagesabrechnung_w_bonformat.json", "Verkauf nach Zahlungsarten"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.eintrag);
        w<QComboBox>("cb_reports")->setCurrentText(QString::fromUtf8(f.eintrag));
        w<QPushButton>("btn_designer")->click();
        ASSERT_TRUE(seite->designer());
        auto* d = seite->designer()->findChild<report::Designer*>();
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->datei().endsWith(QStringLiteral("/Reports/") + f.datei)) << qPrintable(d->datei());
        EXPECT_TRUE(d->fehler().isEmpty()) << qPrintable(d->fehler());
        QString vorschau;
        for (int i = 0; i < d->vorschau().anzahl(); ++i) vorschau += d->vorschau().text(i) + '\n';
        EXPECT_TRUE(vorschau.simplified().contains(QString::fromUtf8(f.text))) << qPrintable(vorschau);
        if (QLatin1String(f.datei) == QLatin1String("Tagesabrechnung_bonformat.json")) {
            d->setText(d->text().replace("\"Summe Gesamt\"", "\"Alle Aussteller\""));
            ASSERT_TRUE(d->speichern());
        }
        seite->designer()->close();
        QApplication::processEvents();
    }
    reiter("ts_tagesabrechnung");
    w<QPushButton>("btn_tagesabrechnung")->click();
    const QStringList neu = gedruckt();
    ASSERT_EQ(neu.size(), 1);
    EXPECT_TRUE(neu[0].contains("Alle Aussteller 17,50")) << qPrintable(neu[0]);
}

// With many exhibitors the chart keeps its names readable: the largest
// fourteen, the rest summed up in one bar; long names shortened.
TEST(Ausstellerdiagramm, VieleAusstellerBleibenLesbar) {
    closing::Ausstellerdiagramm d;
    QList<closing::Ausstellersumme> summen;
    for (int i = 1; i <= 20; ++i)
        summen << closing::Ausstellersumme{i, QStringLiteral("Aussteller %1 mit einem sehr langen Namen").arg(i),
                                           basis::Menge(), basis::Geld::roh(i * 1000)};
    d.zeigen(summen, "Umsatz");
    const QStringList namen = d.namen();
    ASSERT_EQ(namen.size(), 15);
    EXPECT_EQ(namen.first(), "Aussteller 20 mit einem sehr langen Namen");
    EXPECT_EQ(namen.last(), "übrige 6 Aussteller");
    d.balkenBeruehrt(14, true);
    EXPECT_EQ(d.hinweis(), "übrige 6 Aussteller: 210,00 €");
}
