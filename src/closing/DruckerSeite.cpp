/*
 * Builds the "BON-Drucker" settings tab: printer, paper and bin lists, the receipt count, header
 * lines with their tick boxes, tax fields titled by country, closing texts, the RTF and ticket
 * options, the receipt width and a report designer launcher. Each control is named with benannt
 * and bound to the settings with EinstellungBinder. The printer lists are rebuilt on starten and
 * whenever the printer setting changes; papiereFuellen then follows the chosen printer. The
 * constructor installs the screen preview function on Bondruck, and the destructor removes it.
 */
#include "closing/DruckerSeite.h"

#include "basis/Einstellungen.h"
#include "closing/Abrechnungsberichte.h"
#include "closing/Belegvorlagen.h"
#include "closing/Bondruck.h"
#include "report/Designer.h"
#include "report/Drucksystem.h"
#include "report/Fenster.h"
#include "report/Vorschau.h"
#include "shell/Einrichtung.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

using namespace basis;

namespace closing {

namespace {
// Returning the widget lets creating and naming it fit into one expression before it is bound.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// btn_designerClick compares the box's current text with these constants, so the entries and the
// constants must stay equal.
const char* const kKeinReport = "kein Report ausgewählt";
const char* const kShopBon = "Shop-BON";
// The other layouts the designer opens, by their entry.
const std::pair<const char*, Vorlage> kWeitere[] = {
    {"Artikeljournal", Vorlage::Artikeljournal},
    {"Tagesabrechnung", Vorlage::Tagesabrechnung},
    {"Tagesabrechnung Wiederholung", Vorlage::TagesabrechnungW},
};
} // namespace

DruckerSeite::DruckerSeite(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_drucker"), QStringLiteral("BON-Drucker"), true, eltern), m_kasse(k) {
    Einstellungen& e = k.einstellungen();
    auto* haupt = new QHBoxLayout(rollflaeche());
    auto* links = new QVBoxLayout;
    auto* rechts = new QVBoxLayout;
    haupt->addLayout(links, 1);
    haupt->addLayout(rechts, 1);

    auto* druck = new QGroupBox(QStringLiteral("BON-Drucker"), this);
    auto* druckForm = new QFormLayout(druck);
    m_drucker = benannt(new QComboBox(druck), "cb_drucker");
    m_papier = benannt(new QComboBox(druck), "cb_papier");
    m_zufuhr = benannt(new QComboBox(druck), "cb_zufuhr");
    // The lists are filled before the boxes are bound, so the stored printer, paper and bin are
    // already entries when the binding takes over.
    druckerFuellen();
    shell::EinstellungBinder::binden(m_drucker, e, "Text");
    shell::EinstellungBinder::binden(m_papier, e, "Text");
    shell::EinstellungBinder::binden(m_zufuhr, e, "Text");
    druckForm->addRow(QStringLiteral("Drucker"), m_drucker);
    druckForm->addRow(QStringLiteral("Papier"), m_papier);
    druckForm->addRow(QStringLiteral("Papierzufuhr"), m_zufuhr);
    auto* anzahl = benannt(new QSpinBox(druck), "ed_anzahl_bons");
    // The page never offers 0, though Bondrucker treats a count of 0 or less as no receipt run.
    anzahl->setRange(1, 10);
    shell::EinstellungBinder::binden(anzahl, e, "Value");
    druckForm->addRow(QStringLiteral("Anzahl BONs"), anzahl);
    links->addWidget(druck);
    // Another printer (chosen here or set elsewhere): its papers and bins, the first of each.
    connect(&e, &Einstellungen::geaendert, this, [this](const QString& schluessel, const QVariant& wert) {
        if (schluessel != QLatin1String("cb_drucker.Text")) return;
        // A name set elsewhere that the box lacks makes druckerFuellen rebuild the list. That
        // rebuild keeps the stored paper and bin, and the next line then replaces them with the
        // first entries of the new printer.
        if (m_drucker->findText(wert.toString()) < 0) druckerFuellen();
        shell::sicher(this, [this, wert] { papiereFuellen(wert.toString(), true); });
    });

    auto* kopf = new QGroupBox(QStringLiteral("BON-Kopf"), this);
    auto* kopfGitter = new QGridLayout(kopf);
    // Each header line is a tick box and its text field. The receipt prints the header lines by
    // their tick boxes.
    const struct {
        const char *haken, *titel, *feld;
    } zeilen[] = {{"cb_firma", "Firma", "ed_firma"},
                  {"cb_strasse", "Straße", "ed_strasse"},
                  {"cb_ort", "Ort", "ed_ort"},
                  {"cb_telefon", "Telefon", "ed_telefon"},
                  {"cb_firmennummer", "UID-Nr.", "ed_firmennummer"}};
    // One row counter runs through all the rows that follow. The five header rows take rows 0 to
    // 4, then PLZ takes row 5, Land row 6, the tax number row 7 and the UID row 8.
    int z = 0;
    for (const auto& zeile : zeilen) {
        auto* cb = benannt(new QCheckBox(QString::fromUtf8(zeile.titel), kopf), zeile.haken);
        auto* ed = benannt(new QLineEdit(kopf), zeile.feld);
        shell::EinstellungBinder::binden(cb, e, "Checked");
        shell::EinstellungBinder::binden(ed, e, "Text");
        kopfGitter->addWidget(cb, z, 0);
        kopfGitter->addWidget(ed, z++, 1);
    }
    // The postcode of its own, for the tax-audit export; the receipt prints the "Ort" line as it stands.
    auto* plz = benannt(new QLineEdit(kopf), "ed_plz");
    plz->setToolTip(QStringLiteral("Postleitzahl für den DSFinV-K-Export, wenn sie nicht vorne im Ort steht"));
    shell::EinstellungBinder::binden(plz, e, "Text");
    kopfGitter->addWidget(new QLabel(QStringLiteral("PLZ"), kopf), z, 0);
    kopfGitter->addWidget(plz, z++, 1);
    // The country names the tax fields; the numbers on their own go to the tax-audit export.
    auto* land = benannt(new QComboBox(kopf), "cb_land");
    land->addItems(shell::Einrichtung::Laendernamen());
    // Bound by ItemIndex, the setting stores the position in Laendernamen, not the name, so
    // reordering that list changes what stored values mean.
    shell::EinstellungBinder::binden(land, e, "ItemIndex");
    kopfGitter->addWidget(new QLabel(QStringLiteral("Land"), kopf), z, 0);
    kopfGitter->addWidget(land, z++, 1);
    auto* steuernummer = benannt(new QLineEdit(kopf), "ed_steuernummer");
    auto* uid = benannt(new QLineEdit(kopf), "ed_uidnummer");
    auto* steuernummerTitel = benannt(new QLabel(kopf), "lbl_steuernummer");
    auto* uidTitel = benannt(new QLabel(kopf), "lbl_uidnummer");
    for (QLineEdit* ed : {steuernummer, uid}) {
        ed->setToolTip(QStringLiteral("Für den DSFinV-K-Export; der Bon druckt die Zeile „UID-Nr.“ oben"));
        shell::EinstellungBinder::binden(ed, e, "Text");
    }
    kopfGitter->addWidget(steuernummerTitel, z, 0);
    kopfGitter->addWidget(steuernummer, z++, 1);
    kopfGitter->addWidget(uidTitel, z, 0);
    kopfGitter->addWidget(uid, z++, 1);
    auto titel = [land, steuernummerTitel, uidTitel] {
        // The index is clamped to the three known countries: an empty box (index -1) counts as the
        // first, and any index above 2 counts as the third.
        const auto l = shell::Einrichtung::Land(std::clamp(land->currentIndex(), 0, 2));
        steuernummerTitel->setText(shell::Einrichtung::SteuernummerTitel(l));
        uidTitel->setText(shell::Einrichtung::UidTitel(l));
    };
    connect(land, &QComboBox::currentIndexChanged, this, titel);
    // The binding at 422 set the index before this connection existed, so one direct call gives
    // the labels their text for the stored country.
    titel();
    links->addWidget(kopf);

    auto* floskel = new QGroupBox(this);
    auto* floskelForm = new QVBoxLayout(floskel);
    auto* cbFloskel = benannt(new QCheckBox(QStringLiteral("netter Abschlusstext"), floskel), "cb_floskel");
    shell::EinstellungBinder::binden(cbFloskel, e, "Checked");
    floskelForm->addWidget(cbFloskel);
    // The two closing text lines sit under their single tick box.
    for (const char* name : {"ed_floskel1", "ed_floskel2"}) {
        auto* ed = benannt(new QLineEdit(floskel), name);
        shell::EinstellungBinder::binden(ed, e, "Text");
        floskelForm->addWidget(ed);
    }
    links->addWidget(floskel);
    links->addStretch();

    auto* rtf =
        benannt(new QCheckBox(QStringLiteral("BON zusätzlich als RTF-Datei speichern"), this), "cb_rtfbonerzeugen");
    shell::EinstellungBinder::binden(rtf, e, "Checked");
    rechts->addWidget(rtf);
    auto* tickets = benannt(new QCheckBox(QStringLiteral("einzelne Artikelbons drucken für Bierzelte usw."), this),
                            "cb_ticketdruck");
    shell::EinstellungBinder::binden(tickets, e, "Checked");
    rechts->addWidget(tickets);
    // Index 0 is 80 mm and index 1 is 58 mm. Bondruck::bonVorlage picks the receipt layout from
    // this value.
    auto* format = benannt(
        new shell::RadioGruppe(QStringLiteral("BON-Format"), {QStringLiteral("80 mm"), QStringLiteral("58 mm")}, this),
        "rg_bonformat");
    shell::EinstellungBinder::binden(format, e, "ItemIndex");
    rechts->addWidget(format);

    auto* designer = new QGroupBox(QStringLiteral("Report Designer"), this);
    auto* designerForm = new QVBoxLayout(designer);
    m_reports = benannt(new QComboBox(designer), "cb_reports");
    m_reports->addItem(QString::fromUtf8(kKeinReport));
    m_reports->addItem(QString::fromUtf8(kShopBon));
    // The entry order is the "none" placeholder, then Shop-BON, then the kWeitere titles.
    for (const auto& [titel, vorlage] : kWeitere)
        m_reports->addItem(QString::fromUtf8(titel));
    designerForm->addWidget(m_reports);
    auto* knopf = benannt(new QPushButton(QStringLiteral("Berichtsdesigner öffnen"), designer), "btn_designer");
    connect(knopf, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_designerClick(); }); });
    designerForm->addWidget(knopf);
    rechts->addWidget(designer);
    rechts->addStretch();

    // A receipt preview shows here, view-only, maximised at 100 %.
    k.bondruck().vorschauSetzen([](const report::Seiten& seiten) {
        // exec blocks until the preview is closed, so the print call that asked for the preview
        // returns only afterwards.
        report::Vorschau v(seiten, QApplication::activeWindow());
        v.setZoom(100);
        v.setWindowState(v.windowState() | Qt::WindowMaximized);
        v.exec();
    });
}

DruckerSeite::~DruckerSeite() {
    // Once the page is gone, no preview function is set, and a preview asked for later raises
    // instead of showing.
    m_kasse.bondruck().vorschauSetzen({});
    if (m_designer) delete m_designer;
}

void DruckerSeite::starten() {
    // Printers come and go between runs: the lists as they are now, the stored choice kept.
    druckerFuellen();
}

// The stored printer name stays in the list even when the printer system no longer reports it, or
// when the list cannot be read at all.
void DruckerSeite::druckerFuellen() {
    const Einstellungen& e = m_kasse.einstellungen();
    const QString gewaehlt = e.text(QStringLiteral("cb_drucker.Text"));
    QStringList drucker;
    try {
        drucker = m_kasse.drucksystem().druckerListe();
    } catch (const std::exception&) {
        // No printer list: the page still shows the configured names.
    }
    if (!drucker.contains(gewaehlt)) drucker << gewaehlt;
    {
        // The blocker keeps clear and addItems from emitting change signals while the box is
        // rebuilt, so the intermediate selections reach no listener.
        const QSignalBlocker sperre(m_drucker);
        m_drucker->clear();
        m_drucker->addItems(drucker);
        m_drucker->setCurrentIndex(m_drucker->findText(gewaehlt));
    }
    // Papers and bins are filled for the stored printer, with the stored choices kept.
    papiereFuellen(gewaehlt, false);
}

// This fills the paper box and the bin box the same way. With ersteWaehlen false, a stored entry
// the printer lacks is appended and selected. With true, the first entry is selected and stored.
// Example: the printer reports A4 and Letter, and "Rolle" is stored. With false, the box shows A4,
// Letter, Rolle, with Rolle selected; with true, A4 is selected and written to the setting.
void DruckerSeite::papiereFuellen(const QString& drucker, bool ersteWaehlen) {
    Einstellungen& e = m_kasse.einstellungen();
    report::Drucksystem& ds = m_kasse.drucksystem();
    const std::pair<QComboBox*, const char*> listen[] = {{m_papier, "cb_papier.Text"}, {m_zufuhr, "cb_zufuhr.Text"}};
    for (const auto& [box, schluessel] : listen) {
        QStringList eintraege;
        try {
            // A failing query leaves the list empty instead of stopping the page.
            eintraege = box == m_papier ? ds.papiere(drucker) : ds.zufuehrungen(drucker);
        } catch (const std::exception&) {
        }
        const QString gespeichert = e.text(QLatin1String(schluessel));
        if (!ersteWaehlen && !eintraege.contains(gespeichert)) eintraege << gespeichert;
        const QString wahl = ersteWaehlen ? eintraege.value(0) : gespeichert;
        {
            const QSignalBlocker sperre(box);
            box->clear();
            box->addItems(eintraege);
            box->setCurrentIndex(box->findText(wahl));
        }
        // When the printer reports no entries, nothing is written, so the old setting stays.
        if (ersteWaehlen && !wahl.isEmpty()) e.setzen(QLatin1String(schluessel), wahl);
    }
}

// Picks the editable layout file and its sample data from the chosen entry. Shop-BON uses the
// layout chosen by the receipt width and Bondruck's sample sale; the kWeitere titles get their
// sample from Abrechnungsberichte. A text that matches nothing leaves the file empty and returns.
void DruckerSeite::btn_designerClick() {
    const QString wahl = m_reports->currentText();
    if (wahl == QString::fromUtf8(kKeinReport)) return;
    Bondruck& druck = m_kasse.bondruck();
    QString datei;
    report::Bindung beispiel;
    if (wahl == QString::fromUtf8(kShopBon)) {
        datei = druck.vorlagen().bearbeitbareDatei(druck.bonVorlage());
        beispiel = druck.beispiel();
    } else {
        for (const auto& [titel, vorlage] : kWeitere) {
            if (wahl != QString::fromUtf8(titel)) continue;
            datei = druck.vorlagen().bearbeitbareDatei(vorlage);
            beispiel = Abrechnungsberichte(m_kasse.datenbank(), m_kasse.einstellungen(), m_kasse.zustand(),
                                           druck.vorlagen(), m_kasse.drucksystem())
                           .beispiel(vorlage);
        }
        if (datei.isEmpty()) return;
    }
    // Closing an open designer first means a second click replaces it instead of opening another
    // one.
    if (m_designer) m_designer->close();
    auto* fenster = new QDialog(window());
    fenster->setObjectName(QStringLiteral("ds_report"));
    fenster->setWindowTitle(QStringLiteral("ReportBuilder"));
    // The dialog deletes itself on close. Being shown with show, not exec, the window still blocks
    // the rest of the application, but this method returns at once.
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    fenster->setWindowModality(Qt::ApplicationModal);
    auto* designer = new report::Designer(datei, std::move(beispiel), fenster);
    auto* l = new QVBoxLayout(fenster);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(designer);
    // A saved layout prints every receipt from now on.
    connect(designer, &report::Designer::gespeichert, this,
            [this](const QString& gespeichert, const report::Layout& layout) {
                m_kasse.bondruck().vorlagen().ersetzen(gespeichert, layout);
            });
    m_designer = fenster;
    fenster->resize(1200, 800);
    fenster->setWindowState(fenster->windowState() | Qt::WindowMaximized);
    fenster->show();
    report::aufBildschirmHalten(fenster);
}

} // namespace closing
