// The maintenance screens as a shop owner clicks them: "Datenbank leeren" from
// the article tab and the date check of "Kasse beschleunigen".
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "shell/Reiter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Starts the whole program on demo data in administration mode; Dialogbeantworter answers message
// boxes and records their texts.
struct Wartungsbildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;

    void SetUp() override {
        {
            data::Tdm_datenbank dm("demo");
            dm.HauptdatenbankOeffnen(u.hauptdatei());
            data::DemodatenAnlegen(dm);
        }
        ASSERT_TRUE(f.starten(u));
        f.kasse->verwaltungsmodusSetzen(true);
    }
    void zeigen(const char* reiter) { f->findChild<QTabWidget*>("pc_main")->setCurrentWidget(f->reiter(reiter)); }
    // Finds a child by object name and records a test failure when it is missing; the caller then
    // gets null.
    template <class W = QWidget> W* in(QObject* wo, const char* name) {
        auto* w = wo->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    int zahl(const QString& sql) { return f.kasse->datenbank().haupt().wert(sql).toInt(); }
    int sicherungen() {
        // Counts archives in the default backup folder, to tell whether a backup was made.
        return QDir(u.datenordner() + "/Sicherungen").entryList({"ZumoVarelo*.cab"}, QDir::Files).size();
    }
};

} // namespace

TEST_F(Wartungsbildschirm, DatenbankLeerenSichertZuerstUndLoeschtGruppen) {
    zeigen("ts_artikel");
    ASSERT_GT(zahl("select count(*) from Artikelstamm"), 0);

    // "No" to the first question: nothing happens.
    antwort.antwortJa = false;
    in<QPushButton>(f.get(), "btn_datenbankleeren")->click();
    EXPECT_EQ(antwort.texte, QStringList{"Wirklich alle Daten wie Artikel,Bons usw. löschen?"});
    EXPECT_EQ(sicherungen(), 0);
    EXPECT_EQ(zahl("select count(*) from Protokoll where Aufzeichnung = 'Datenbank wurde entleert'"), 0);

    antwort.antwortJa = true;
    antwort.texte.clear();
    bool gelaufen = false;
    // click() blocks while the modal form runs, so a 10 ms timer looks for the form from inside
    // its event loop and drives it.
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Other modal widgets, such as message boxes, are left to Dialogbeantworter.
        if (!d || d->objectName() != QLatin1String("Tfrm_datenbankinitialisieren")) return;
        t.stop();
        gelaufen = true;
        EXPECT_EQ(d->windowTitle(), "Datenbank leeren");
        EXPECT_TRUE(in<QPushButton>(d, "btn_erfassungen")->isVisibleTo(d));
        for (const char* versteckt : {"btn_statistiken", "btn_kunden", "btn_lieferanten", "btn_nummernkreise"})
            EXPECT_FALSE(in<QPushButton>(d, versteckt)->isVisibleTo(d)) << versteckt;
        // The archive already exists when the form opens.
        EXPECT_EQ(sicherungen(), 1); // the backup came before the form
        in<QPushButton>(d, "btn_artikel")->click();
        EXPECT_TRUE(in<QCheckBox>(d, "cb_artikel")->isChecked());
        EXPECT_FALSE(in<QCheckBox>(d, "cb_erfassungen")->isChecked());
        in<QPushButton>(d, "btn_schliessen")->click();
    });
    t.start();
    in<QPushButton>(f.get(), "btn_datenbankleeren")->click();
    EXPECT_TRUE(gelaufen);
    EXPECT_EQ(antwort.texte, QStringList({"Wirklich alle Daten wie Artikel,Bons usw. löschen?",
                                          "Sämtliche Artikel wirklich löschen?", "Artikeln wurden gelöscht"}));
    EXPECT_EQ(zahl("select count(*) from Artikelstamm"), 0);
    // After the articles are deleted one article group remains.
    EXPECT_EQ(zahl("select count(*) from Artikelgruppen"), 1);
    EXPECT_EQ(zahl("select count(*) from Protokoll where Aufzeichnung = 'Datenbank wurde entleert'"), 1);
}

TEST_F(Wartungsbildschirm, BeschleunigenNurMitDatumMehrAls60TageZurueck) {
    zeigen("ts_beschleunigen");
    auto* datum = in<QDateEdit>(f.get(), "ed_beschleunigen");
    // The date starts 90 days back; 60 days back is refused with a message, 61 days back is
    // accepted and asks for confirmation, answered No so nothing is logged.
    EXPECT_EQ(datum->date(), QDate::currentDate().addDays(-90));
    datum->setDate(QDate::currentDate().addDays(-60));
    antwort.antwortJa = false;
    in<QPushButton>(f.get(), "btn_beschleunigen")->click();
    datum->setDate(QDate::currentDate().addDays(-61));
    in<QPushButton>(f.get(), "btn_beschleunigen")->click();
    EXPECT_EQ(antwort.texte, QStringList({"Sie dürfen nur Tagesabrechnungen die schon älter als 2 Monate sind "
                                          "verschieben!",
                                          "Beschleunigung wirklich starten?"}));
    EXPECT_EQ(zahl("select count(*) from Protokoll where Aufzeichnung = 'Kasse wurde beschleunigt.'"), 0);
}
