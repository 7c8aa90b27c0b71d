/*
 * Builds the settings tab for card payments: a switch for passing the amount to the terminal, a
 * choice between LAN and a serial port with IP, port and COM list, three extra options, and a
 * label that reports the driver. Each input is bound to the settings store with binden, and its
 * object name plus the bound property form the keys read elsewhere, such as
 * "sw_terminal_zvt.StateOn" and "rg_zahlterminalsetting.ItemIndex". The driver label is refreshed
 * at construction, on each betreten, and whenever the folder of the ZVT key changes.
 */
#include "peripherals/ZahlungsterminalSeite.h"

#include "basis/Einstellungen.h"
#include "peripherals/Zahlungsterminal.h"
#include "peripherals/ZvtAuftrag.h"
#include "shell/EinstellungBinder.h"
#include "shell/Kasse.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using shell::EinstellungBinder::binden;

namespace peripherals {

namespace {
// Names the widget and hands the same pointer back, so creating and naming fit in one expression
// before binden receives the widget.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

ZahlungsterminalSeite::ZahlungsterminalSeite(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_zahlungsterminal"), QStringLiteral("Kartenzahlungen"), true, eltern),
      m_kasse(k) {
    basis::Einstellungen& e = k.einstellungen();
    auto* haupt = new QVBoxLayout(this);

    auto* weitergabe = new QGroupBox(QStringLiteral("Betragweitergabe an Terminal aktivieren"), this);
    auto* weitergabeLayout = new QVBoxLayout(weitergabe);
    m_schalter = benannt(new QCheckBox(weitergabe), "sw_terminal_zvt");
    binden(m_schalter, e, "StateOn");
    connect(m_schalter, &QCheckBox::toggled, this, &ZahlungsterminalSeite::schalterBeschriften);
    // Called once by hand: the toggled connection is made after binden, so a state set while
    // binding would not relabel the switch.
    schalterBeschriften();
    weitergabeLayout->addWidget(m_schalter);
    haupt->addWidget(weitergabe);

    auto* anschluss = new QGroupBox(QStringLiteral("Verbindung"), this);
    auto* form = new QFormLayout(anschluss);
    auto* auswahl = benannt(
        new shell::RadioGruppe(QStringLiteral("Auswahl"), {QStringLiteral("LAN"), QStringLiteral("SERIAL")}, anschluss),
        "rg_zahlterminalsetting");
    // Index 0 is "LAN" and 1 is "SERIAL"; Terminalanschluss::ausEinstellungen treats 0 as LAN and
    // any other value as serial.
    binden(auswahl, e, "ItemIndex");
    form->addRow(auswahl);
    auto* ip = benannt(new QLineEdit(anschluss), "ed_IPTerminal");
    binden(ip, e, "Text");
    form->addRow(QStringLiteral("IP Adresse Terminal"), ip);
    auto* port = benannt(new QLineEdit(anschluss), "ed_PortTerminal");
    binden(port, e, "Text");
    form->addRow(QStringLiteral("Port"), port);
    auto* com = benannt(new QComboBox(anschluss), "cb_zahlterminalcom");
    // Twenty entries, so stored index i stands for COM(i+1); index 4 is COM5, the same mapping
    // ausEinstellungen uses.
    for (int i = 1; i <= 20; ++i)
        com->addItem(QStringLiteral("COM%1").arg(i));
    binden(com, e, "ItemIndex");
    form->addRow(QStringLiteral("Serial Port"), com);
    haupt->addWidget(anschluss);

    const std::pair<const char*, const char*> optionen[] = {
        {"cb_kassenschnitt", "Kassenschnitt bei Tagesabrechnung"},
        {"cb_zusaetzlicherTerminaldruck", "Terminal druckt zusätzlich Rechnung"},
        {"cb_dialogklein", "kleinen Dialog anzeigen"},
    };
    // Each box is parented to this tab, which is what lets findChild look up cb_dialogklein by its
    // name afterwards.
    for (const auto& [name, titel] : optionen) {
        auto* cb = benannt(new QCheckBox(QString::fromUtf8(titel), this), name);
        binden(cb, e, "Checked");
        haupt->addWidget(cb);
    }
    // Stored and passed on, but not offered: the small dialog is what the terminal shows.
    findChild<QCheckBox*>(QStringLiteral("cb_dialogklein"))->setVisible(false);

    m_treiber = benannt(new QLabel(this), "lbl_zvttreiber");
    m_treiber->setWordWrap(true);
    m_treiber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    haupt->addWidget(m_treiber);
    haupt->addStretch();
    treiberZeigen();
    // The driver installed (or removed) while the tab is open: it says so at once.
    auto* waechter = new QFileSystemWatcher(this);
    const QString ordner = QFileInfo(ZvtSchluessel::datei()).absolutePath();
    // The folder is created first because QFileSystemWatcher cannot watch a path that does not
    // exist.
    QDir().mkpath(ordner);
    waechter->addPath(ordner);
    // directoryChanged reports entries appearing or disappearing in the folder, so the key file
    // being created or deleted refreshes the label.
    connect(waechter, &QFileSystemWatcher::directoryChanged, this, [this] { treiberZeigen(); });
}

void ZahlungsterminalSeite::schalterBeschriften() {
    m_schalter->setText(m_schalter->isChecked() ? QStringLiteral("Terminal verwenden")
                                                : QStringLiteral("Terminal nicht verwenden"));
}

void ZahlungsterminalSeite::treiberZeigen() {
    // An empty text means the configuration is fine; otherwise that text replaces the driver line.
    const QString fehler = m_kasse.zahlungsterminal().konfigurationPruefen();
    // The path is the "START" value read from the key file at this moment, not a cached copy.
    m_treiber->setText(fehler.isEmpty() ? QStringLiteral("Treiber: ") + ZvtSchluessel::treiberpfad() : fehler);
}

} // namespace peripherals
