/*
 * Runs the article label dialog. It has a print page, where the user picks a group or a single
 * article, and a settings page for printer, paper, barcode and EAN-13 prefix. Every settings
 * control writes its value into m_e and saves it at once to the register's settings file, while
 * m_fuellen keeps the change handlers quiet as the printer, paper and bin lists are refilled.
 * Preview and print gather the page's choices in wahl() and hand them, with a layout callback and
 * the print system, to a freshly built Artikeletiketten. The designer button opens the editable
 * label template in a modal window, and the restore button brings back the delivered one.
 */
#include "masterdata/Tfrm_ArtikelEtiketten.h"

#include "basis/Einstellungen.h"
#include "closing/Belegvorlagen.h"
#include "closing/Bondruck.h"
#include "masterdata/Tfrm_artikelzuordnen.h"
#include "report/Designer.h"
#include "report/Fenster.h"
#include "report/Vorschau.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QButtonGroup>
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
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

namespace {
// Returns the widget it was given, so creating and naming fit in one expression.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* knopf(const char* name, const QString& text, QWidget* eltern) {
    auto* b = benannt(new QPushButton(text, eltern), name);
    // Not auto-default, so pressing Enter in a field of the dialog does not press this button.
    b->setAutoDefault(false);
    b->setMinimumHeight(34);
    return b;
}

// The label template store sits behind the register's receipt printing.
closing::Belegvorlagen& vorlagen(shell::Kasse& k) {
    return k.bondruck().vorlagen();
}
} // namespace

// The settings are loaded in the initializer because both page builders read m_e for the controls'
// starting values. druckerFuellen runs after the builders because it fills boxes they create.
Tfrm_ArtikelEtiketten::Tfrm_ArtikelEtiketten(shell::Kasse& kasse, QWidget* eltern)
    : QDialog(eltern), m_kasse(kasse), m_e(Etiketteneinstellungen::laden(kasse.einstellungen().datei())) {
    setObjectName(QStringLiteral("Tfrm_ArtikelEtiketten"));
    setWindowTitle(QStringLiteral("Artikel-Etiketten"));
    // It lives as long as the register; an open label window never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* l = new QVBoxLayout(this);
    m_seiten = benannt(new QTabWidget(this), "pc_etiketten");
    m_seiten->addTab(druckseiteBauen(), QStringLiteral("Etiketten drucken"));
    m_seiten->addTab(einstellungsseiteBauen(), QStringLiteral("Einstellungen"));
    l->addWidget(m_seiten, 1);

    auto* fuss = new QHBoxLayout;
    auto* vorschau = knopf("btn_vorschau", QStringLiteral("Vorschau"), this);
    auto* drucken = knopf("btn_drucken", QStringLiteral("Drucken"), this);
    auto* schliessen = knopf("BitBtn1", QStringLiteral("Schliessen"), this);
    fuss->addWidget(vorschau);
    fuss->addWidget(drucken);
    fuss->addStretch();
    fuss->addWidget(schliessen);
    l->addLayout(fuss);
    // Each action button's handler runs inside shell::sicher with this dialog.
    connect(vorschau, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_vorschauClick(); }); });
    connect(drucken, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_druckenClick(); }); });
    connect(schliessen, &QPushButton::clicked, this, &QDialog::close);

    // The delivered layout and its original are in place before anyone edits or restores them.
    try {
        // A failure here is swallowed, and the dialog opens anyway.
        vorlagen(m_kasse).installieren(closing::Vorlage::Etiketten);
    } catch (...) {
    }
    druckerFuellen();
    resize(640, 520);
}

Tfrm_ArtikelEtiketten::~Tfrm_ArtikelEtiketten() {
    // Only a designer window that is still recorded is deleted along with the dialog.
    if (m_designer) delete m_designer;
}

QWidget* Tfrm_ArtikelEtiketten::druckseiteBauen() {
    auto* seite = benannt(new QWidget, "ts_drucken");
    auto* l = new QVBoxLayout(seite);
    m_druckseiten = benannt(new QTabWidget(seite), "pc_drucken");
    l->addWidget(m_druckseiten);

    auto* gruppe = benannt(new QWidget, "ts_gruppe");
    auto* gl = new QVBoxLayout(gruppe);
    m_gruppenwahl =
        benannt(new shell::RadioGruppe(
                    QStringLiteral("Artikelruppen"),
                    {QStringLiteral("Alle Artikelgruppen"), QStringLiteral("Spezielle Artikelgruppe")}, gruppe),
                "rg_artikelgruppe");
    // Preselects "all groups"; wahl() treats any index other than 1 that way.
    m_gruppenwahl->setItemIndex(0);
    gl->addWidget(m_gruppenwahl);
    m_gruppe = benannt(new QComboBox(gruppe), "ed_artikelgruppe");
    m_gruppe->setMaxVisibleItems(12);
    gl->addWidget(m_gruppe);
    m_gruppenkopf =
        benannt(new QCheckBox(QStringLiteral("Artikelgruppenbezeichnung andrucken"), gruppe), "cb_gruppenkopf");
    m_gruppenkopf->setChecked(m_e.gruppenkopf);
    // Each settings control saves as soon as it changes; there is no separate save step.
    connect(m_gruppenkopf, &QCheckBox::toggled, this, [this](bool an) {
        m_e.gruppenkopf = an;
        speichern();
    });
    gl->addWidget(m_gruppenkopf);
    gl->addStretch();
    m_druckseiten->addTab(gruppe, QStringLiteral("Alle Artikel in Artikelgruppe"));

    auto* artikel = benannt(new QWidget, "ts_artikel");
    auto* al = new QVBoxLayout(artikel);
    auto* nummer = new QHBoxLayout;
    nummer->addWidget(new QLabel(QStringLiteral("Artikelnummer"), artikel));
    m_artikel = benannt(new QLineEdit(artikel), "ed_artikel");
    nummer->addWidget(m_artikel, 1);
    auto* waehlen = benannt(new QToolButton(artikel), "btn_artikel");
    waehlen->setText(QStringLiteral("…"));
    waehlen->setToolTip(QStringLiteral("Artikel wählen"));
    connect(waehlen, &QToolButton::clicked, this, [this] { shell::sicher(this, [this] { btn_artikelClick(); }); });
    nummer->addWidget(waehlen);
    al->addLayout(nummer);
    auto* anzahl = new QGroupBox(QStringLiteral("Druckanzahl"), artikel);
    auto* anzahlZeile = new QHBoxLayout(anzahl);
    m_anzahl = new QButtonGroup(this);
    // The button ids are the counts themselves, so checkedId() gives 1, 2, 3, 4, 5 or 10 directly.
    // No button is checked until showEvent checks 1.
    for (int n : {1, 2, 3, 4, 5, 10}) {
        auto* b = new QToolButton(anzahl);
        b->setObjectName(QStringLiteral("M%1").arg(n));
        b->setText(QString::number(n));
        b->setCheckable(true);
        b->setMinimumSize(44, 44);
        m_anzahl->addButton(b, n);
        anzahlZeile->addWidget(b);
    }
    anzahlZeile->addStretch();
    al->addWidget(anzahl);
    al->addStretch();
    m_druckseiten->addTab(artikel, QStringLiteral("spezieller Artikel"));
    return seite;
}

QWidget* Tfrm_ArtikelEtiketten::einstellungsseiteBauen() {
    auto* seite = benannt(new QWidget, "ts_druckeinstellungen");
    auto* l = new QVBoxLayout(seite);
    auto* form = new QFormLayout;
    m_drucker = benannt(new QComboBox(seite), "cb_drucker");
    m_papier = benannt(new QComboBox(seite), "cb_papier");
    m_zufuhr = benannt(new QComboBox(seite), "cb_zufuhr");
    form->addRow(QStringLiteral("Drucker "), m_drucker);
    form->addRow(QStringLiteral("Papier "), m_papier);
    form->addRow(QStringLiteral("Papierzufuhr "), m_zufuhr);
    // Ignored while a list is being refilled, so the stored printer is not replaced and the paper
    // lists are not reset.
    connect(m_drucker, &QComboBox::currentTextChanged, this, [this] {
        if (!m_fuellen) shell::sicher(this, [this] { cb_druckerChange(); });
    });
    for (QComboBox* c : {m_papier, m_zufuhr})
        connect(c, &QComboBox::currentTextChanged, this, [this, c](const QString& text) {
            if (m_fuellen) return;
            (c == m_papier ? m_e.papier : m_e.zufuhr) = text;
            speichern();
        });
    m_a4 = benannt(new QSpinBox(seite), "ed_anzahl");
    // The A4 count is limited to 1-10.
    m_a4->setRange(1, 10);
    m_a4->setValue(m_e.anzahl);
    connect(m_a4, &QSpinBox::valueChanged, this, [this](int n) {
        m_e.anzahl = n;
        speichern();
    });
    form->addRow(QStringLiteral("Druckanzahl für A4 Druck"), m_a4);
    l->addLayout(form);

    m_barcode =
        benannt(new shell::RadioGruppe(
                    QStringLiteral("Barcode andrucken"),
                    {QStringLiteral("keinen Barcode"), QStringLiteral("EAN13"), QStringLiteral("CODE 39")}, seite),
                "rg_barcode");
    // The radio index is converted straight to and from Etikettenbarcode, so the button order
    // (none, EAN13, CODE 39) has to follow the enum's values.
    m_barcode->setItemIndex(int(m_e.barcode));
    connect(m_barcode, &shell::RadioGruppe::itemIndexChanged, this, [this](int i) {
        m_e.barcode = Etikettenbarcode(i);
        speichern();
    });
    l->addWidget(m_barcode);
    m_f4 = benannt(new QCheckBox(QStringLiteral("F4 voranstellen"), seite), "cb_f4");
    m_f4->setChecked(m_e.f4);
    connect(m_f4, &QCheckBox::toggled, this, [this](bool an) {
        m_e.f4 = an;
        speichern();
    });
    l->addWidget(m_f4);
    m_autoEan13 = benannt(new QCheckBox(QStringLiteral("bei Einzelartikel Etikettendruck automatisch EAN-13 Code "
                                                       "generieren wenn nicht vorhanden"),
                                        seite),
                          "cb_autoean13");
    m_autoEan13->setChecked(m_e.autoEan13);
    connect(m_autoEan13, &QCheckBox::toggled, this, [this](bool an) {
        m_e.autoEan13 = an;
        speichern();
    });
    l->addWidget(m_autoEan13);

    auto* vorbelegung = new QGroupBox(QStringLiteral("EAN13 Code Vorbelegung"), seite);
    auto* g = new QGridLayout(vorbelegung);
    // The labels span columns 0-1 and 2-6, so the first two digit boxes hold the country code and
    // the remaining five the company code.
    g->addWidget(new QLabel(QStringLiteral("Landcode"), vorbelegung), 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Firmencode"), vorbelegung), 0, 2, 1, 5);
    for (int i = 0; i < 7; ++i) {
        auto* c = new QComboBox(vorbelegung);
        c->setObjectName(QStringLiteral("cb_%1").arg(i + 1));
        for (int z = 0; z <= 9; ++z)
            c->addItem(QString::number(z));
        // Each box shows the prefix's character at its own position and writes a changed digit
        // back to that position.
        c->setCurrentText(m_e.praefix.mid(i, 1));
        connect(c, &QComboBox::currentTextChanged, this, [this, i](const QString& z) {
            m_e.praefix[i] = z.at(0);
            speichern();
        });
        m_ziffern[i] = c;
        g->addWidget(c, 1, i);
    }
    l->addWidget(vorbelegung);

    auto* layout = new QHBoxLayout;
    auto* designer = knopf("btn_designer", QStringLiteral("Reportdesigner öffnen"), seite);
    auto* original = knopf("btn_original", QStringLiteral("Original wiederherstellen"), seite);
    connect(designer, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_designerClick(); }); });
    connect(original, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_originalClick(); }); });
    layout->addWidget(designer);
    layout->addWidget(original);
    layout->addStretch();
    l->addLayout(layout);
    l->addStretch();
    return seite;
}

// Built anew for each use from the register's database and its currency setting, so a changed
// currency applies to the next run.
Artikeletiketten Tfrm_ArtikelEtiketten::etiketten() const {
    return Artikeletiketten(m_kasse.datenbank(), m_kasse.einstellungen().text(QStringLiteral("ed_waehrung.Text")));
}

void Tfrm_ArtikelEtiketten::speichern() {
    // The settings are not worth an error box; the next change tries again.
    try {
        m_e.speichern(m_kasse.einstellungen().datei());
    } catch (const std::exception&) {
    }
}

void Tfrm_ArtikelEtiketten::druckerFuellen() {
    QStringList drucker;
    try {
        drucker = m_kasse.drucksystem().druckerListe();
    } catch (const std::exception&) {
        // No printer list: the stored choice is still shown.
    }
    // The stored printer is appended when the system does not list it, so a missing printer stays
    // visible and selected.
    if (!drucker.contains(m_e.drucker)) drucker << m_e.drucker;
    // Setting the flag stops cb_druckerChange from firing while the box is cleared and refilled.
    m_fuellen = true;
    m_drucker->clear();
    m_drucker->addItems(drucker);
    m_drucker->setCurrentIndex(m_drucker->findText(m_e.drucker));
    m_fuellen = false;
    // False keeps the stored paper and bin instead of taking the first entries the printer offers.
    listenFuellen(m_e.drucker, false);
}

// With ersteWaehlen, the new printer's first paper and bin replace the stored ones; an empty list
// keeps them. Without it, the stored value is added when the printer does not offer it, so a
// stored "A4" stays selectable when the driver lists only "Letter".
void Tfrm_ArtikelEtiketten::listenFuellen(const QString& drucker, bool ersteWaehlen) {
    report::Drucksystem& ds = m_kasse.drucksystem();
    for (QComboBox* box : {m_papier, m_zufuhr}) {
        QString& wert = box == m_papier ? m_e.papier : m_e.zufuhr;
        QStringList eintraege;
        try {
            eintraege = box == m_papier ? ds.papiere(drucker) : ds.zufuehrungen(drucker);
        } catch (const std::exception&) {
        }
        if (!ersteWaehlen && !eintraege.contains(wert)) eintraege << wert;
        if (ersteWaehlen && !eintraege.isEmpty()) wert = eintraege.first();
        // Guarded like the printer box; otherwise the refill would trigger the save handler
        // halfway through.
        m_fuellen = true;
        box->clear();
        box->addItems(eintraege);
        box->setCurrentIndex(box->findText(wert));
        m_fuellen = false;
    }
}

// The printer is stored first so the lists load for it. Those lists then pick their first entries
// into m_e, and a single save writes all three values.
void Tfrm_ArtikelEtiketten::cb_druckerChange() {
    m_e.drucker = m_drucker->currentText();
    listenFuellen(m_e.drucker, true);
    speichern();
}

void Tfrm_ArtikelEtiketten::gruppenLaden() {
    // The previous choice is kept by group number. If that group has vanished, or on the first
    // load, nothing is selected.
    const QVariant vorher = m_gruppe->currentData();
    m_gruppe->clear();
    for (const Artikeletiketten::Gruppe& g : etiketten().gruppen())
        m_gruppe->addItem(QStringLiteral("%1  (%2)").arg(g.Name_AG).arg(g.Artikelgruppe), g.Artikelgruppe);
    m_gruppe->setCurrentIndex(vorher.isValid() ? m_gruppe->findData(vorher) : -1);
}

void Tfrm_ArtikelEtiketten::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The groups are reread every time the dialog is shown, since the dialog stays alive between
    // uses and the groups may have changed.
    shell::sicher(this, [this] { gruppenLaden(); });
    // Each showing starts on the print page, the group tab and a count of 1.
    m_seiten->setCurrentIndex(0);
    m_druckseiten->setCurrentIndex(0);
    m_anzahl->button(1)->setChecked(true);
}

Etikettenwahl Tfrm_ArtikelEtiketten::wahl() const {
    Etikettenwahl w;
    // Tab 1 of the print page is the single-article tab.
    w.einzelartikel = m_druckseiten->currentIndex() == 1;
    // Only the second radio button restricts printing to one group; no selection counts as all
    // groups.
    w.alleGruppen = m_gruppenwahl->itemIndex() != 1;
    // The lookup's text is the exhibitor number; nothing chosen reads "0".
    w.artikelgruppe = m_gruppe->currentIndex() >= 0 ? m_gruppe->currentData().toInt() : 0;
    w.artikel = m_artikel->text().trimmed();
    // With no count button checked, checkedId() is -1, and max turns it into 1.
    w.druckanzahl = std::max(1, m_anzahl->checkedId());
    w.e = m_e;
    return w;
}

void Tfrm_ArtikelEtiketten::btn_artikelClick() {
    const QString nummer = Tfrm_artikelzuordnen::waehlen(m_kasse, this);
    // The chooser returns "-1" when nothing was picked, and the field then keeps its text.
    if (nummer != QLatin1String("-1")) m_artikel->setText(nummer);
}

void Tfrm_ArtikelEtiketten::btn_vorschauClick() {
    drucklauf(false);
}

void Tfrm_ArtikelEtiketten::btn_druckenClick() {
    drucklauf(true);
}

void Tfrm_ArtikelEtiketten::drucklauf(bool drucken) {
    const Etikettenwahl w = wahl();
    // The layout is passed as a callback, so the template is loaded only when the run asks for it.
    const Etikettenlauf r = etiketten().ausfuehren(
        w, drucken, [this] { return vorlagen(m_kasse).layout(closing::Vorlage::Etiketten, true); },
        &m_kasse.drucksystem());
    // This comes before the no-data check, so a run that generated a code announces changed master
    // data even when it has nothing to print.
    if (r.neuerCode) emit m_kasse.stammdatenGeaendert();
    if (r.keineDaten) {
        shell::Meldungen::zeigen(this, Artikeletiketten::kKeineDaten);
        return;
    }
    if (!drucken) {
        // The preview opens modal and maximized at 100 percent zoom, and the run ends without
        // printing.
        report::Vorschau v(r.seiten, this);
        v.setZoom(100);
        v.setWindowState(v.windowState() | Qt::WindowMaximized);
        v.exec();
        return;
    }
    // A printer that is gone: the jobs went to the built-in PDF printer instead.
    if (!r.drucke.isEmpty() && r.drucke.first().route.ersatz)
        shell::Meldungen::zeigen(this, QStringLiteral("Drucker \"%1\" nicht gefunden: die Etiketten wurden als PDF "
                                                      "gespeichert.\r%2")
                                           .arg(w.e.drucker, r.drucke.last().datei));
}

void Tfrm_ArtikelEtiketten::btn_designerClick() {
    closing::Belegvorlagen& v = vorlagen(m_kasse);
    // The designer edits the editable copy of the template, never the delivered original.
    const QString datei = v.bearbeitbareDatei(closing::Vorlage::Etiketten);
    // A designer still open from an earlier click is closed before the new one opens.
    if (m_designer) m_designer->close();
    auto* fenster = new QDialog(this);
    fenster->setObjectName(QStringLiteral("ds_etiketten"));
    fenster->setWindowTitle(QStringLiteral("ReportBuilder - Artikel-Etiketten"));
    // The window deletes itself when closed and blocks the whole application while it is open.
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    fenster->setWindowModality(Qt::ApplicationModal);
    // The designer's sample data comes from the current label settings.
    auto* designer = new report::Designer(datei, etiketten().beispiel(m_e), fenster);
    auto* l = new QVBoxLayout(fenster);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(designer);
    m_designer = fenster;
    fenster->resize(1200, 800);
    fenster->setWindowState(fenster->windowState() | Qt::WindowMaximized);
    fenster->show();
    report::aufBildschirmHalten(fenster);
}

void Tfrm_ArtikelEtiketten::btn_originalClick() {
    // Nothing happens unless the user confirms.
    if (!shell::Meldungen::frage(this, QStringLiteral("Das Originalformular wird wiederhergestellt und das "
                                                      "geänderte Formular gelöscht!\rWirklich Original "
                                                      "wiederherstellen?")))
        return;
    // The message reflects whether originalWiederherstellen reported success.
    shell::Meldungen::zeigen(this, vorlagen(m_kasse).originalWiederherstellen(closing::Vorlage::Etiketten)
                                       ? QStringLiteral("Original wurde wiederhergestellt!")
                                       : QStringLiteral("Wiederherstellung mißlungen!"));
}

} // namespace masterdata
