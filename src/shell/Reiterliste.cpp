// Which screens the main window shows, in their order. A screen that is not
// built yet is an empty tab with its name and caption.
#include "closing/AbrechnungsReiter.h"
#include "closing/DruckerSeite.h"
#include "closing/JournalReiter.h"
#include "closing/KassenbuchReiter.h"
#include "fiscal/rksv/RksvSeite.h"
#include "maintenance/BeschleunigenReiter.h"
#include "masterdata/ArtikelReiter.h"
#include "peripherals/ZahlungsterminalSeite.h"
#include "fiscal/tse/KassenSichVSeite.h"
#include "peripherals/Peripherieseiten.h"
#include "register/KassenSeite.h"
#include "shell/EinstellungenSeite.h"
#include "shell/Kasse.h"
#include "shell/Reiter.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

// The settings tab: the settings pages as inner tabs.
class EinstellungenReiter : public Reiter {
public:
    // Marked administration-only, so the settings tab and all its inner pages are hidden in the
    // cashier view. Every inner page is built here with the same register and, through addTab,
    // becomes a child of the inner tab widget.
    explicit EinstellungenReiter(Kasse& kasse)
        : Reiter(QStringLiteral("ts_einstellungen"), QStringLiteral("Einstellungen"), true),
          m_innen(new QTabWidget(this)) {
        m_innen->setObjectName(QStringLiteral("pc_einstellungen"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_innen);
        // Inner tabs appear in the order of Einstellungsreiter; each factory runs once per
        // settings tab.
        for (const Reiterfabrik& fabrik : Einstellungsreiter()) {
            Reiter* r = fabrik(kasse);
            m_innen->addTab(r, r->titel());
        }
    }
    // Selects the first inner tab, the general settings page, so each start shows the settings
    // from there.
    void starten() override { m_innen->setCurrentIndex(0); }

private:
    QTabWidget* m_innen;
};

} // namespace

// Each call returns fresh factories; the window calls each one with the register and adds the tabs
// to pc_main in this order, so moving an entry moves its tab.
QList<Reiterfabrik> Hauptreiter() {
    return {
        [](Kasse& k) { return new kasse::KassenSeite(k); },
        [](Kasse& k) { return new closing::AbrechnungsReiter(k); },
        [](Kasse& k) { return new closing::KassenbuchReiter(k); },
        [](Kasse& k) { return new closing::JournalReiter(k); },
        [](Kasse& k) { return new masterdata::ArtikelReiter(k); },
        [](Kasse& k) { return new EinstellungenReiter(k); },
        [](Kasse& k) { return new maintenance::BeschleunigenReiter(k); },
        [](Kasse& k) { return new peripherals::ZahlungsterminalSeite(k); },
    };
}

// The settings pages in their tab order; the first one is what starten selects.
QList<Reiterfabrik> Einstellungsreiter() {
    return {
        [](Kasse& k) { return new EinstellungenSeite(k); },
        [](Kasse& k) { return new closing::DruckerSeite(k); },
        [](Kasse& k) { return new peripherals::DisplaySeite(k); },
        [](Kasse& k) { return new tse::KassenSichVSeite(k); },
        [](Kasse& k) { return new rksv::RksvSeite(k); },
        [](Kasse& k) { return new peripherals::ScannerSeite(k); },
    };
}

} // namespace shell
