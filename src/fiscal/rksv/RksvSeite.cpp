/*
 * Builds the "RKSV 2017" settings page and keeps it in step with the Austrian mode owned by the
 * register's `Rksv`. The constructor lays out the switch, the register id, the card fields, the QR
 * size slider and three buttons, then listens to the card reader and the fiscal state so the card
 * text and the status line refresh on their own. Every button handler runs inside `shell::sicher`
 * and calls into `Rksv` or `Sonderbelege`. The switch is the one widget not bound to a setting:
 * its click handler decides, and afterwards it always shows whatever the setting then says.
 */
#include "fiscal/rksv/RksvSeite.h"

#include "basis/Einstellungen.h"
#include "fiscal/rksv/Ausfall.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Fiskalzustand.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using shell::EinstellungBinder::binden;

namespace rksv {

namespace {
// Sets the object name and hands the same pointer back, so a widget can be created, named and
// stored in one expression. The name is set before `binden` runs, and the setting keys read
// elsewhere, such as "ed_kassenID.Text", are that object name plus the bound property.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// A read-only text box for one of the card's long texts. It wraps at the widget edge and breaks
// anywhere, so an unbroken certificate string still fits. Its height is capped at 90 pixels, and
// the validity box lowers that cap to 46 in the constructor.
QPlainTextEdit* memo(QWidget* eltern, const char* name) {
    auto* m = benannt(new QPlainTextEdit(eltern), name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setWordWrapMode(QTextOption::WrapAnywhere);
    m->setMaximumHeight(90);
    return m;
}
} // namespace

RksvSeite::RksvSeite(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_rksv"), QStringLiteral("RKSV 2017"), true, eltern), m_kasse(k),
      m_zertifikat(memo(this, "me_Signaturzertifikat")), m_aussteller(memo(this, "me_Zertifizierungsstellen")),
      m_gueltigkeit(memo(this, "me_gueltigkeit")), m_gueltigBis(benannt(new QLabel(this), "lbl_kartengueltigkeit")) {
    basis::Einstellungen& e = k.einstellungen();
    m_gueltigkeit->setMaximumHeight(46);
    auto* haupt = new QVBoxLayout(rollflaeche());

    m_schalter = benannt(new QCheckBox(QStringLiteral("RKSV 2017 (Österreich)"), this), "sw_rksv2017");
    // Not bound directly: after the start receipt, switching off asks for the PIN.
    m_schalter->setChecked(e.an(QStringLiteral("sw_rksv2017.StateOn")));
    // `clicked` fires only when the user clicks, not on `setChecked`, so the lines that sync the
    // box from the setting never start this handler again.
    connect(m_schalter, &QCheckBox::clicked, this, &RksvSeite::sw_rksv2017Click);
    // Keeps the box in step when the setting changes by another route, for example when
    // `ausschalten` or another page switches the mode off.
    connect(&e, &basis::Einstellungen::geaendert, this, [this](const QString& schluessel, const QVariant& wert) {
        if (schluessel == QLatin1String("sw_rksv2017.StateOn")) m_schalter->setChecked(wert.toBool());
    });
    haupt->addWidget(m_schalter);
    // The card's state and what is due, in words.
    m_zustand = benannt(new QLabel(this), "lbl_rksvzustand");
    m_zustand->setWordWrap(true);
    haupt->addWidget(m_zustand);

    auto* kasse = new QGroupBox(QStringLiteral("Kasse und Signaturkarte"), this);
    auto* form = new QFormLayout(kasse);
    auto* kassenId = benannt(new QLineEdit(kasse), "ed_kassenID");
    // The register id's text and its enabled state are both bound: `Sonderbelege::kassenIdPruefen`
    // sets "ed_kassenID.Enabled" to false once the id is valid, which locks this field.
    binden(kassenId, e, "Text");
    binden(kassenId, e, "Enabled");
    form->addRow(QStringLiteral("Kassen ID"), kassenId);
    // Read from the card at the first start; "neue Karte" clears them.
    const std::pair<const char*, const char*> kartenfelder[] = {
        {"ed_zda", "ZDA"},
        {"ed_zertifikatseriennummer", "Seriennummer"},
        {"ed_zertifikatseriennummerhex", "Seriennummer (hex)"},
        {"ed_benutzerschluessel", "AES-Schlüssel"},
    };
    // The four card fields are read-only and bound to their "…Text" settings; `Signierer` and
    // `Sonderbelege` read the ZDA, the hex serial and the AES key from exactly these keys.
    for (const auto& [name, titel] : kartenfelder) {
        auto* ed = benannt(new QLineEdit(kasse), name);
        ed->setReadOnly(true);
        binden(ed, e, "Text");
        form->addRow(QString::fromUtf8(titel), ed);
    }
    form->addRow(QStringLiteral("Signaturzertifikat"), m_zertifikat);
    form->addRow(QStringLiteral("Zertifizierungsstellen"), m_aussteller);
    form->addRow(QStringLiteral("Gültigkeit"), m_gueltigkeit);
    form->addRow(QStringLiteral("Karte gültig bis"), m_gueltigBis);
    haupt->addWidget(kasse);

    auto* qr = new QHBoxLayout;
    qr->addWidget(new QLabel(QStringLiteral("Größe QR-Code"), this));
    auto* groesse = benannt(new QSlider(Qt::Horizontal, this), "tb_qrcode");
    // Four steps, stored as "tb_qrcode.Position"; `Sonderbelege` passes this number as the size of
    // the QR images for the start and year receipts.
    groesse->setRange(1, 4);
    groesse->setPageStep(1);
    groesse->setTickPosition(QSlider::TicksBelow);
    groesse->setTickInterval(1);
    binden(groesse, e, "Position");
    qr->addWidget(groesse, 1);
    haupt->addLayout(qr);

    auto* knoepfe = new QHBoxLayout;
    auto* neueKarte = benannt(new QPushButton(QStringLiteral("neue Karte"), this), "btn_neuekarte");
    connect(neueKarte, &QPushButton::clicked, this, &RksvSeite::btn_neuekarteClick);
    auto* pruefen = benannt(new QPushButton(QStringLiteral("Karte prüfen"), this), "btn_karte_pruefen");
    connect(pruefen, &QPushButton::clicked, this, &RksvSeite::btn_karte_pruefenClick);
    auto* fuellen = benannt(new QPushButton(QStringLiteral("RKSV Füllen"), this), "btn_rksvfuellen");
    fuellen->setVisible(false); // a service function, shown with Shift+F2
    connect(fuellen, &QPushButton::clicked, this, &RksvSeite::btn_rksvfuellenClick);
    for (QPushButton* b : {pruefen, neueKarte, fuellen}) {
        b->setMinimumHeight(40);
        knoepfe->addWidget(b);
    }
    knoepfe->addStretch();
    haupt->addLayout(knoepfe);
    haupt->addStretch();

    // The certificate fields follow the card reader's own signal, and the status line follows the
    // fiscal state. The two calls after these fill the page once at construction.
    connect(&k.rksv().kartenleser(), &Kartenleser::geaendert, this, &RksvSeite::karteAnzeigen);
    connect(&k.fiskal(), &kasse::Fiskalzustand::geaendert, this, &RksvSeite::zustandAnzeigen);
    karteAnzeigen();
    zustandAnzeigen();
}

void RksvSeite::zustandAnzeigen() {
    const kasse::Fiskalzustand& f = m_kasse.fiskal();
    // The fiscal status text appears only in the Austrian mode. An outage is still appended in any
    // other mode, and then the line starts with the dash.
    QString text = f.modus() == kasse::Fiskalmodus::Oesterreich ? f.statustext() : QString();
    const Ausfall& a = m_kasse.rksv().ausfall();
    if (a.aktiv()) {
        text += QStringLiteral(" – ausgefallen seit %1: %2")
                    .arg(a.seit().toString(QStringLiteral("dd.MM.yyyy HH:mm")), a.grund());
        // The 48-hour rule is measured against the current time on each refresh, so the warning
        // appears on the first refresh after the limit and not on its own.
        if (Ausfall::meldepflichtig(a.seit(), QDateTime::currentDateTime()))
            text += QStringLiteral("\nLänger als 48 Stunden: dem Finanzamt melden (FinanzOnline)!");
    }
    m_zustand->setText(text);
}

void RksvSeite::sw_rksv2017Click(bool an) {
    shell::sicher(this, [this, an] {
        basis::Einstellungen& e = m_kasse.einstellungen();
        Rksv& r = m_kasse.rksv();
        // Whatever happens, the box shows the setting afterwards.
        struct Zurueck {
            RksvSeite& s;
            ~Zurueck() {
                s.m_schalter->setChecked(s.m_kasse.einstellungen().an(QStringLiteral("sw_rksv2017.StateOn")));
            }
        } zurueck{*this};
        if (an) {
            e.setzen(QStringLiteral("sw_rksv2017.StateOn"), true);
            return;
        }
        // Until switching off is locked, `ausschalten` gets an empty PIN. Once it is locked, the
        // owner must confirm the question and enter a PIN.
        if (!r.ausschaltenGesperrt()) {
            r.ausschalten(QString());
            return;
        }
        if (!shell::Meldungen::frage(this, Rksv::ausschaltenFrage())) return;
        const std::optional<QString> pin = shell::Meldungen::pinAbfragen(this);
        if (!pin) return;
        r.ausschalten(*pin);
    });
}

void RksvSeite::btn_karte_pruefenClick() {
    shell::sicher(this, [this] {
        const Rksv::Pruefung p = m_kasse.rksv().karteWiederPruefen();
        // A ready card is reported as information and any other result as an error, both with the
        // text `karteWiederPruefen` built. The status line is refreshed afterwards because a
        // returned card ends the outage.
        if (p.bereit)
            shell::Meldungen::zeigen(this, p.meldung);
        else
            shell::Meldungen::fehler(this, p.meldung);
        zustandAnzeigen();
    });
}

void RksvSeite::karteAnzeigen() {
    const Kartenleser& karte = m_kasse.rksv().kartenleser();
    m_zertifikat->setPlainText(karte.signaturzertifikat());
    m_aussteller->setPlainText(karte.zertifizierungsstellen());
    m_gueltigkeit->setPlainText(karte.gueltigkeit());
    m_gueltigBis->setText(karte.gueltigBis());
}

void RksvSeite::btn_neuekarteClick() {
    shell::sicher(this, [this] { shell::Meldungen::zeigen(this, m_kasse.rksv().neueKarte()); });
}

void RksvSeite::btn_rksvfuellenClick() {
    shell::sicher(this, [this] {
        Sonderbelege& s = m_kasse.rksv().sonderbelege();
        // Refuses at once when the mode is off, before the backup question is asked.
        s.fuellenPruefen();
        if (!shell::Meldungen::frage(this, QStringLiteral("Haben Sie die Datenbank extern gesichert?"))) {
            shell::Meldungen::zeigen(this, QStringLiteral("Bitte unbedingt vorher die Datenbank unter\rMenüpunkt "
                                                          "Wartungen sichern (auf USB-Stick z.B.)!"));
            return;
        }
        if (shell::Meldungen::unbeaufsichtigt()) return;
        bool ok = false;
        const QString nummer =
            QInputDialog::getText(this, QStringLiteral("letzte RKSV-Nummer"), QStringLiteral("bitte Nummer eingeben"),
                                  QLineEdit::Normal, QStringLiteral("0"), &ok);
        if (!ok) return;
        // Whatever was typed is trimmed and turned into a number. Text that is not a number
        // becomes 0, and `fuellen` rejects any value of 0 or below with "keine gültige letzte
        // Nummer".
        s.fuellen(nummer.trimmed().toInt());
        shell::Meldungen::zeigen(this, QStringLiteral("Fertig"));
    });
}

} // namespace rksv
