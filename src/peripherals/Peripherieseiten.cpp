/*
 * Builds two settings tabs, one for the customer display and one for the barcode scanner. Each
 * input widget is named before binden() ties it to the settings. That name, together with the
 * bound property, matches the key the peripherals read, e.g. sw_display with StateOn gives
 * sw_display.StateOn. The display page fills its printer, paper and feed lists from the print
 * system. It refills them on starten() and whenever another printer is chosen, and it offers a
 * test line. Some service settings are built hidden, and the welcome details follow the
 * ed_display1.Visible setting.
 */
#include "peripherals/Peripherieseiten.h"

#include "basis/Einstellungen.h"
#include "peripherals/Kundendisplay.h"
#include "report/Drucksystem.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

using namespace basis;
using shell::EinstellungBinder::binden;

namespace peripherals {

namespace {
// Returns the widget, so naming fits into the expression that creates it; every widget is named
// this way before binden() sees it.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QComboBox* liste(QWidget* eltern, const char* name, const QStringList& eintraege) {
    auto* cb = benannt(new QComboBox(eltern), name);
    cb->addItems(eintraege);
    return cb;
}

// A switch whose caption says its state.
QCheckBox* schalter(QWidget* eltern, const char* name, const QString& aus, const QString& an) {
    // The caption starts as the off text and switches with each toggle afterwards.
    auto* cb = benannt(new QCheckBox(aus, eltern), name);
    QObject::connect(cb, &QCheckBox::toggled, cb, [cb, aus, an](bool ein) { cb->setText(ein ? an : aus); });
    return cb;
}
} // namespace

DisplaySeite::DisplaySeite(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_display"), QStringLiteral("Kundendisplay"), true, eltern), m_kasse(k) {
    Einstellungen& e = k.einstellungen();
    auto* haupt = new QHBoxLayout(rollflaeche());
    auto* links = new QVBoxLayout;
    auto* rechts = new QVBoxLayout;
    haupt->addLayout(links, 1);
    haupt->addLayout(rechts, 1);

    auto* an = schalter(this, "sw_display", QStringLiteral("Kundendisplay aus"), QStringLiteral("Kundendisplay ein"));
    binden(an, e, "StateOn");
    links->addWidget(an);

    auto* seriell = new QGroupBox(QStringLiteral("GLANCETRON"), this);
    auto* form = new QFormLayout(seriell);
    auto* verwenden = benannt(new QCheckBox(QStringLiteral("GLANCETRON Kundendisplay verwenden"), seriell),
                              "cb_glancetronkundendisplayverwenden");
    binden(verwenden, e, "Checked");
    form->addRow(verwenden);
    // Twenty entries, COM1..COM20, so the list index 0..19 matches the range SeriellesGeraet
    // accepts.
    QStringList ports{QStringLiteral("COM1 ")};
    for (int i = 2; i <= 20; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    auto* port = liste(seriell, "cb_glancetroncomport", ports);
    binden(port, e, "ItemIndex");
    form->addRow(QStringLiteral("Comport wählen"), port);
    // Same order as kBaudraten in the display code, since only the list index is stored.
    auto* baud = liste(
        seriell, "ed_baude",
        {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200"});
    binden(baud, e, "ItemIndex");
    form->addRow(QStringLiteral("Baud Rate"), baud);
    // The stop-bit, parity and flow-control entries must keep the order of the tables in the
    // serial send, which index them by position.
    auto* stop = liste(seriell, "ed_stopbits", {"1", "1.5", "2"});
    binden(stop, e, "ItemIndex");
    form->addRow(QStringLiteral("Stop Bits"), stop);
    QStringList bits;
    // Entries 0..12, so each index equals the number shown. The display code uses the index as the
    // data-bit count and accepts only 5..8.
    for (int i = 0; i <= 12; ++i)
        bits << QString::number(i);
    auto* daten = liste(seriell, "ed_databits", bits);
    binden(daten, e, "ItemIndex");
    form->addRow(QStringLiteral("Data Bits"), daten);
    auto* paritaet = liste(seriell, "ed_parity", {"None", "Odd", "Even", "Mark", "Space"});
    binden(paritaet, e, "ItemIndex");
    form->addRow(QStringLiteral("Parity"), paritaet);
    auto* fluss = liste(seriell, "ed_flowcontrol", {"None", "RTS-CTS", "XOn - Xoff"});
    binden(fluss, e, "ItemIndex");
    form->addRow(QStringLiteral("Flow Control"), fluss);
    auto* epson = benannt(new QCheckBox(QStringLiteral("Epson Display direkt über Comport ansteuern"), seriell),
                          "cb_epsonanglancetron");
    binden(epson, e, "Checked");
    form->addRow(epson);
    auto* geraet = new QLabel(seriell);
    geraet->setWordWrap(true);
    // Shows the device the chosen port resolves to, read from the stored index rather than from
    // the combo box.
    auto geraetZeigen = [geraet, &e] {
        geraet->setText(QStringLiteral("Gerät: ") +
                        SeriellesGeraet(e.zahl(QStringLiteral("cb_glancetroncomport.ItemIndex"))) +
                        QStringLiteral(" (über die Umgebungsvariable ORVENPOS_COMn änderbar)"));
    };
    geraetZeigen();
    // Updated whenever another port is picked.
    connect(port, &QComboBox::currentIndexChanged, geraet, geraetZeigen);
    form->addRow(geraet);
    links->addWidget(seriell);

    auto* druck = new QGroupBox(QStringLiteral("Epson DM-Serie (Druckertreiber)"), this);
    auto* druckForm = new QFormLayout(druck);
    // Kept as members so druckerFuellen and papiereFuellen can refill them later.
    m_drucker = benannt(new QComboBox(druck), "cb_drucker_kd");
    m_papier = benannt(new QComboBox(druck), "cb_papier_kd");
    m_zufuhr = benannt(new QComboBox(druck), "cb_zufuhr_kd");
    // Filled before binding, so the stored printer name is already among the entries.
    druckerFuellen();
    binden(m_drucker, e, "Text");
    binden(m_papier, e, "Text");
    binden(m_zufuhr, e, "Text");
    druckForm->addRow(QStringLiteral("Drucker"), m_drucker);
    druckForm->addRow(QStringLiteral("Papier"), m_papier);
    druckForm->addRow(QStringLiteral("Papierzufuhr"), m_zufuhr);
    // Choosing another printer refills paper and feed with what that printer offers, run through
    // shell::sicher.
    connect(m_drucker, &QComboBox::currentTextChanged, this,
            [this](const QString& d) { shell::sicher(this, [this, d] { papiereFuellen(d); }); });
    links->addWidget(druck);
    links->addStretch();

    // Service settings: the welcome texts and their delay show and hide together.
    auto* willkommen = new QGroupBox(QStringLiteral("Willkommenstext"), this);
    auto* wForm = new QFormLayout(willkommen);
    auto* zeile1 = benannt(new QLineEdit(willkommen), "ed_display1");
    auto* zeile2 = benannt(new QLineEdit(willkommen), "ed_display2");
    // A maximum of 20 characters matches the display line width; the monospaced font shows how the
    // text will line up.
    for (QLineEdit* z : {zeile1, zeile2}) {
        z->setMaxLength(20);
        z->setFont(QFont(QStringLiteral("Monospace")));
        binden(z, e, "Text");
    }
    auto* label1 = benannt(new QLabel(QStringLiteral("Customerdisplay row 1"), willkommen), "lbl_display1");
    auto* label2 = benannt(new QLabel(QStringLiteral("Customerdisplay row 2"), willkommen), "lbl_display2");
    label1->setBuddy(zeile1);
    label2->setBuddy(zeile2);
    wForm->addRow(label1, zeile1);
    wForm->addRow(label2, zeile2);
    auto* nachVerkauf = benannt(new QCheckBox(QStringLiteral("show text this seconds after clearing"), willkommen),
                                "cb_displaywelcome");
    binden(nachVerkauf, e, "Checked");
    auto* sekunden = benannt(new QSpinBox(willkommen), "se_display");
    sekunden->setRange(1, 1200);
    sekunden->setAccessibleName(QStringLiteral("Sekunden bis zum Willkommenstext"));
    binden(sekunden, e, "Value");
    wForm->addRow(nachVerkauf, sekunden);
    // The visibility of ed_display1 is itself a setting. Row 1 stays visible, and the other
    // welcome widgets follow the setting now and whenever it changes.
    binden(zeile1, e, "Visible");
    auto dienstZeigen = [=](bool sichtbar) {
        for (QWidget* w : QList<QWidget*>{label1, zeile2, label2, nachVerkauf, sekunden})
            w->setVisible(sichtbar);
    };
    dienstZeigen(e.an(QStringLiteral("ed_display1.Visible")));
    connect(&e, &Einstellungen::geaendert, this, [dienstZeigen](const QString& schluessel, const QVariant& wert) {
        if (schluessel == QLatin1String("ed_display1.Visible")) dienstZeigen(wert.toBool());
    });
    rechts->addWidget(willkommen);

    auto* test = benannt(new QPushButton(QStringLiteral("Anzeige testen"), this), "btn_displaytest");
    test->setMinimumHeight(44);
    // Goes through zeigen, so nothing appears while the display is switched off. The current time
    // appears right-aligned on the second line.
    connect(test, &QPushButton::clicked, this, [this] {
        m_kasse.kundendisplay().zeigen(QStringLiteral("ORVEN-POS"), QString(), QStringLiteral("Test"),
                                       QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    rechts->addWidget(test);

    // Service settings: the drawer's code after ESC and when the completion opens it.
    auto* lade = benannt(new QGroupBox(QStringLiteral("Kassenlade"), this), "gb_kassenlade");
    auto* ladeGitter = new QGridLayout(lade);
    ladeGitter->addWidget(new QLabel(QStringLiteral("ESC open Cashdrawer"), lade), 0, 0);
    // Four code fields, ed_esc1 to ed_esc4, read by Kassenlade::Code; only fields holding an
    // integer add a byte.
    for (int i = 1; i <= 4; ++i) {
        auto* ed = new QLineEdit(lade);
        ed->setObjectName(QStringLiteral("ed_esc%1").arg(i));
        ed->setAccessibleName(QStringLiteral("Code %1 nach ESC").arg(i));
        ed->setMaximumWidth(60);
        binden(ed, e, "Text");
        ladeGitter->addWidget(ed, 0, i);
    }
    const std::pair<const char*, const char*> optionen[] = {{"cb_kassaoeffnen_speichern", "save"},
                                                            {"cb_kassaoeffnen_kreditkarte", "Credit"},
                                                            {"cb_kassaoeffnen_bankomat", "bankomat"},
                                                            {"cb_kassaoeffnen_bargeld", "cash"}};
    // The four drawer options go into row 1, columns 1..4, each named after its setting key.
    int spalte = 1;
    ladeGitter->addWidget(new QLabel(QStringLiteral("Lade öffnen bei"), lade), 1, 0);
    for (const auto& [name, titel] : optionen) {
        auto* cb = benannt(new QCheckBox(QLatin1String(titel), lade), name);
        binden(cb, e, "Checked");
        ladeGitter->addWidget(cb, 1, spalte++);
    }
    // The drawer group is built and bound but starts hidden.
    lade->setVisible(false);
    rechts->addWidget(lade);
    rechts->addStretch();
}

void DisplaySeite::starten() {
    // Refreshes the printer list each time the page starts.
    druckerFuellen();
}

void DisplaySeite::druckerFuellen() {
    const Einstellungen& e = m_kasse.einstellungen();
    const QString gewaehlt = e.text(QStringLiteral("cb_drucker_kd.Text"));
    // The standard entry always comes first. When the printer list cannot be fetched, only it and
    // the configured name are offered.
    QStringList drucker{report::Drucksystem::kStandard};
    try {
        drucker << m_kasse.drucksystem().druckerListe();
    } catch (const std::exception&) {
        // No printer list: the configured name still shows.
    }
    // A configured printer that is not installed is appended, so the selection still shows it.
    if (!drucker.contains(gewaehlt)) drucker << gewaehlt;
    {
        // Signals are blocked while refilling, so the change handler does not refill paper and
        // feed for passing selections; that happens once below.
        const QSignalBlocker sperre(m_drucker);
        m_drucker->clear();
        m_drucker->addItems(drucker);
        m_drucker->setCurrentIndex(m_drucker->findText(gewaehlt));
    }
    papiereFuellen(gewaehlt);
}

void DisplaySeite::papiereFuellen(const QString& drucker) {
    const Einstellungen& e = m_kasse.einstellungen();
    // Each list starts with its own default entry: Custom for paper, Default for feed.
    const std::tuple<QComboBox*, const char*, QString> listen[] = {
        {m_papier, "cb_papier_kd.Text", QStringLiteral("Custom")},
        {m_zufuhr, "cb_zufuhr_kd.Text", QStringLiteral("Default")}};
    for (const auto& [box, schluessel, standard] : listen) {
        QStringList eintraege{standard};
        try {
            // Only a real printer is asked for its papers or feeds; if the query fails, only the
            // default entry remains.
            if (drucker != report::Drucksystem::kStandard)
                eintraege << (box == m_papier ? m_kasse.drucksystem().papiere(drucker)
                                              : m_kasse.drucksystem().zufuehrungen(drucker));
        } catch (const std::exception&) {
        }
        // Duplicates are removed, so a printer that reports the default itself lists it once.
        eintraege.removeDuplicates();
        const QString gespeichert = e.text(QLatin1String(schluessel));
        // A stored value the printer does not offer is appended, so it stays selected.
        if (!eintraege.contains(gespeichert)) eintraege << gespeichert;
        const QSignalBlocker sperre(box);
        box->clear();
        box->addItems(eintraege);
        box->setCurrentIndex(box->findText(gespeichert));
    }
}

ScannerSeite::ScannerSeite(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_scanner"), QStringLiteral("Barcodescanner"), true, eltern) {
    Einstellungen& e = k.einstellungen();
    auto* haupt = new QVBoxLayout(rollflaeche());
    auto* erklaerung =
        new QLabel(QStringLiteral("Es kann jeder Barcodescanner verwendet werden, der Tastendrücke sendet.\n"
                                  "Programmieren Sie den Scanner so, dass er F4, den Barcode und Enter sendet.\n"
                                  "Die Kasse erkennt einen Scan auch ohne F4 an der Geschwindigkeit der Tasten."),
                   this);
    erklaerung->setWordWrap(true);
    haupt->addWidget(erklaerung);
    auto* an =
        benannt(new QCheckBox(
                    QStringLiteral("Nur Scanner: Barcodefeld auf der Kasse ausblenden (ab dem nächsten Start)"), this),
                "sw_scanner");
    binden(an, e, "StateOn");
    haupt->addWidget(an);

    auto* zeitspanne = new QHBoxLayout;
    auto* label = benannt(new QLabel(QStringLiteral("Zeitspanne zwischen zwei Tasten (ms)"), this), "lbl_zeitspanne");
    auto* spin = benannt(new QSpinBox(this), "sp_ZeitspanneZwischenZweiTasten");
    // Time between two key presses in milliseconds, 1..1000; the spin box is bound to its setting
    // but built hidden.
    spin->setRange(1, 1000);
    label->setBuddy(spin);
    binden(spin, e, "Value");
    // Service setting: the hidden key shows it.
    label->setVisible(false);
    spin->setVisible(false);
    zeitspanne->addWidget(label);
    zeitspanne->addWidget(spin);
    zeitspanne->addStretch();
    haupt->addLayout(zeitspanne);

    auto* praefixe = new QGroupBox(QStringLiteral("Barcodes mit Gewicht oder Preis (EAN-13)"), this);
    auto* gitter = new QGridLayout(praefixe);
    gitter->addWidget(new QLabel(QStringLiteral("Präfix Gewicht (g)"), praefixe), 0, 0);
    gitter->addWidget(new QLabel(QStringLiteral("Präfix Preis (Cent)"), praefixe), 1, 0);
    // Three weight and three price prefixes. Slot i's weight field is ed_prefixbarcode<i>, and its
    // price field is the same name with "preis" appended.
    for (int i = 1; i <= 3; ++i) {
        auto* gewicht = new QLineEdit(praefixe);
        gewicht->setObjectName(QStringLiteral("ed_prefixbarcode%1").arg(i));
        gewicht->setAccessibleName(QStringLiteral("Präfix Gewicht %1").arg(i));
        auto* preis = new QLineEdit(praefixe);
        preis->setObjectName(QStringLiteral("ed_prefixbarcode%1preis").arg(i));
        preis->setAccessibleName(QStringLiteral("Präfix Preis %1").arg(i));
        for (QLineEdit* ed : {gewicht, preis}) {
            ed->setMaximumWidth(80);
            binden(ed, e, "Text");
        }
        gitter->addWidget(gewicht, 0, i);
        gitter->addWidget(preis, 1, i);
    }
    haupt->addWidget(praefixe);
    haupt->addStretch();
}

} // namespace peripherals
