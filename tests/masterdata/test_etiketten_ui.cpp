// The label form as a shop owner uses it: opened from the article tab, its
// pages and stored settings, the article picker, preview and print, the
// designer and the restore of the delivered layout.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "basis/Einstellungen.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "masterdata/Tfrm_ArtikelEtiketten.h"
#include "report/Designer.h"
#include "report/Vorschau.h"
#include "shell/EinstellungBinder.h"
#include "shell/Reiter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The fixture holds the test environment, a responder that answers message boxes and records their
// texts, the running program, and the label dialog it shows.
struct Etikettenformular : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;
    QDialog* form = nullptr;

    // The demo database is filled in its own scope, so that connection is closed before the
    // program opens the same main file.
    void SetUp() override {
        {
            data::Tdm_datenbank dm("demo");
            dm.HauptdatenbankOeffnen(u.hauptdatei());
            data::DemodatenAnlegen(dm);
        }
        ASSERT_TRUE(f.starten(u));
        f.kasse->verwaltungsmodusSetzen(true);
        f->findChild<QTabWidget*>("pc_main")->setCurrentWidget(f->reiter("ts_artikel"));
        form = oeffnen();
        ASSERT_NE(form, nullptr);
    }
    // The dialog is not modal, so the click returns and the dialog is looked up among the visible
    // top-level widgets by its object name. Returns nullptr when none is shown.
    QDialog* oeffnen() {
        auto* knopf = f->findChild<QPushButton*>("btn_barcodes");
        EXPECT_TRUE(knopf && knopf->isEnabled());
        knopf->click();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Tfrm_ArtikelEtiketten" && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    template <class W = QWidget> W* w(const char* name, QObject* wo = nullptr) {
        auto* x = (wo ? wo : form)->findChild<W*>(QLatin1String(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    void klick(const char* name, QObject* wo = nullptr) { w<QAbstractButton>(name, wo)->click(); }
    // Runs `schritte` in the next modal window of that name, while `ausloesen` opens it.
    void modal(const char* name, const std::function<void(QWidget*)>& schritte,
               const std::function<void()>& ausloesen) {
        bool gelaufen = false;
        QTimer t;
        t.setInterval(10);
        QObject::connect(&t, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m->objectName() != QLatin1String(name)) return;
            t.stop();
            gelaufen = true;
            schritte(m);
        });
        t.start();
        ausloesen();
        EXPECT_TRUE(gelaufen) << name;
    }
    // Each print run leaves one PDF in the backup print folder, so counting the files counts print
    // runs.
    QStringList druckdateien() {
        return QDir(u.datenordner() + "/Sicherungen/Druck").entryList({"*.pdf"}, QDir::Files);
    }
    // Reads the INI file directly, which shows that a change is written at once and not only when
    // the dialog closes.
    QVariant gespeichert(const char* schluessel) {
        QSettings ini(f.kasse->einstellungen().datei(), QSettings::IniFormat);
        return ini.value(QStringLiteral("Tfrm_ArtikelEtiketten/") + QLatin1String(schluessel));
    }
    QVariant wert(const QString& sql) { return f.kasse->datenbank().haupt().wert(sql); }
};

} // namespace

TEST_F(Etikettenformular, SeitenVorgabenUndGespeicherteEinstellungen) {
    EXPECT_EQ(form->windowTitle(), "Artikel-Etiketten");
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(oeffnen(), form) << "made once, shown again";

    EXPECT_EQ(w<QTabWidget>("pc_etiketten")->currentIndex(), 0);
    EXPECT_EQ(w<QTabWidget>("pc_drucken")->currentWidget()->objectName(), "ts_gruppe");
    EXPECT_TRUE(w<QToolButton>("M1")->isChecked());
    EXPECT_EQ(w<shell::RadioGruppe>("rg_artikelgruppe")->itemIndex(), 0);
    EXPECT_TRUE(w<QCheckBox>("cb_gruppenkopf")->isChecked());
    auto* gruppe = w<QComboBox>("ed_artikelgruppe");
    // The group list is sorted by name and shows each number in the label. No group is selected at
    // first, and that choice reads back as group 0.
    EXPECT_EQ(gruppe->count(), 7);
    EXPECT_EQ(gruppe->itemText(0), "Allgemein  (1)") << "by name, with the number";
    EXPECT_EQ(gruppe->itemText(6), "Töpferei Huber  (2)");
    EXPECT_EQ(gruppe->currentIndex(), -1);
    EXPECT_EQ(static_cast<masterdata::Tfrm_ArtikelEtiketten*>(form)->wahl().artikelgruppe, 0);

    EXPECT_EQ(w<QComboBox>("cb_drucker")->currentText(), "Default");
    EXPECT_EQ(w<QComboBox>("cb_papier")->currentText(), "Custom");
    EXPECT_EQ(w<QComboBox>("cb_zufuhr")->currentText(), "Default");
    EXPECT_EQ(w<QSpinBox>("ed_anzahl")->value(), 1);
    EXPECT_EQ(w<shell::RadioGruppe>("rg_barcode")->itemIndex(), 1);
    EXPECT_FALSE(w<QCheckBox>("cb_f4")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("cb_autoean13")->isChecked());
    // The seven prefix digit boxes read together as "4300000".
    QString praefix;
    for (int i = 1; i <= 7; ++i)
        praefix += w<QComboBox>(qPrintable(QString("cb_%1").arg(i)))->currentText();
    EXPECT_EQ(praefix, "4300000");

    // Both pages for review.
    const QString bilder = QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots/");
    QDir().mkpath(bilder);
    form->grab().save(bilder + "tfrm_artikeletiketten_drucken.png");
    w<QTabWidget>("pc_etiketten")->setCurrentIndex(1);
    form->grab().save(bilder + "tfrm_artikeletiketten_einstellungen.png");

    // Another printer: its papers and sources, the first of each.
    w<QComboBox>("cb_papier")->setCurrentText("A4");
    w<QComboBox>("cb_drucker")->setCurrentText("PDF");
    EXPECT_EQ(w<QComboBox>("cb_papier")->currentText(), "Custom");
    EXPECT_EQ(w<QComboBox>("cb_zufuhr")->currentText(), "Default");
    w<QComboBox>("cb_papier")->setCurrentText("A4");
    w<QSpinBox>("ed_anzahl")->setValue(3);
    w<shell::RadioGruppe>("rg_barcode")->setItemIndex(2);
    w<QCheckBox>("cb_f4")->setChecked(true);
    w<QCheckBox>("cb_gruppenkopf")->setChecked(false);
    w<QComboBox>("cb_5")->setCurrentText("7");
    EXPECT_EQ(gespeichert("cb_drucker.Text").toString(), "PDF");
    EXPECT_EQ(gespeichert("cb_papier.Text").toString(), "A4");
    EXPECT_EQ(gespeichert("ed_anzahl.Value").toInt(), 3);
    EXPECT_EQ(gespeichert("rg_barcode.ItemIndex").toInt(), 2);
    EXPECT_TRUE(gespeichert("cb_f4.Checked").toBool());
    EXPECT_FALSE(gespeichert("cb_gruppenkopf.Checked").toBool());
    EXPECT_EQ(gespeichert("cb_5.Text").toString(), "7");
    // cb_f4 is stored under the dialog's section; the key of the same name in the main settings
    // stays off.
    EXPECT_FALSE(f.kasse->einstellungen().an("cb_f4.Checked")) << "the main window's switch stays";

    // The next run of the program shows them again.
    form = nullptr;
    f.reset();
    ASSERT_TRUE(f.starten(u));
    f.kasse->verwaltungsmodusSetzen(true);
    form = oeffnen();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(w<QComboBox>("cb_drucker")->currentText(), "PDF");
    EXPECT_EQ(w<QComboBox>("cb_papier")->currentText(), "A4");
    EXPECT_EQ(w<QSpinBox>("ed_anzahl")->value(), 3);
    EXPECT_EQ(w<shell::RadioGruppe>("rg_barcode")->itemIndex(), 2);
    EXPECT_TRUE(w<QCheckBox>("cb_f4")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("cb_gruppenkopf")->isChecked());
    EXPECT_EQ(w<QComboBox>("cb_5")->currentText(), "7");
}

// Covers the preview of all labels, printing one article through the picker, the automatic
// barcode, an exhausted prefix, and closing and reopening the dialog.
TEST_F(Etikettenformular, ArtikelWaehlenVorschauUndDruck) {
    // Preview of all labels: maximised, 100 %.
    int seiten = 0;
    modal(
        "frm_vorschau",
        [&](QWidget* m) {
            auto* v = qobject_cast<report::Vorschau*>(m);
            ASSERT_NE(v, nullptr);
            seiten = v->seitenAnzahl();
            EXPECT_EQ(v->zoom(), 100);
            EXPECT_TRUE(v->windowState() & Qt::WindowMaximized);
            v->close();
        },
        [&] { klick("btn_vorschau"); });
    EXPECT_GE(seiten, 3) << "60 labels with group headers";
    EXPECT_TRUE(druckdateien().isEmpty()) << "a preview prints nothing";

    // The article through the picker, five labels of it: five print runs.
    w<QTabWidget>("pc_drucken")->setCurrentIndex(1);
    modal(
        "Tfrm_artikelzuordnen",
        [&](QWidget* m) {
            auto* grid = w<QTableView>("gr_artikeldaten", m);
            // The picker's grid row is chosen by the article number in column 0.
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->model()->index(r, 0).data().toString() == "2003")
                    grid->setCurrentIndex(grid->model()->index(r, 0));
            klick("btn_uebergeben", m);
        },
        [&] { klick("btn_artikel"); });
    EXPECT_EQ(w<QLineEdit>("ed_artikel")->text(), "2003");
    klick("M5");
    klick("btn_drucken");
    // M5 asks for five labels of the article, which gives five print runs and so five PDFs.
    EXPECT_EQ(druckdateien().size(), 5);
    EXPECT_TRUE(antwort.texte.isEmpty()) << antwort.texte.join('|').toStdString();

    // An article without code: with the automatic code it gets one and prints.
    f.kasse->datenbank().haupt().ausfuehren("update Artikelstamm set EANCode = '' where Artikel = '3001'");
    w<QLineEdit>("ed_artikel")->setText("3001");
    klick("M1");
    klick("btn_drucken");
    // Without a barcode nothing prints, a message is shown, and the PDF count stays at 5.
    EXPECT_EQ(antwort.texte, QStringList("keine Daten für Druck!"));
    EXPECT_EQ(druckdateien().size(), 5);
    w<QCheckBox>("cb_autoean13")->setChecked(true);
    klick("btn_drucken");
    // The new code is the prefix 4300000, the running number 00000 and the EAN-13 check digit.
    // Digits weighted 1, 3, 1, 3 give 4·1 + 3·3 = 13, so the check digit is 10 - 3 = 7.
    EXPECT_EQ(wert("select EANCode from Artikelstamm where Artikel = '3001'").toString(), "4300000000007");
    EXPECT_EQ(druckdateien().size(), 6);

    // The prefix's numbers used up to 99999: the user is told, no code is made, nothing prints.
    f.kasse->datenbank().haupt().ausfuehren("update Artikelstamm set EANCode = '4300000999998' where Artikel = '3001'");
    f.kasse->datenbank().haupt().ausfuehren("update Artikelstamm set EANCode = '' where Artikel = '3002'");
    w<QLineEdit>("ed_artikel")->setText("3002");
    antwort.texte.clear();
    klick("btn_drucken");
    ASSERT_EQ(antwort.texte.size(), 1);
    EXPECT_TRUE(antwort.texte.first().contains("keine Nummer mehr frei")) << antwort.texte.first().toStdString();
    EXPECT_EQ(wert("select EANCode from Artikelstamm where Artikel = '3002'").toString(), "");
    EXPECT_EQ(druckdateien().size(), 6);

    // Closing only hides it; shown again it starts on the group page with "1".
    klick("BitBtn1");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(oeffnen(), form);
    EXPECT_EQ(w<QTabWidget>("pc_drucken")->currentIndex(), 0);
    EXPECT_TRUE(w<QToolButton>("M1")->isChecked());
}

// The layout file in Reports must exist as soon as the dialog exists, with its delivered copy in
// Reports_Original.
TEST_F(Etikettenformular, DesignerUndOriginalWiederherstellen) {
    const QString datei = u.datenordner() + "/Reports/ArtikelEtiketten.json";
    const QString original = u.datenordner() + "/Reports_Original/ArtikelEtiketten.json";
    ASSERT_TRUE(QFile::exists(datei)) << "in place once the form exists";
    ASSERT_TRUE(QFile::exists(original));

    klick("btn_designer");
    auto* designer = form->findChild<report::Designer*>();
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->datei(), datei);
    designer->aktualisieren();
    EXPECT_EQ(designer->fehler(), "");
    // The designer's preview is filled from the demo articles, one of which is "Kaffeebecher
    // blau".
    EXPECT_GE(designer->vorschau().anzahl(), 1);
    EXPECT_TRUE(designer->vorschau().text(0).contains("Kaffeebecher blau"));
    designer->window()->close();

    const QString frage = "Das Originalformular wird wiederhergestellt und das geänderte Formular gelöscht!\n"
                          "Wirklich Original wiederherstellen?";
    {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "{}" makes the layout two bytes long, so its size shows whether the original was copied
        // back.
        f.write("{}");
    }
    klick("btn_original");
    EXPECT_EQ(antwort.texte, QStringList(frage));
    // The responder says No until antwortJa is set, and No leaves the changed file alone.
    EXPECT_EQ(QFileInfo(datei).size(), 2) << "No keeps the changed layout";

    antwort.antwortJa = true;
    antwort.texte.clear();
    klick("btn_original");
    EXPECT_EQ(antwort.texte, QStringList({frage, "Original wurde wiederhergestellt!"}));
    EXPECT_EQ(QFileInfo(datei).size(), QFileInfo(original).size());

    QFile::remove(original);
    antwort.texte.clear();
    // With the delivered copy removed, the question is still asked and then the failure is
    // reported.
    klick("btn_original");
    EXPECT_EQ(antwort.texte, QStringList({frage, "Wiederherstellung mißlungen!"}));
}
