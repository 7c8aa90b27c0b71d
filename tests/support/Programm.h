#pragma once
#include "Testumgebung.h"
#include "shell/Kasse.h"
#include "shell/Tfrm_barverkauf.h"

#include <QSignalSpy>
#include <memory>

// The register as the program starts it: the core object first, then its window.
class Programm {
public:
    void erzeugen(const Testumgebung& u) {
        reset();
        kasse = std::make_unique<shell::Kasse>(u.datenordner(), u.iniDatei());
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
    shell::Tfrm_barverkauf* operator->() const { return fenster.get(); }
    shell::Tfrm_barverkauf* get() const { return fenster.get(); }

    std::unique_ptr<shell::Kasse> kasse;
    std::unique_ptr<shell::Tfrm_barverkauf> fenster;
};
