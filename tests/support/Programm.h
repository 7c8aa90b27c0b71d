#pragma once
#include "Testumgebung.h"
#include "basis/Einstellungen.h"
#include "basis/Firmendaten.h"
#include "shell/Kasse.h"
#include "shell/Tfrm_barverkauf.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <memory>

// The register as the program starts it: the core object first, then its window.
// The shop has its company data, as a shop in use does, unless a test asks for
// a new installation (`neueInstallation`): then the set-up form opens after the start.
class Programm {
public:
    bool neueInstallation = false;

    // The test shop's own data where the settings still hold placeholders; what a test set stays.
    static void firmendatenEintragen(basis::Einstellungen& e) {
        if (!basis::FirmendatenFehlen(e)) return;
        e.setzen("ed_firma.Text", "Kunsthandwerk am Markt");
        e.setzen("ed_strasse.Text", "Marktplatz 3");
        e.setzen("ed_plz.Text", "93047");
        e.setzen("ed_ort.Text", "93047 Regensburg");
        e.setzen("ed_telefon.Text", "Tel.: 0941 123456");
        e.setzen("ed_steuernummer.Text", "12/345/67890");
        e.setzen("ed_firmennummer.Text", "St.-Nr.: 12/345/67890");
    }
    void erzeugen(const Testumgebung& u) {
        reset();
        kasse = std::make_unique<shell::Kasse>(u.datenordner(), u.iniDatei());
        if (!neueInstallation) firmendatenEintragen(kasse->einstellungen());
        fenster = std::make_unique<shell::Tfrm_barverkauf>(*kasse);
    }
    // Shows the window and waits for its start-up sequence; its outcome.
    bool starten(const Testumgebung& u, int breite = 1024, int hoehe = 768) {
        erzeugen(u);
        QSignalSpy fertig(fenster.get(), &shell::Tfrm_barverkauf::startBeendet);
        fenster->resize(breite, hoehe);
        fenster->show();
        if (!fertig.wait(5000)) return false;
        return fertig.first().first().toBool();
    }
    // The window goes before the core, as in the program.
    void reset() {
        fenster.reset();
        kasse.reset();
    }
    // The tabs the current view shows, and the double-click on the total that switches the view.
    QStringList sichtbareTabs() const {
        auto* pc = fenster->findChild<QTabWidget*>("pc_main");
        QStringList namen;
        for (int i = 0; i < pc->count(); ++i)
            if (pc->isTabVisible(i)) namen << pc->widget(i)->objectName();
        return namen;
    }
    void doppelklickAufBetrag() const {
        QTest::mouseDClick(fenster->findChild<QWidget*>("lbl_betrag"), Qt::LeftButton);
    }

    shell::Tfrm_barverkauf* operator->() const { return fenster.get(); }
    shell::Tfrm_barverkauf* get() const { return fenster.get(); }

    std::unique_ptr<shell::Kasse> kasse;
    std::unique_ptr<shell::Tfrm_barverkauf> fenster;
};
