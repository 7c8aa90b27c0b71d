/*
 * Builds the cash book tab with three inner pages: the book itself, the lists of suggested reasons
 * and the on/off switch. The book page loads a date range's entries into Kassenbuchmodell and the
 * period's sums from Kassenbuch. Its entry panel books deposits, withdrawals and counter-entries
 * through Kassenbuch, then reloads the grid. Entry, counter-entry and export act only once the
 * book has been shown (m_offen). Several widgets are bound to settings by object name, and changes
 * to rate or reason settings refill the panel's choices.
 */
#include "closing/KassenbuchReiter.h"

#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Regional.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace basis;
using shell::EinstellungBinder::binden;

namespace closing {

namespace {

// The object name becomes part of the settings key used by binden: the list named
// me_vorgangeinlagen is read back as me_vorgangeinlagen.Lines.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Nine titles for the nine columns data serves; columnCount and headerData's bound must match this
// table.
const char* const kTitel[] = {"Beleg",     "Datum",        "Vorgang",         "UST",        "Einl. Brutto",
                              "enth. UST", "Ausg. Brutto", "enth. Vorsteuer", "Ausg. Netto"};

// Colours of the entry panel: a deposit green, a withdrawal dark red; a field with the focus aqua.
const QColor kGruen(0, 128, 0), kDunkelrot(128, 0, 0), kAqua(0, 255, 255);

QString betragText(Geld g) {
    return g.text();
}

} // namespace

// Writes each row's displayed text, fields joined by semicolons and lines ended by CR LF, in UTF-8
// and without a title row, so the file holds what the grid shows, newest first. QSaveFile replaces
// the target only when commit succeeds; a failed open or commit throws Fehler naming the file.
void KassenbuchExportieren(const Kassenbuchmodell& modell, const QString& datei) {
    QSaveFile f(datei);
    if (!f.open(QIODevice::WriteOnly)) throw Fehler(QStringLiteral("Export nicht möglich: ") + datei);
    QByteArray text;
    for (int r = 0; r < modell.rowCount(); ++r) {
        QStringList felder;
        for (int c = 0; c < modell.columnCount(); ++c)
            felder << modell.index(r, c).data().toString();
        text += felder.join(QLatin1Char(';')).toUtf8() + "\r\n";
    }
    f.write(text);
    if (!f.commit()) throw Fehler(QStringLiteral("Export nicht möglich: ") + datei);
}

// Swapping the list inside a model reset makes attached views drop their selection and current
// index.
void Kassenbuchmodell::setzen(QList<Kassenbucheintrag> eintraege) {
    beginResetModel();
    m_eintraege = std::move(eintraege);
    endResetModel();
}

// A flat table: only the invisible root has rows or columns.
int Kassenbuchmodell::rowCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : int(m_eintraege.size());
}

int Kassenbuchmodell::columnCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : 9;
}

// Columns from 3 on hold numbers and are right-aligned. Only display text is served, so export
// writes the formatted strings.
QVariant Kassenbuchmodell::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || index.row() >= m_eintraege.size()) return {};
    const Kassenbucheintrag& k = m_eintraege.at(index.row());
    if (rolle == Qt::TextAlignmentRole)
        return index.column() >= 3 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (rolle != Qt::DisplayRole) return {};
    switch (index.column()) {
    case 0:
        return k.Belegnummer;
    case 1:
        return Regional::locale().toString(k.Datum, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case 2:
        return k.Vorgang;
    case 3:
        return Regional::locale().toString(k.Umsatzsteuer);
    case 4:
        return betragText(k.EinnahmenBrutto);
    case 5:
        return betragText(k.EnthalteneUmsatzsteuer);
    case 6:
        return betragText(k.AusgabenBrutto);
    case 7:
        return betragText(k.EnthalteneVorsteuer);
    case 8:
        return betragText(k.AusgabenNetto);
    }
    return {};
}

QVariant Kassenbuchmodell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    if (richtung != Qt::Horizontal || rolle != Qt::DisplayRole || abschnitt < 0 || abschnitt >= 9) return {};
    return QString::fromUtf8(kTitel[abschnitt]);
}

// The model is parented to the tab and lives with it. artSetzen comes last because it colours
// m_panel and toggles the reason boxes that buchSeite creates.
KassenbuchReiter::KassenbuchReiter(shell::Kasse& k, QWidget* eltern)
    : Reiter(QStringLiteral("ts_kassenjournal"), QStringLiteral("Kassenbuch"), true, eltern), m_kasse(k),
      m_modell(new Kassenbuchmodell(this)) {
    auto* innen = benannt(new QTabWidget(this), "pc_kassenbuch");
    innen->addTab(buchSeite(), QStringLiteral("Kassenbuch"));
    innen->addTab(vortragSeite(), QStringLiteral("Vortrag"));
    innen->addTab(aktivierungSeite(), QStringLiteral("Aktivierung"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(innen);

    // Only keys of the VAT rates and of the reason lists refill the choices; other settings leave
    // the panel alone.
    connect(&k.einstellungen(), &Einstellungen::geaendert, this, [this](const QString& schluessel) {
        if (schluessel.startsWith(QLatin1String("ed_mwst_")) || schluessel.startsWith(QLatin1String("me_vorgang")))
            auswahlFuellen();
    });
    artSetzen(true);
}

QWidget* KassenbuchReiter::buchSeite() {
    auto* seite = benannt(new QWidget(this), "ts_kassenbuch");
    auto* haupt = new QVBoxLayout(seite);

    auto* zeitraum = new QHBoxLayout;
    // Both range ends start at today, so the first display shows today's entries.
    auto datum = [seite](const char* name) {
        auto* d = benannt(new QDateEdit(QDate::currentDate(), seite), name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return d;
    };
    m_von = datum("ed_vondatum_k");
    m_bis = datum("ed_bisdatum_k");
    auto* anzeigen = benannt(new QPushButton(QStringLiteral("Anzeigen"), seite), "btn_anzeigen_k");
    m_nurBar = benannt(new QCheckBox(QStringLiteral("nur Barverkäufe anzeigen"), seite), "cb_barverkaeufe");
    // Whether only cash is listed is kept in the settings under the check box's object name.
    binden(m_nurBar, m_kasse.einstellungen(), "Checked");
    auto* exportieren = benannt(new QPushButton(QStringLiteral("Export"), seite), "btn_exportA");
    zeitraum->addWidget(new QLabel(QStringLiteral("von"), seite));
    zeitraum->addWidget(m_von);
    zeitraum->addWidget(new QLabel(QStringLiteral("bis"), seite));
    zeitraum->addWidget(m_bis);
    zeitraum->addWidget(anzeigen);
    zeitraum->addWidget(m_nurBar);
    zeitraum->addStretch(1);
    zeitraum->addWidget(exportieren);
    haupt->addLayout(zeitraum);
    connect(anzeigen, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_anzeigen_kClick(); }); });
    // Toggling reloads only after the book has been shown once; before that betreten does the
    // first load.
    connect(m_nurBar, &QCheckBox::toggled, this, [this] {
        if (m_offen) shell::sicher(this, [this] { btn_anzeigen_kClick(); });
    });
    connect(exportieren, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_exportAClick(); }); });

    auto* mitte = new QHBoxLayout;
    m_grid = benannt(new QTableView(seite), "gr_kassenbuch");
    m_grid->setModel(m_modell);
    // Read-only, one row at a time: btn_gegenbuchungClick takes the current row as the entry to
    // reverse.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    mitte->addWidget(m_grid, 1);

    auto* rechts = new QVBoxLayout;
    auto* summen = new QGroupBox(seite);
    auto* form = new QFormLayout(summen);
    auto ergebnis = [&](const char* name, const char* titel) {
        auto* ed = benannt(new QLineEdit(summen), name);
        ed->setReadOnly(true);
        ed->setAlignment(Qt::AlignRight);
        form->addRow(QString::fromUtf8(titel), ed);
        return ed;
    };
    m_uebertrag = ergebnis("ed_uebertrag", "Übertrag");
    m_einlagen = ergebnis("ed_einlagen", "Summe Einlagen");
    m_entnahmen = ergebnis("ed_entnahmen", "Summe Entnahmen");
    m_kassenstand = ergebnis("ed_kassenstand", "Kassenstand");
    form->addRow(new QLabel(QStringLiteral("Kassenstand = Übertrag+Einlagen-Entnahmen"), summen));
    rechts->addWidget(summen);

    auto* knoepfe = new QHBoxLayout;
    auto* neuEin = benannt(new QPushButton(QStringLiteral("neue Einlage"), seite), "btn_neueeinlage");
    auto* neuAus = benannt(new QPushButton(QStringLiteral("neue Entnahme"), seite), "btn_neueentnahme");
    auto* gegen = benannt(new QPushButton(QStringLiteral("Gegenbuchung"), seite), "btn_gegenbuchung");
    gegen->setToolTip(QStringLiteral("Die gewählte Einlage oder Entnahme durch eine Gegenbuchung zurücknehmen"));
    knoepfe->addWidget(neuEin);
    knoepfe->addWidget(neuAus);
    knoepfe->addWidget(gegen);
    rechts->addLayout(knoepfe);
    connect(gegen, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_gegenbuchungClick(); }); });
    connect(neuEin, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_neueeinlageClick(); }); });
    connect(neuAus, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_neueentnahmeClick(); }); });

    m_panel = benannt(new QFrame(seite), "pnl_erfassung");
    m_panel->setAutoFillBackground(true);
    m_panel->setFrameShape(QFrame::StyledPanel);
    auto* erfassung = new QFormLayout(m_panel);
    m_titel = benannt(new QLabel(m_panel), "lbl_kassenbuchtitel");
    QFont fett = m_titel->font();
    fett.setBold(true);
    m_titel->setFont(fett);
    erfassung->addRow(m_titel);
    m_beleg = benannt(new QLineEdit(m_panel), "ed_beleg");
    erfassung->addRow(QStringLiteral("Beleg"), m_beleg);
    auto* vorgang = new QHBoxLayout;
    m_einlageVorgang = benannt(new QComboBox(m_panel), "ed_einlage");
    m_entnahmeVorgang = benannt(new QComboBox(m_panel), "ed_entnahme");
    // Both reason boxes share one row and artSetzen shows one of them. They are editable without
    // insertion: a typed reason is booked but never added to the suggestions, which only the
    // Vortrag page fills.
    for (QComboBox* c : {m_einlageVorgang, m_entnahmeVorgang}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        vorgang->addWidget(c, 1);
    }
    erfassung->addRow(QStringLiteral("Vorgang"), vorgang);
    m_satz = benannt(new QComboBox(m_panel), "ed_mwstsatz");
    erfassung->addRow(QStringLiteral("UST\\Vorsteuer"), m_satz);
    m_brutto = benannt(new QLineEdit(m_panel), "ed_brutto");
    m_brutto->setAlignment(Qt::AlignRight);
    erfassung->addRow(QStringLiteral("Betrag Brutto"), m_brutto);
    auto* uebernehmen = benannt(new QPushButton(QStringLiteral("Übernehmen"), m_panel), "btn_uebernehmen");
    erfassung->addRow(uebernehmen);
    connect(uebernehmen, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_uebernehmenClick(); }); });
    rechts->addWidget(m_panel);
    rechts->addStretch(1);
    mitte->addLayout(rechts);
    haupt->addLayout(mitte, 1);

    // The tab filters these fields' focus events to colour the one being edited.
    for (QWidget* w : std::initializer_list<QWidget*>{m_beleg, m_einlageVorgang, m_entnahmeVorgang, m_brutto, m_satz})
        w->installEventFilter(this);
    // The amount field starts with a zero amount, in the same form betragZeigen gives every
    // amount.
    betragZeigen(m_brutto, Geld());
    return seite;
}

// Each list is bound through its Lines property; its keys start with me_vorgang, which the
// constructor's settings handler answers by refilling the reason boxes.
QWidget* KassenbuchReiter::vortragSeite() {
    auto* seite = benannt(new QWidget(this), "ts_vortrag");
    auto* layout = new QHBoxLayout(seite);
    auto liste = [&](const char* name, const char* titel) {
        auto* gruppe = new QGroupBox(QString::fromUtf8(titel), seite);
        auto* me = benannt(new QPlainTextEdit(gruppe), name);
        binden(me, m_kasse.einstellungen(), "Lines");
        (new QVBoxLayout(gruppe))->addWidget(me);
        layout->addWidget(gruppe);
    };
    liste("me_vorgangeinlagen", "Vorträge Einlagen");
    liste("me_vorgangentnahmen", "Vorträge Entnahmen");
    return seite;
}

// The switch is bound to two settings: its state and whether it can be changed.
QWidget* KassenbuchReiter::aktivierungSeite() {
    auto* seite = benannt(new QWidget(this), "ts_aktivierung");
    auto* layout = new QVBoxLayout(seite);
    auto* schalter = benannt(new QCheckBox(QStringLiteral("Kassenbuch"), seite), "sw_kassenbuch");
    binden(schalter, m_kasse.einstellungen(), "StateOn");
    binden(schalter, m_kasse.einstellungen(), "Enabled");
    layout->addWidget(schalter);
    layout->addStretch(1);
    return seite;
}

void KassenbuchReiter::starten() {
    auswahlFuellen();
}

// Refills the rate box with rates 1 to 4 and the two reason boxes from the settings. If the rates
// cannot be read, it returns before touching any box, so old rates and reasons stay.
void KassenbuchReiter::auswahlFuellen() {
    const Einstellungen& e = m_kasse.einstellungen();
    // Keeps the text shown before the refill, including a typed one that is not in the new list.
    auto fuellen = [](QComboBox* c, const QStringList& eintraege) {
        const QString text = c->currentText();
        c->clear();
        c->addItems(eintraege);
        c->setCurrentText(text);
    };
    QStringList saetze;
    try {
        const TMwStSaetze s = e.MwStSaetzeLesen();
        for (int i = 1; i <= 4; ++i)
            saetze << Regional::locale().toString(s.satz(i).alsDouble());
    } catch (const Fehler&) {
        // A rate being typed on the settings page: the list follows once it is a number.
        return;
    }
    const int index = m_satz->currentIndex();
    m_satz->clear();
    m_satz->addItems(saetze);
    // A box that was empty (index -1) starts at the fourth rate, the same one btn_neueeinlageClick
    // selects.
    m_satz->setCurrentIndex(index >= 0 ? index : 3);
    QStringList ein = e.zeilen(QStringLiteral("me_vorgangeinlagen.Lines")),
                aus = e.zeilen(QStringLiteral("me_vorgangentnahmen.Lines"));
    // Blank lines of the settings lists give no empty choice.
    ein.removeAll(QString());
    aus.removeAll(QString());
    fuellen(m_einlageVorgang, ein);
    fuellen(m_entnahmeVorgang, aus);
}

// Each visit reloads the grid and sums, which also marks the book as shown.
void KassenbuchReiter::betreten() {
    btn_anzeigen_kClick();
    m_beleg->setFocus();
}

// Amounts in the sum fields and the amount field carry a leading space.
void KassenbuchReiter::betragZeigen(QLineEdit* feld, Geld betrag) {
    feld->setText(QLatin1Char(' ') + betrag.text());
}

// The grid follows the nur-Bar box, but the sums on the right come from Kassenbuch::stand and so
// count cash rows only. Setting m_offen here is what lets the entry, counter-entry and export
// buttons act.
void KassenbuchReiter::btn_anzeigen_kClick() {
    const int firma = m_kasse.zustand().Firmennummer;
    Kassenbuch& kb = m_kasse.kassenbuch();
    m_modell->setzen(kb.eintraege(firma, m_von->date(), m_bis->date(), m_nurBar->isChecked()));
    m_offen = true;
    m_grid->resizeColumnsToContents();
    const Kassenstand s = kb.stand(firma, m_von->date(), m_bis->date());
    betragZeigen(m_uebertrag, s.Uebertrag);
    betragZeigen(m_einlagen, s.Einlagen);
    betragZeigen(m_entnahmen, s.Entnahmen);
    betragZeigen(m_kassenstand, s.stand());
}

// m_einlage decides which Kassenbuch method btn_uebernehmenClick calls. The panel turns green with
// the deposit reasons or dark red with the withdrawal reasons.
void KassenbuchReiter::artSetzen(bool einlage) {
    m_einlage = einlage;
    QPalette p = m_panel->palette();
    p.setColor(QPalette::Window, einlage ? kGruen : kDunkelrot);
    p.setColor(QPalette::WindowText, Qt::white);
    m_panel->setPalette(p);
    m_titel->setText(einlage ? QStringLiteral("Einlage erfassen") : QStringLiteral("Entnahme erfassen"));
    m_einlageVorgang->setVisible(einlage);
    m_entnahmeVorgang->setVisible(!einlage);
}

void KassenbuchReiter::btn_neueeinlageClick() {
    if (!m_offen) return;
    artSetzen(true);
    m_beleg->clear();
    m_einlageVorgang->setCurrentText(QString());
    m_entnahmeVorgang->setCurrentText(QString());
    betragZeigen(m_brutto, Geld());
    m_satz->setCurrentIndex(3);
    m_beleg->setFocus();
}

// btn_neueeinlageClick empties the fields and switches to deposit, so artSetzen(false) must follow
// it, not precede it.
void KassenbuchReiter::btn_neueentnahmeClick() {
    if (!m_offen) return;
    btn_neueeinlageClick();
    artSetzen(false);
}

// The checks run before anything is stored: the amount must read as money and not be zero, and the
// rate text must parse. Beleg and reason go to Kassenbuch as typed, and handbuchung trims them.
void KassenbuchReiter::btn_uebernehmenClick() {
    if (!m_offen) return;
    const Geld betrag = EingabeLesen<Geld>(m_brutto->text(), QStringLiteral("Betrag Brutto"));
    if (betrag.istNull()) throw Fehler(QStringLiteral("Bitte einen Betrag eingeben."));
    Prozent satz;
    if (!Prozent::ausText(m_satz->currentText(), satz))
        throw Fehler(QStringLiteral("UST\\Vorsteuer ist keine gültige Zahl!"));
    Kassenbuch& kb = m_kasse.kassenbuch();
    Kassenbucheintrag k;
    try {
        if (m_einlage)
            k = kb.einlage(m_beleg->text(), m_einlageVorgang->currentText(), betrag, satz);
        else
            k = kb.entnahme(m_beleg->text(), m_entnahmeVorgang->currentText(), betrag, satz);
    } catch (...) {
        // On failure the list is reloaded before the error is passed on, so grid and sums show the
        // database's state rather than what was on screen.
        btn_anzeigen_kClick();
        throw;
    }
    btn_anzeigen_kClick();
    // Confirmed and emptied: a second click cannot book the same entry twice.
    const QString art = m_einlage ? QStringLiteral("Einlage") : QStringLiteral("Entnahme");
    // The kind is saved first because btn_neueeinlageClick switches the panel to deposit;
    // artSetzen then restores it, so the next entry is of the same kind.
    const bool einlage = m_einlage;
    btn_neueeinlageClick();
    artSetzen(einlage);
    shell::Meldungen::zeigen(this, QStringLiteral("%1 über %2 gebucht (Kassenbuch Nr. %3).")
                                       .arg(art, betrag.text() + QStringLiteral(" €"))
                                       .arg(k.ID_Kassenbuch));
}

// Nothing happens without a shown book and a current row. Kind and amount for the question are
// worked out as gegenbuchen does it: no income means a withdrawal of the expense amount. Refusals
// (sale entries, counter-entries, entries already reversed) arrive as Fehler from gegenbuchen.
void KassenbuchReiter::btn_gegenbuchungClick() {
    const int zeile = m_grid->currentIndex().row();
    if (!m_offen || zeile < 0 || zeile >= m_modell->eintraege().size()) return;
    // e refers into the model's list and is read only before btn_anzeigen_kClick replaces that
    // list.
    const Kassenbucheintrag& e = m_modell->eintraege().at(zeile);
    const QString art = e.EinnahmenBrutto.istNull() ? QStringLiteral("Entnahme") : QStringLiteral("Einlage");
    const Geld betrag = e.EinnahmenBrutto.istNull() ? e.AusgabenBrutto : e.EinnahmenBrutto;
    if (!shell::Meldungen::frage(this, QStringLiteral("%1 „%2“ über %3 € durch eine Gegenbuchung zurücknehmen?")
                                           .arg(art, e.Vorgang, betrag.text())))
        return;
    Kassenbucheintrag k;
    try {
        k = m_kasse.kassenbuch().gegenbuchen(m_kasse.zustand().Firmennummer, e.ID_Kassenbuch);
    } catch (...) {
        btn_anzeigen_kClick();
        throw;
    }
    btn_anzeigen_kClick();
    shell::Meldungen::zeigen(this, QStringLiteral("Gegenbuchung gebucht (Kassenbuch Nr. %1).").arg(k.ID_Kassenbuch));
}

// A given file name skips the dialog, and an empty book or a cancelled dialog does nothing. The
// dialog proposes Kassenbuch.csv in the data folder.
void KassenbuchReiter::btn_exportAClick(const QString& vorgabe) {
    if (!m_offen || m_modell->rowCount() == 0) return;
    QString datei = vorgabe;
    if (datei.isEmpty())
        datei = QFileDialog::getSaveFileName(this, QStringLiteral("Export Kassenbuch"),
                                             QDir(m_kasse.datenordner()).filePath(QStringLiteral("Kassenbuch.csv")),
                                             QStringLiteral("Text (*.csv *.txt)"));
    if (datei.isEmpty()) return;
    KassenbuchExportieren(*m_modell, datei);
    shell::Meldungen::zeigen(this, QStringLiteral("Export erfolgreich!"));
}

// Focus in paints the field's base aqua, and focus out restores that widget's base colour from the
// application palette. Either way the event then goes on to Reiter's filter.
bool KassenbuchReiter::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (ereignis->type() == QEvent::FocusIn || ereignis->type() == QEvent::FocusOut) {
        auto* w = static_cast<QWidget*>(objekt);
        QPalette p = w->palette();
        p.setColor(QPalette::Base,
                   ereignis->type() == QEvent::FocusIn ? kAqua : QApplication::palette(w).color(QPalette::Base));
        w->setPalette(p);
    }
    return Reiter::eventFilter(objekt, ereignis);
}

} // namespace closing
