/*
 * Builds and runs the set-up dialog. The constructor gathers the printer list and asks
 * Einrichtung::Vorschlag for starting values. It then lays out line edits, each registered by
 * object name in m_felder, next to the country and printer combo boxes. landGeaendert relabels the
 * two tax-number rows for the chosen country. On Übernehmen, daten reads every field back into
 * Einrichtung::Daten and Einrichtung::Pruefen judges it. Then either the failing fields are marked
 * and the dialog stays open, or Einrichtung::Uebernehmen writes the data, the dialog accepts and
 * its parent gets the result.
 */
#include "shell/Tfrm_einrichtung.h"

#include "basis/Einstellungen.h"
#include "report/Drucksystem.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace shell {

namespace {
// Style put on every line edit a failed check names; the edit drops it again at the user's first
// keystroke through the textEdited connection in feld.
const char* const kFalsch = "border: 2px solid #b00000;";
}

Tfrm_einrichtung::Tfrm_einrichtung(Kasse& kasse, QWidget* eltern) : QDialog(eltern), m_kasse(kasse) {
    setObjectName(QStringLiteral("dlg_einrichtung"));
    setWindowTitle(QStringLiteral("Einrichtung der Kasse"));
    setModal(true);
    QString standard;
    // Both printer calls share one try. If druckerListe throws, m_drucker stays empty and so does
    // standard. If only standarddrucker throws, the list is kept and standard stays empty.
    try {
        m_drucker = kasse.drucksystem().druckerListe();
        standard = kasse.drucksystem().standarddrucker();
    } catch (const std::exception&) {
        // No printer list: the built-in PDF printer is always there.
    }
    // The PDF printer is prepended only when the system list lacks it, so with an empty list it
    // becomes the single entry and index 0.
    if (!m_drucker.contains(report::Drucksystem::kPdf)) m_drucker.prepend(report::Drucksystem::kPdf);
    // The suggestion comes from the stored settings, the final printer list and the system
    // default; its values become the starting texts and selections below.
    const Einrichtung::Daten v = Einrichtung::Vorschlag(kasse.einstellungen(), m_drucker, standard);

    auto* haupt = new QVBoxLayout(this);
    // A touch register often shows no title bar: the form names itself.
    auto* titel = new QLabel(windowTitle(), this);
    QFont gross = titel->font();
    // Scaled from the platform font rather than set absolutely, e.g. a 10 pt default gives a 15 pt
    // title.
    gross.setPointSizeF(gross.pointSizeF() * 1.5);
    gross.setBold(true);
    titel->setFont(gross);
    haupt->addWidget(titel);
    auto* einleitung = new QLabel(QStringLiteral("Willkommen! Bitte die Daten Ihres Geschäfts eintragen: sie stehen "
                                                 "auf jedem Bon, auf den Abrechnungen und in den Exporten für das "
                                                 "Finanzamt. Ändern lässt sich alles später unter Einstellungen."),
                                  this);
    einleitung->setWordWrap(true);
    haupt->addWidget(einleitung);
    auto* spalten = new QHBoxLayout;
    haupt->addLayout(spalten, 1);

    // Creates a line edit and stores it in m_felder under its object name, which daten,
    // landGeaendert and the error marking look it up by. The style is cleared on textEdited, which
    // fires only on typing and not on setText, so program changes keep a mark. The connection's
    // context is the edit itself, so it ends with it.
    auto feld = [this](QWidget* eltern, const char* name, const QString& wert, const QString& beispiel) {
        auto* ed = new QLineEdit(wert, eltern);
        ed->setObjectName(QLatin1String(name));
        ed->setPlaceholderText(beispiel);
        ed->setMinimumHeight(40);
        m_felder.insert(ed->objectName(), ed);
        connect(ed, &QLineEdit::textEdited, ed, [ed] { ed->setStyleSheet(QString()); });
        return ed;
    };

    auto* firma = new QGroupBox(QStringLiteral("Geschäft"), this);
    auto* form = new QFormLayout(firma);
    form->addRow(QStringLiteral("Firma"),
                 feld(firma, "ed_firma", v.firma, QStringLiteral("z. B. Kunsthandwerk am Markt")));
    form->addRow(QStringLiteral("Straße und Hausnummer"),
                 feld(firma, "ed_strasse", v.strasse, QStringLiteral("z. B. Marktplatz 3")));
    auto* ortZeile = new QHBoxLayout;
    QLineEdit* plz = feld(firma, "ed_plz", v.plz, QStringLiteral("PLZ"));
    plz->setMaximumWidth(110);
    ortZeile->addWidget(plz);
    ortZeile->addWidget(feld(firma, "ed_ort", v.ort, QStringLiteral("Ort")), 1);
    form->addRow(QStringLiteral("PLZ und Ort"), ortZeile);
    form->addRow(QStringLiteral("Telefon"), feld(firma, "ed_telefon", v.telefon, QStringLiteral("z. B. 0941 123456")));
    m_land = new QComboBox(firma);
    m_land->setObjectName(QStringLiteral("cb_land"));
    m_land->addItems(Einrichtung::Laendernamen());
    // The index is the Einrichtung::Land value cast to int, so Laendernamen must list the
    // countries in enum order; landGeaendert and daten cast the index back the same way.
    m_land->setCurrentIndex(int(v.land));
    m_land->setMinimumHeight(40);
    m_land->setToolTip(QStringLiteral("Nach welchen Regeln die Kasse arbeitet. Die TSE (Deutschland) oder die "
                                      "Signaturkarte (Österreich) wird danach unter Einstellungen eingeschaltet."));
    form->addRow(QStringLiteral("Land"), m_land);
    // Left without text here; landGeaendert fills it and the UID label for the selected country.
    m_steuernummerTitel = new QLabel(firma);
    m_steuernummerTitel->setObjectName(QStringLiteral("lbl_steuernummer"));
    form->addRow(m_steuernummerTitel, feld(firma, "ed_steuernummer", v.steuernummer, QString()));
    m_uidTitel = new QLabel(firma);
    m_uidTitel->setObjectName(QStringLiteral("lbl_uidnummer"));
    form->addRow(m_uidTitel, feld(firma, "ed_uidnummer", v.uidnummer, QString()));
    auto* steuerHinweis = new QLabel(QStringLiteral("Mindestens eine der beiden Nummern; auf dem Bon steht die "
                                                    "USt-IdNr./UID, wenn es eine gibt."),
                                     firma);
    steuerHinweis->setWordWrap(true);
    form->addRow(steuerHinweis);
    spalten->addWidget(firma, 3);

    auto* rechts = new QVBoxLayout;
    spalten->addLayout(rechts, 2);
    auto* verwaltung = new QGroupBox(QStringLiteral("Verwaltungsansicht"), this);
    auto* pinForm = new QFormLayout(verwaltung);
    // Both PIN edits start empty whatever the settings hold, and mask their input; daten hands
    // their texts to Pruefen as pin and pinWiederholung.
    for (const auto& [name, titel] :
         {std::pair{"ed_verwaltungspin", "PIN"}, std::pair{"ed_verwaltungspin2", "PIN wiederholen"}}) {
        QLineEdit* ed = feld(verwaltung, name, QString(), QStringLiteral("4 bis 8 Ziffern"));
        ed->setEchoMode(QLineEdit::Password);
        ed->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
        pinForm->addRow(QString::fromUtf8(titel), ed);
    }
    auto* pinHinweis = new QLabel(QStringLiteral("Die PIN öffnet die Verwaltungsansicht (Doppelklick auf "
                                                 "„Zahlbetrag“) mit Abrechnungen, Artikeln und Einstellungen."),
                                  verwaltung);
    pinHinweis->setWordWrap(true);
    pinForm->addRow(pinHinweis);
    rechts->addWidget(verwaltung);

    auto* drucker = new QGroupBox(QStringLiteral("Bondrucker"), this);
    auto* druckerForm = new QVBoxLayout(drucker);
    m_druckerWahl = new QComboBox(drucker);
    m_druckerWahl->setObjectName(QStringLiteral("cb_drucker"));
    m_druckerWahl->addItems(m_drucker);
    // indexOf gives -1 for a suggested printer missing from the list; the max clamps that to 0,
    // the first entry.
    m_druckerWahl->setCurrentIndex(int(std::max<qsizetype>(0, m_drucker.indexOf(v.drucker))));
    m_druckerWahl->setMinimumHeight(40);
    druckerForm->addWidget(m_druckerWahl);
    auto* druckerHinweis = new QLabel(QStringLiteral("„PDF“ legt jeden Bon als Datei im Ordner Sicherungen/Druck "
                                                     "ab, für eine Kasse ohne Drucker."),
                                      drucker);
    druckerHinweis->setWordWrap(true);
    druckerForm->addWidget(druckerHinweis);
    rechts->addWidget(drucker);
    rechts->addStretch();

    auto* knoepfe = new QHBoxLayout;
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("btn_einrichtung_abbrechen"));
    abbrechen->setToolTip(QStringLiteral("Nichts wird geändert; die Einrichtung kommt beim nächsten Start wieder."));
    auto* ok = new QPushButton(QStringLiteral("Übernehmen"), this);
    ok->setObjectName(QStringLiteral("btn_einrichtung_ok"));
    ok->setDefault(true);
    for (QPushButton* k : {abbrechen, ok})
        k->setMinimumSize(160, 48);
    knoepfe->addStretch();
    knoepfe->addWidget(abbrechen);
    knoepfe->addWidget(ok);
    haupt->addLayout(knoepfe);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // Abbrechen rejects directly, while the Übernehmen handler runs wrapped in sicher.
    connect(ok, &QPushButton::clicked, this, [this] { sicher(this, [this] { btn_einrichtung_okClick(); }); });
    // The combo box index was set before this connection existed, so no signal fired for it; the
    // direct call below fills the labels and placeholders once.
    connect(m_land, &QComboBox::currentIndexChanged, this, &Tfrm_einrichtung::landGeaendert);
    landGeaendert();
    resize(900, 600);
}

// Oesterreich gets the Austrian examples, every other country the German ones.
void Tfrm_einrichtung::landGeaendert() {
    const auto land = Einrichtung::Land(m_land->currentIndex());
    m_steuernummerTitel->setText(Einrichtung::SteuernummerTitel(land));
    m_uidTitel->setText(Einrichtung::UidTitel(land));
    // m_felder.value yields null for an unregistered name, so this needs both tax edits created
    // before the first call, as the constructor does.
    m_felder.value(QStringLiteral("ed_steuernummer"))
        ->setPlaceholderText(land == Einrichtung::Land::Oesterreich ? QStringLiteral("z. B. 12 345/6789")
                                                                    : QStringLiteral("z. B. 12/345/67890"));
    m_felder.value(QStringLiteral("ed_uidnummer"))
        ->setPlaceholderText(land == Einrichtung::Land::Oesterreich ? QStringLiteral("z. B. ATU12345678")
                                                                    : QStringLiteral("z. B. DE123456789"));
}

// Reads the form as it stands, without checking; every name used must have been registered by
// feld.
Einrichtung::Daten Tfrm_einrichtung::daten() const {
    auto text = [this](const char* name) { return m_felder.value(QLatin1String(name))->text(); };
    Einrichtung::Daten d;
    d.firma = text("ed_firma");
    d.strasse = text("ed_strasse");
    d.plz = text("ed_plz");
    d.ort = text("ed_ort");
    d.telefon = text("ed_telefon");
    d.steuernummer = text("ed_steuernummer");
    d.uidnummer = text("ed_uidnummer");
    d.land = Einrichtung::Land(m_land->currentIndex());
    d.pin = text("ed_verwaltungspin");
    d.pinWiederholung = text("ed_verwaltungspin2");
    d.drucker = m_druckerWahl->currentText();
    return d;
}

void Tfrm_einrichtung::btn_einrichtung_okClick() {
    const Einrichtung::Daten d = daten();
    // Pruefen gets the same list the printer combo box was filled from.
    const QList<Einrichtung::Fehlerfeld> fehler = Einrichtung::Pruefen(d, m_drucker);
    if (!fehler.isEmpty()) {
        // Nothing is lost: every field keeps what was typed, the wrong ones are marked.
        QStringList texte;
        for (const Einrichtung::Fehlerfeld& f : fehler) {
            texte << f.meldung;
            // Fehlerfeld::feld is an object name, and only line edits sit in m_felder; an error
            // naming a combo box gets focus below but no border.
            if (QLineEdit* ed = m_felder.value(f.feld)) ed->setStyleSheet(QLatin1String(kFalsch));
        }
        // Focus goes to the first error in the order Pruefen returned them.
        if (QWidget* erstes = findChild<QWidget*>(fehler.first().feld)) erstes->setFocus();
        // One message per error, separated by carriage returns.
        Meldungen::fehler(this, texte.join(QLatin1Char('\r')), QStringLiteral("Einrichtung"));
        return;
    }
    // The data is written before accept. The note to the parent puts the fixed sentence first and
    // Uebernehmen's hints after it, separated by blank lines; e.g. two hints give three
    // paragraphs.
    const QStringList hinweise = Einrichtung::Uebernehmen(m_kasse, d);
    accept();
    Meldungen::zeigen(
        parentWidget(),
        (QStringList{QStringLiteral("Die Kasse ist eingerichtet.")} + hinweise).join(QStringLiteral("\r\r")),
        QStringLiteral("Einrichtung"));
}

} // namespace shell
