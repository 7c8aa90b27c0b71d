/*
 * Builds the "TSE-KassenSichV" settings page and keeps it in step with the TSE operation and the
 * fiscal state. The left column holds the on/off switch, a status line, the device settings, the
 * TSE export and the DSFinV-K group, each field bound to the settings under its object name. The
 * right column shows what the device reported at its last start. The page redraws through anzeigen
 * when Betrieb or the fiscal state signal a change, or when the switch's setting changes.
 * Betrieb's warten and wartenEnde signals open and close a modal wait window, and both buttons
 * hand their work to Betrieb inside shell::sicher.
 */
#include "fiscal/tse/KassenSichVSeite.h"

#include "basis/Einstellungen.h"
#include "export/DepKnoepfe.h"
#include "fiscal/tse/Betrieb.h"
#include "register/Fiskalzustand.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using shell::EinstellungBinder::binden;

namespace tse {

namespace {
// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and stored in one expression before binden uses it.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

KassenSichVSeite::KassenSichVSeite(shell::Kasse& k, QWidget* eltern)
    : Reiter(QStringLiteral("ts_kassensichv"), QStringLiteral("TSE-KassenSichV"), true, eltern), m_kasse(k) {
    basis::Einstellungen& e = k.einstellungen();
    auto* haupt = new QHBoxLayout(rollflaeche());
    auto* links = new QVBoxLayout;
    auto* rechts = new QVBoxLayout;
    haupt->addLayout(links, 1);
    haupt->addLayout(rechts, 1);

    // The switch's setting key "sw_kassensichv.StateOn", which the settings handler below watches,
    // is this object name plus the bound property.
    m_schalter = benannt(new QCheckBox(this), "sw_kassensichv");
    binden(m_schalter, e, "StateOn");
    m_status = benannt(new QLabel(this), "lbl_tsestatus");
    links->addWidget(m_schalter);
    links->addWidget(m_status);

    m_panel = benannt(new QGroupBox(QStringLiteral("TSE-Einstellungen"), this), "pnl_tseeinstellungen");
    auto* form = new QFormLayout(m_panel);
    // Each call adds one bound text row to the form. With `geheim`, the text is masked except
    // while it is being edited.
    auto zeile = [&](const char* name, const char* titel, bool geheim = false) {
        auto* ed = benannt(new QLineEdit(m_panel), name);
        if (geheim) ed->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        binden(ed, e, "Text");
        form->addRow(QString::fromUtf8(titel), ed);
        return ed;
    };
    zeile("ed_kassenID2", "Kassen-ID (Client-ID)");
    zeile("ed_pin", "PIN", true);
    zeile("ed_puk", "PUK", true);
    zeile("ed_zeitpin", "Zeit-PIN", true);
    zeile("ed_passwort", "Passwort", true);

    auto* laufwerk = benannt(new QLineEdit(m_panel), "ed_laufwerk");
    laufwerk->setToolTip(QStringLiteral("Ordner, in dem die TSE eingehängt ist (enthält TSE_COMM.DAT)"));
    binden(laufwerk, e, "Text");
    auto* waehlen = benannt(new QPushButton(QStringLiteral("…"), m_panel), "btn_laufwerk");
    connect(waehlen, &QPushButton::clicked, this, [this, laufwerk] {
        const QString ordner =
            QFileDialog::getExistingDirectory(this, QStringLiteral("TSE-Laufwerk"), laufwerk->text());
        // The chosen folder is written as the setting "ed_laufwerk.Text", that is, this field's
        // object name and bound property. An empty result means the dialog was cancelled, and then
        // the setting is left unchanged.
        if (!ordner.isEmpty()) m_kasse.einstellungen().setzen(QStringLiteral("ed_laufwerk.Text"), ordner);
    });
    auto* laufwerkZeile = new QHBoxLayout;
    laufwerkZeile->addWidget(laufwerk, 1);
    laufwerkZeile->addWidget(waehlen);
    form->addRow(QStringLiteral("Laufwerk"), laufwerkZeile);

    // The combo box is editable, so a value outside the list can be typed in. The empty last entry
    // lets the algorithm be cleared.
    auto* algorithmus = benannt(new QComboBox(m_panel), "ed_algorithmus");
    algorithmus->setEditable(true);
    algorithmus->addItems({QStringLiteral("ecdsa-plain-SHA384"), QStringLiteral("ecdsa-plain-SHA256"),
                           QStringLiteral("ecdsa-with-SHA384"), QStringLiteral("ecdsa-with-SHA256"), QString()});
    binden(algorithmus, e, "Text");
    form->addRow(QStringLiteral("Algorithmus"), algorithmus);

    // Shown by the hidden key Shift+F2.
    auto* zeitAn = benannt(new QCheckBox(QStringLiteral("Zeit aktualisieren"), m_panel), "cb_zeitaktualisieren");
    binden(zeitAn, e, "Checked");
    auto* intervall = benannt(new QSpinBox(m_panel), "ed_zeitaktualisieren");
    // The interval is limited to 10 to 120 seconds, so a stored value outside that range cannot be
    // entered here.
    intervall->setRange(10, 120);
    intervall->setSuffix(QStringLiteral(" s"));
    binden(intervall, e, "Value");
    auto* fehlfunktion =
        benannt(new QCheckBox(QStringLiteral("Fehlfunktion andrucken"), m_panel), "cb_fehlfunktionaufrechnung");
    binden(fehlfunktion, e, "Checked");
    auto* zeitZeile = new QHBoxLayout;
    zeitZeile->addWidget(zeitAn);
    zeitZeile->addWidget(intervall);
    zeitZeile->addStretch();
    form->addRow(zeitZeile);
    form->addRow(fehlfunktion);
    // These three are built and bound even while hidden, so their settings are read and written
    // like all the others.
    for (QWidget* w : std::initializer_list<QWidget*>{zeitAn, intervall, fehlfunktion})
        w->setVisible(false);

    auto* initialisieren = benannt(new QPushButton(QStringLiteral("TSE initialisieren"), m_panel), "btn_neuekarte2");
    connect(initialisieren, &QPushButton::clicked, this, &KassenSichVSeite::btn_neuekarte2Click);
    form->addRow(initialisieren);
    links->addWidget(m_panel);

    auto* export_ = benannt(new QGroupBox(QStringLiteral("TSE-Export"), this), "ts_tse_export");
    auto* exportForm = new QFormLayout(export_);
    auto* tar = benannt(new QLineEdit(export_), "ed_tar");
    binden(tar, e, "Text");
    exportForm->addRow(QStringLiteral("Exportordner"), tar);
    auto* leeren =
        benannt(new QCheckBox(QStringLiteral("TSE-Daten nach dem Export löschen"), export_), "cb_tse_leeren");
    binden(leeren, e, "Checked");
    exportForm->addRow(leeren);
    auto* exportieren = benannt(new QPushButton(QStringLiteral("TSE-Daten exportieren"), export_), "btn_tse_export");
    connect(exportieren, &QPushButton::clicked, this, &KassenSichVSeite::btn_tse_exportClick);
    exportForm->addRow(exportieren);
    links->addWidget(export_);
    links->addWidget(new exporte::DsfinvkGruppe(k, this));
    links->addStretch();

    auto* geraet = new QGroupBox(QStringLiteral("TSE-Daten"), this);
    auto* geraetForm = new QFormLayout(geraet);
    m_ablauf = benannt(new QDateEdit(geraet), "dt_ablaufatum");
    m_ablauf->setReadOnly(true);
    m_ablauf->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    geraetForm->addRow(QStringLiteral("Ablaufdatum"), m_ablauf);
    m_speicher = benannt(new QProgressBar(geraet), "pb_speicher_tse");
    geraetForm->addRow(QStringLiteral("Speicher"), m_speicher);
    auto* serie = benannt(new QLineEdit(geraet), "ed_seriennummer");
    serie->setReadOnly(true);
    binden(serie, e, "Text");
    geraetForm->addRow(QStringLiteral("Seriennummer"), serie);
    m_publicKey = benannt(new QPlainTextEdit(geraet), "me_publickey");
    m_zertifikat = benannt(new QPlainTextEdit(geraet), "me_zertifikat");
    for (QPlainTextEdit* m : {m_publicKey, m_zertifikat})
        m->setReadOnly(true);
    geraetForm->addRow(QStringLiteral("Public Key"), m_publicKey);
    geraetForm->addRow(QStringLiteral("Zertifikat"), m_zertifikat);
    rechts->addWidget(geraet);

    // The first three connections all redraw the page. The settings connection reacts only to the
    // switch's key, so edits of the other fields cause no redraw.
    Betrieb& b = k.tse();
    connect(&b, &Betrieb::geaendert, this, &KassenSichVSeite::anzeigen);
    connect(&k.fiskal(), &kasse::Fiskalzustand::geaendert, this, &KassenSichVSeite::anzeigen);
    connect(&e, &basis::Einstellungen::geaendert, this, [this](const QString& schluessel) {
        if (schluessel == QLatin1String("sw_kassensichv.StateOn")) anzeigen();
    });
    connect(&b, &Betrieb::warten, this, &KassenSichVSeite::wartenZeigen);
    connect(&b, &Betrieb::wartenEnde, this, &KassenSichVSeite::wartenSchliessen);
    // Failures of the transaction calls: the cashier reads them at once.
    connect(&b, &Betrieb::meldung, this, [this](const QString& text) { shell::Meldungen::fehler(window(), text); });
    // Fills the page once from the current state, before any signal has arrived.
    anzeigen();
}

// Reads the fiscal state and Betrieb's device data and pushes them into the widgets. It changes no
// state.
void KassenSichVSeite::anzeigen() {
    const kasse::Fiskalzustand& f = m_kasse.fiskal();
    const bool deutsch = f.modus() == kasse::Fiskalmodus::Deutschland;
    // While the German mode runs and the fiscal state is ready, the switch and the settings panel
    // are disabled, so the device settings cannot change under a running device.
    const bool laeuft = deutsch && f.bereit();
    m_schalter->setText(m_schalter->isChecked() ? QStringLiteral("TSE aktiviert") : QStringLiteral("TSE deaktiviert"));
    m_schalter->setEnabled(!laeuft);
    m_panel->setEnabled(!laeuft);
    m_status->setText(deutsch ? f.statustext() : QString());

    const Geraetedaten& d = m_kasse.tse().daten();
    // An invalid date, for example before any start, leaves the date field as it was.
    if (d.ablauf.isValid()) m_ablauf->setDate(d.ablauf);
    // Kibibytes: a device larger than 2 GiB would not fit the bar in bytes.
    m_speicher->setRange(0, int(std::max<qint64>(d.kapazitaet, 0) / 1024));
    // Negative values, such as the -1 used for "unknown", are clamped to 0, which gives an empty
    // 0..0 bar. For example, 8 GiB (8589934592 bytes) becomes 8388608 KiB, which still fits an
    // int.
    m_speicher->setValue(int(std::max<qint64>(d.belegt, 0) / 1024));
    m_publicKey->setPlainText(d.publicKey);
    m_zertifikat->setPlainText(d.zertifikat);
}

// Closes any earlier wait window first, so at most one is open and m_warten always points to the
// current one.
void KassenSichVSeite::wartenZeigen(const QString& text) {
    wartenSchliessen();
    m_warten = new QDialog(window(), Qt::Dialog | Qt::FramelessWindowHint);
    m_warten->setObjectName(QStringLiteral("frm_warten"));
    auto* layout = new QVBoxLayout(m_warten);
    auto* label = new QLabel(text, m_warten);
    QFont schrift = label->font();
    schrift.setPointSizeF(schrift.pointSizeF() * 1.5);
    label->setFont(schrift);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->setContentsMargins(40, 30, 40, 30);
    m_warten->show();
    // The start runs right after on this thread: paint the window first.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The null check makes repeated closes harmless. deleteLater leaves the actual deletion to the
// event loop, and clearing the pointer marks that no window is open.
void KassenSichVSeite::wartenSchliessen() {
    if (!m_warten) return;
    m_warten->close();
    m_warten->deleteLater();
    m_warten = nullptr;
}

// Any Fehler thrown by Betrieb, for example when the German mode is off, leaves the lambda and
// reaches shell::sicher. Otherwise each text of the start report is shown in turn, in the report's
// order.
void KassenSichVSeite::btn_neuekarte2Click() {
    shell::sicher(this, [this] {
        const Startbericht b = m_kasse.tse().btn_neuekarte2Click();
        for (const QString& text : b.meldungen)
            shell::Meldungen::zeigen(window(), text);
    });
}

// Shows the export's texts one after another. A Fehler thrown because nothing was exported goes to
// shell::sicher instead.
void KassenSichVSeite::btn_tse_exportClick() {
    shell::sicher(this, [this] {
        for (const QString& text : m_kasse.tse().btn_tse_exportClick())
            shell::Meldungen::zeigen(window(), text);
    });
}

} // namespace tse
