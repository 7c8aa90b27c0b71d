/*
 * Builds the tab for daily closings in three splitter panes. The first holds today's receipts,
 * with cancellation, payment-type change, the open report and the closing run with an optional
 * cash count. The second lists the closings of a date range with gross and four VAT totals; the
 * third shows the receipts of the selected closing and a chart by Aussteller. Each refresh builds
 * a fresh Tagesabrechnung over the register's database and settings and pushes its rows into list
 * models. betreten loads everything, selecting a closing reloads the details and the chart, and
 * switching to another tab empties the models.
 */
#include "closing/AbrechnungsReiter.h"
#include "export/DepKnoepfe.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Regional.h"
#include "basis/Tfrm_strings.h"
#include "closing/Abrechnungsberichte.h"
#include "closing/Ausstellerdiagramm.h"
#include "closing/Berichtsausgabe.h"
#include "closing/Bondruck.h"
#include "closing/Bonkorrektur.h"
#include "closing/Listenmodelle.h"
#include "closing/Tfrm_reportzielauswahl.h"
#include "closing/Tfrm_zahlungsart.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <algorithm>

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using namespace basis;

namespace closing {

namespace {

// Sets the object name and returns the same typed pointer, so a widget is created, named and
// stored in one expression.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Every list is read-only and selects one whole row, so currentIndex().row() in the aktueller…
// methods names exactly one record. Each row is one text line plus 6 px high.
QTableView* liste(QAbstractItemModel* modell, const char* name, QWidget* eltern) {
    auto* t = benannt(new QTableView(eltern), name);
    t->setModel(modell);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAlternatingRowColors(false);
    return t;
}

// Columns as wide as their text (measured on the first rows); the last one takes the rest.
void spaltenbreiten(QTableView* t, int spalten) {
    QHeaderView* h = t->horizontalHeader();
    // Measurement is limited to 20 rows so a long list is not scanned whole. Only the first
    // spalten columns are sized; the stretched last section set in liste takes what is left.
    h->setResizeContentsPrecision(20);
    for (int i = 0; i < spalten; ++i)
        h->setSectionResizeMode(i, QHeaderView::ResizeToContents);
}

// Totals are only shown, never typed: read-only, right-aligned and kept out of the focus chain.
QLineEdit* betragsfeld(const char* name, QWidget* eltern) {
    auto* f = benannt(new QLineEdit(eltern), name);
    f->setReadOnly(true);
    f->setAlignment(Qt::AlignRight);
    f->setFocusPolicy(Qt::NoFocus);
    return f;
}

QPushButton* knopf(const char* name, const QString& text, QWidget* eltern) {
    auto* b = benannt(new QPushButton(text, eltern), name);
    b->setMinimumHeight(36);
    return b;
}

// This uses the same pattern as the date edits, so chart titles read like the fields.
QString datum(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// A chart of two hundred bars says nothing: the largest, the rest in one.
QList<Ausstellersumme> groesste(QList<Ausstellersumme> l, int anzahl) {
    // Sorts by amount, largest first; the sort is stable, so equal amounts keep their incoming
    // order. With 20 entries and anzahl 15, uebrige = 20 − 14 = 6: entries 0–13 stay, and 14–19
    // are summed into one bar "übrige 6 Aussteller" with Artikelgruppe -2, giving 15 bars. A list
    // of anzahl entries or fewer comes back sorted but whole.
    std::stable_sort(l.begin(), l.end(),
                     [](const Ausstellersumme& a, const Ausstellersumme& b) { return b.Betrag < a.Betrag; });
    if (l.size() <= anzahl) return l;
    Ausstellersumme rest;
    rest.Artikelgruppe = -2;
    const int uebrige = int(l.size()) - (anzahl - 1);
    rest.Name_AG = QStringLiteral("übrige %1 Aussteller").arg(uebrige);
    for (int i = anzahl - 1; i < l.size(); ++i)
        rest.Menge += l[i].Menge, rest.Betrag += l[i].Betrag;
    l = l.mid(0, anzahl - 1);
    l << rest;
    return l;
}

} // namespace

AbrechnungsReiter::AbrechnungsReiter(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_tagesabrechnung"), QStringLiteral("Tagesabrechnungen"), true, eltern),
      m_kasse(k), m_tagesbons(new Bonlistenmodell("gr_tagesbons", this)),
      m_details(new Bonlistenmodell("gr_tagesabrechnung_details", this)),
      m_abrechnungen(new Abrechnungslistenmodell(this)) {
    // pointSizeF is -1 for a font set in pixels, so 9 pt stands in as the base. skalieren scales
    // from this stored value, never from the current font, so repeated calls don't compound.
    m_basisPunkte = font().pointSizeF() > 0 ? font().pointSizeF() : 9.0;
    auto* haupt = new QHBoxLayout(this);
    haupt->setContentsMargins(4, 4, 4, 4);
    auto* teiler = new QSplitter(Qt::Horizontal, this);
    teiler->addWidget(heuteBereich());
    teiler->addWidget(abrechnungsBereich());
    teiler->addWidget(detailBereich());
    teiler->setStretchFactor(0, 4);
    teiler->setStretchFactor(1, 4);
    teiler->setStretchFactor(2, 5);
    teiler->setSizes({400, 400, 500});
    haupt->addWidget(teiler);
}

// Builds one receipt list with its total field and preview and print buttons, for both the today
// pane and the closing pane. grid and gesamt are written through the references, so the caller's
// members are set before this returns. bon is a member-function pointer called at click time, so
// the buttons act on the row selected then. knopfname suffixes the button names: "heute" gives
// "btn_bonvorschau_heute".
QVBoxLayout* AbrechnungsReiter::bonliste(QGroupBox* gruppe, Bonlistenmodell* modell, const char* listenname,
                                         QTableView*& grid, const char* gesamtname, QLineEdit*& gesamt,
                                         const char* knopfname,
                                         std::optional<Bonzeile> (AbrechnungsReiter::*bon)() const) {
    auto* g = new QVBoxLayout(gruppe);
    grid = liste(modell, listenname, gruppe);
    spaltenbreiten(grid, 3);
    g->addWidget(grid, 1);
    auto* summe = new QHBoxLayout;
    summe->addWidget(new QLabel(QStringLiteral("Gesamt"), gruppe));
    gesamt = betragsfeld(gesamtname, gruppe);
    summe->addWidget(gesamt, 1);
    g->addLayout(summe);
    auto* knoepfe = new QHBoxLayout;
    const QByteArray name(knopfname);
    auto* vorschau = knopf(("btn_bonvorschau_" + name).constData(), QStringLiteral("BON Vorschau"), gruppe);
    auto* drucken = knopf(("btn_bondrucken_" + name).constData(), QStringLiteral("BON drucken"), gruppe);
    connect(vorschau, &QPushButton::clicked, this,
            [this, bon] { shell::sicher(this, [this, bon] { bonAusgeben((this->*bon)(), true); }); });
    connect(drucken, &QPushButton::clicked, this,
            [this, bon] { shell::sicher(this, [this, bon] { bonAusgeben((this->*bon)(), false); }); });
    knoepfe->addWidget(vorschau);
    knoepfe->addWidget(drucken);
    g->addLayout(knoepfe);
    return g;
}

QWidget* AbrechnungsReiter::heuteBereich() {
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* gruppe = new QGroupBox(QStringLiteral("BON's heute "), w);
    QVBoxLayout* g = bonliste(gruppe, m_tagesbons, "gr_tagesbons", m_grTagesbons, "ed_gesamt_heute", m_gesamtHeute,
                              "heute", &AbrechnungsReiter::aktuellerTagesbon);
    m_heuteKnoepfe = new QHBoxLayout;
    g->addLayout(m_heuteKnoepfe);
    // The selected open receipt: cancelled by a counter-receipt, or given another payment type.
    auto* storno = knopf("btn_storno_bon_heute", QStringLiteral("BON-Storno"), gruppe);
    auto* zahlungsart = knopf("btn_zahlungsartaendern", QStringLiteral("ZAÄ"), gruppe);
    zahlungsart->setToolTip(QStringLiteral("Zahlungsart des gewählten BONs ändern"));
    // After a cancellation the list is read again, so the new receipt and total appear. With no
    // row selected, bonwahl() is nullopt and is passed on as such.
    connect(storno, &QPushButton::clicked, this, [this] {
        shell::sicher(this, [this] {
            btn_storno_bon_heuteClick(this, m_kasse, bonwahl());
            tagesbonsNeu();
        });
    });
    connect(zahlungsart, &QPushButton::clicked, this, [this] {
        shell::sicher(this, [this] {
            // The payment-type dialog is created on the first click and kept as a child of the tab
            // for later clicks.
            if (!m_zahlungsart) m_zahlungsart = new Tfrm_zahlungsart(this);
            btn_zahlungsartaendernClick(this, m_kasse, *m_zahlungsart, bonwahl());
            tagesbonsNeu();
        });
    });
    m_heuteKnoepfe->addWidget(storno);
    m_heuteKnoepfe->addWidget(zahlungsart);
    auto* bericht = knopf("btn_tagesabrechnung", QStringLiteral("Tagesabrechnung drucken"), gruppe);
    connect(bericht, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_tagesabrechnungClick(); }); });
    g->addWidget(bericht);
    l->addWidget(gruppe, 1);

    auto* zaehlung = new QHBoxLayout;
    zaehlung->addWidget(new QLabel(QStringLiteral("Gezählter Bargeldbestand:"), w));
    // Left empty, the closing runs without a count; otherwise btn_kassa_abrechnenClick parses the
    // text with EingabeLesen<Geld>.
    m_gezaehlt = benannt(new QLineEdit(w), "ed_bargeld_gezaehlt");
    m_gezaehlt->setPlaceholderText(QStringLiteral("leer: nicht gezählt"));
    m_gezaehlt->setToolTip(QStringLiteral("Das gezählte Bargeld der Kasse. Eine Differenz zum Kassenbuch wird als "
                                          "\"Differenz Soll/Ist\" gebucht und im Abrechnungsbericht gezeigt."));
    zaehlung->addWidget(m_gezaehlt, 1);
    l->addLayout(zaehlung);
    auto* abrechnen = knopf("btn_kassa_abrechnen", QStringLiteral("KASSE ABRECHNEN"), w);
    abrechnen->setMinimumHeight(56);
    QFont f = abrechnen->font();
    f.setBold(true);
    abrechnen->setFont(f);
    connect(abrechnen, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_kassa_abrechnenClick(); }); });
    l->addWidget(abrechnen);
    m_kassenbuchBereich = new QVBoxLayout;
    l->addLayout(m_kassenbuchBereich);
    return w;
}

QWidget* AbrechnungsReiter::abrechnungsBereich() {
    auto* gruppe = new QGroupBox(QStringLiteral("Tagesabrechnungen"), this);
    auto* g = new QVBoxLayout(gruppe);
    auto* zeitraum = new QGridLayout;
    m_von = benannt(new QDateEdit(gruppe), "ed_vondatum");
    m_bis = benannt(new QDateEdit(gruppe), "ed_bisdatum");
    for (QDateEdit* d : {m_von, m_bis}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    zeitraum->addWidget(new QLabel(QStringLiteral("von"), gruppe), 0, 0);
    zeitraum->addWidget(m_von, 0, 1);
    zeitraum->addWidget(new QLabel(QStringLiteral("bis"), gruppe), 1, 0);
    zeitraum->addWidget(m_bis, 1, 1);
    auto* neu = knopf("btn_neuanzeigen", QStringLiteral("neu anzeigen"), gruppe);
    connect(neu, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_neuanzeigenClick(); }); });
    zeitraum->addWidget(neu, 0, 2, 2, 1);
    // The register filter: always this register.
    m_kassafilter = benannt(new QLineEdit(gruppe), "ed_kassafilter");
    m_kassafilter->setVisible(false);
    g->addLayout(zeitraum);
    m_grAbrechnungen = liste(m_abrechnungen, "gr_tagesabrechnungen", gruppe);
    spaltenbreiten(m_grAbrechnungen, 2);
    // Choosing another closing reloads its receipts, its total and the chart.
    connect(m_grAbrechnungen->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { shell::sicher(this, [this] { abrechnungGewaehlt(); }); });
    g->addWidget(m_grAbrechnungen, 1);
    auto* summen = new QGridLayout;
    summen->addWidget(new QLabel(QStringLiteral("Gesamt"), gruppe), 0, 0);
    m_gesamtAbrechnungen = betragsfeld("ed_gesamt_tagesabrechnungen", gruppe);
    summen->addWidget(m_gesamtAbrechnungen, 0, 1);
    // There are four VAT groups; field i shows s.mwst(i) in abrechnungenNeu, and u'A' + i labels
    // them "USt A" to "USt D".
    const char* ustNamen[] = {"ed_mwsta_ue", "ed_mwstb_ue", "ed_mwstc_ue", "ed_mwstd_ue"};
    for (int i = 0; i < 4; ++i) {
        summen->addWidget(new QLabel(QStringLiteral("USt %1").arg(QChar(u'A' + i)), gruppe), 1 + i, 0);
        m_ust[i] = betragsfeld(ustNamen[i], gruppe);
        summen->addWidget(m_ust[i], 1 + i, 1);
    }
    g->addLayout(summen);
    auto* bericht = knopf("btn_tagesabrechnungen", QStringLiteral("Abrechnungen drucken"), gruppe);
    connect(bericht, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_tagesabrechnungenClick(); }); });
    g->addWidget(bericht);
    // The tax office's export of the closings shown ("FA" in the Austrian mode, "DEP Export").
    g->addWidget(new exporte::DepKnoepfe(
        m_kasse,
        [this] {
            return std::optional<exporte::Listenzeitraum>(exporte::Listenzeitraum{m_von->date(), m_bis->date()});
        },
        gruppe));
    return gruppe;
}

QWidget* AbrechnungsReiter::detailBereich() {
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* gruppe = new QGroupBox(QStringLiteral("BON's zu Tagesabrechnung"), w);
    QVBoxLayout* g = bonliste(gruppe, m_details, "gr_tagesabrechnung_details", m_grDetails, "ed_gesamt_tagesabrechnung",
                              m_gesamtAbrechnung, "abrechnung", &AbrechnungsReiter::aktuellerAbrechnungsbon);
    auto* bericht = knopf("btn_tagesabrechnung_w", QStringLiteral("Tagesabrechnung wiederholen"), gruppe);
    connect(bericht, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_tagesabrechnung_wClick(); }); });
    g->addWidget(bericht);
    l->addWidget(gruppe, 3);

    // The checkbox switches the chart between the selected closing and the whole date range;
    // toggling redraws it at once.
    m_diagramm = new Ausstellerdiagramm(w);
    m_diagrammZeitraum =
        benannt(new QCheckBox(QStringLiteral("Verkauf nach Aussteller im ganzen Zeitraum"), w), "cb_diagrammzeitraum");
    connect(m_diagrammZeitraum, &QCheckBox::toggled, this,
            [this] { shell::sicher(this, [this] { diagrammZeigen(); }); });
    l->addWidget(m_diagrammZeitraum);
    l->addWidget(m_diagramm, 2);
    return w;
}

// With a 9 pt base, factor 1.5 gives 13.5 pt, and factor 0.5 gives 4.5, which the clamp raises to
// 8 pt. Child widgets inherit the font unless they set their own.
void AbrechnungsReiter::skalieren(double faktor) {
    QFont f = font();
    f.setPointSizeF(std::clamp(m_basisPunkte * faktor, 8.0, 48.0));
    setFont(f);
}

void AbrechnungsReiter::betragZeigen(QLineEdit* feld, Geld betrag) {
    feld->setText(Regional::waehrung(betrag, m_kasse.zustand().Waehrungssymbol));
}

std::optional<Bonzeile> AbrechnungsReiter::aktuellerTagesbon() const {
    // row() is -1 when there is no current index. The upper check covers an index the model no
    // longer has rows for.
    const int z = m_grTagesbons->currentIndex().row();
    if (z < 0 || z >= m_tagesbons->zeilen().size()) return std::nullopt;
    return m_tagesbons->zeilen().at(z);
}

std::optional<Bonwahl> AbrechnungsReiter::bonwahl() const {
    const std::optional<Bonzeile> b = aktuellerTagesbon();
    if (!b) return std::nullopt;
    // Only the receipt's key and its current payment type go to the cancel and payment-change
    // handlers.
    return Bonwahl{b->Firma, b->Periode_bv, b->Barverkauf_nr, b->Zahlungsart};
}

std::optional<Bonzeile> AbrechnungsReiter::aktuellerAbrechnungsbon() const {
    const int z = m_grDetails->currentIndex().row();
    if (z < 0 || z >= m_details->zeilen().size()) return std::nullopt;
    return m_details->zeilen().at(z);
}

std::optional<Abrechnungskopf> AbrechnungsReiter::aktuelleAbrechnung() const {
    const int z = m_grAbrechnungen->currentIndex().row();
    if (z < 0 || z >= m_abrechnungen->zeilen().size()) return std::nullopt;
    return m_abrechnungen->zeilen().at(z);
}

// Totals are zeroed first, so no figure from the last visit stands while the lists load. The
// default range is the last 30 days up to today. The register filter must be set before
// abrechnungenNeu, which reads it.
void AbrechnungsReiter::betreten() {
    for (QLineEdit* f :
         {m_gesamtHeute, m_gesamtAbrechnungen, m_gesamtAbrechnung, m_ust[0], m_ust[1], m_ust[2], m_ust[3]})
        betragZeigen(f, Geld());
    const QDate heute = QDate::currentDate();
    m_von->setDate(heute.addDays(-30));
    m_bis->setDate(heute);
    m_kassafilter->setText(QString::number(m_kasse.zustand().Kassennummer));
    tagesbonsNeu();
    abrechnungenNeu();
}

void AbrechnungsReiter::tagesbonsNeu() {
    Tagesabrechnung t(m_kasse.datenbank(), m_kasse.einstellungen());
    const int firma = m_kasse.zustand().Firmennummer, kassa = m_kasse.zustand().Kassennummer;
    // The cashier looks for the receipt just made: newest first, whatever its payment type.
    QList<Bonzeile> bons = t.Tagesbons(firma, kassa);
    // The newest Erfassung comes first, and equal times fall back to the higher number, so 18
    // comes before 17. The first row is then selected, so preview and print act on the latest
    // receipt without a click.
    std::stable_sort(bons.begin(), bons.end(), [](const Bonzeile& a, const Bonzeile& b) {
        return a.Erfassung != b.Erfassung ? a.Erfassung > b.Erfassung : a.Barverkauf_nr > b.Barverkauf_nr;
    });
    m_tagesbons->setzen(bons);
    if (!m_tagesbons->zeilen().isEmpty()) m_grTagesbons->setCurrentIndex(m_tagesbons->index(0, 0));
    // The total comes from its own query, SummeOffeneBons, not from adding up the listed rows.
    betragZeigen(m_gesamtHeute, t.SummeOffeneBons(firma, kassa));
}

void AbrechnungsReiter::abrechnungenNeu() {
    Tagesabrechnung t(m_kasse.datenbank(), m_kasse.einstellungen());
    // kassa is used as both ends of the register range, so only this register's closings are
    // listed.
    const int firma = m_kasse.zustand().Firmennummer, kassa = m_kassafilter->text().toInt();
    m_abrechnungen->setzen(t.Tagesabrechnungen(firma, kassa, kassa, m_von->date(), m_bis->date()));
    if (!m_abrechnungen->zeilen().isEmpty())
        m_grAbrechnungen->setCurrentIndex(m_abrechnungen->index(0, 0));
    else
        abrechnungGewaehlt();
    const TAbrechnungsSummen s = t.SummeTagesabrechnungen(firma, kassa, kassa, m_von->date(), m_bis->date());
    betragZeigen(m_gesamtAbrechnungen, s.Brutto);
    for (int i = 0; i < 4; ++i)
        betragZeigen(m_ust[i], s.mwst(i));
}

void AbrechnungsReiter::abrechnungGewaehlt() {
    Tagesabrechnung t(m_kasse.datenbank(), m_kasse.einstellungen());
    const std::optional<Abrechnungskopf> k = aktuelleAbrechnung();
    // No selected closing gives an empty detail list and a zero total. Otherwise the key Firma,
    // Kassa and Tagesabrechnung selects the closing's receipts.
    m_details->setzen(k ? t.TagesabrechnungDetails(k->Firma, k->Kassa, k->Tagesabrechnung) : QList<Bonzeile>());
    if (!m_details->zeilen().isEmpty()) m_grDetails->setCurrentIndex(m_details->index(0, 0));
    betragZeigen(m_gesamtAbrechnung,
                 k ? t.SummeTagesabrechnung(k->Firma, k->Kassa, k->Tagesabrechnung).Brutto : Geld());
    diagrammZeigen();
}

// Both modes cut the data to 15 bars with groesste. With the box unchecked and no closing
// selected, the chart is drawn empty under a plain title.
void AbrechnungsReiter::diagrammZeigen() {
    Tagesabrechnung t(m_kasse.datenbank(), m_kasse.einstellungen());
    const int firma = m_kasse.zustand().Firmennummer, kassa = m_kassafilter->text().toInt();
    m_diagramm->waehrungSetzen(m_kasse.zustand().Waehrungssymbol);
    if (m_diagrammZeitraum->isChecked()) {
        m_diagramm->zeigen(
            groesste(t.AusstellerDesZeitraums(firma, kassa, kassa, m_von->date(), m_bis->date()), 15),
            QStringLiteral("Verkauf nach Aussteller %1 bis %2").arg(datum(m_von->date()), datum(m_bis->date())));
        return;
    }
    const std::optional<Abrechnungskopf> k = aktuelleAbrechnung();
    if (!k) {
        m_diagramm->zeigen({}, QStringLiteral("Verkauf nach Aussteller"));
        return;
    }
    m_diagramm->zeigen(groesste(t.AusstellerDerTagesabrechnung(k->Firma, k->Kassa, k->Tagesabrechnung), 15),
                       QStringLiteral("Verkauf nach Aussteller, Abrechnung Nr. %1 vom %2")
                           .arg(k->TagesabrechnungNummer)
                           .arg(datum(k->Tagesabrechnung.date())));
}

void AbrechnungsReiter::hideEvent(QHideEvent* e) {
    shell::Reiter::hideEvent(e);
    if (e->spontaneous()) return; // the window was minimised, not another tab chosen
    // Another tab: the lists close (the next visit reads them again).
    m_tagesbons->setzen({});
    m_details->setzen({});
    m_abrechnungen->setzen({});
}

// Nothing happens when no receipt is selected. Printer, paper and feed come from the settings
// texts cb_drucker, cb_papier and cb_zufuhr. A receipt that is not found throws Fehler with sm_58,
// up into the shell::sicher wrapper of the click; a hint from the print run is only shown.
void AbrechnungsReiter::bonAusgeben(const std::optional<Bonzeile>& bon, bool vorschau) {
    if (!bon) return;
    const Einstellungen& e = m_kasse.einstellungen();
    Bonauftrag a;
    a.firma = bon->Firma, a.periode = bon->Periode_bv, a.nummer = bon->Barverkauf_nr;
    a.drucker = e.text(QStringLiteral("cb_drucker.Text"));
    a.papier = e.text(QStringLiteral("cb_papier.Text"));
    a.zufuhr = e.text(QStringLiteral("cb_zufuhr.Text"));
    a.vorschau = vorschau;
    const Bonergebnis r = m_kasse.bondruck().ausgeben(a);
    if (!r.gefunden) throw Fehler(Tfrm_strings::text("sm_58"));
    if (!r.hinweis.isEmpty()) shell::Meldungen::fehler(this, r.hinweis);
}

void AbrechnungsReiter::btn_kassa_abrechnenClick() {
    // The count is parsed before the confirmation, so a mistyped amount throws, naming the field,
    // and nothing is asked or closed. Blank or whitespace-only text means not counted.
    std::optional<Geld> gezaehlt;
    if (!m_gezaehlt->text().trimmed().isEmpty())
        gezaehlt = EingabeLesen<Geld>(m_gezaehlt->text(), QStringLiteral("Gezählter Bargeldbestand"));
    if (!shell::Meldungen::frage(this, Tfrm_strings::text("sm_44"), QString())) return;
    const Tagesabrechnung::Lauf l = m_kasse.kasseAbrechnen(QDateTime::currentDateTime(), gezaehlt);
    // The field is cleared once kasseAbrechnen has returned, even after an error, so the count
    // does not carry over to the next run.
    m_gezaehlt->clear();
    // The lists show what is stored, whatever happened.
    tagesbonsNeu();
    abrechnungenNeu();
    // The error is shown first, and only a run that actually closed goes on to the message and the
    // report.
    if (!l.fehler.isEmpty()) shell::Meldungen::fehler(this, l.fehler);
    if (!l.abgerechnet) return;
    // A run over zero receipts ends with a note and prints no report.
    if (l.ergebnis.belege == 0) {
        shell::Meldungen::zeigen(this, QStringLiteral("Keine offenen BONs: es gab nichts abzurechnen."));
        return;
    }
    // The owner sees what the closing did, and its report comes out at once.
    QString text =
        QStringLiteral("Tagesabrechnung Nr. %1 abgeschlossen: %2 BONs.").arg(l.ergebnis.nummer).arg(l.ergebnis.belege);
    // The key of the new closing is built from the run's number and time, and bargeld reads its
    // target and counted cash. A count of 312,40 against a target of 320,00 gives −7,60, shown as
    // "-7,60 €" with the symbol after.
    const Abrechnungskopf kopf{m_kasse.zustand().Firmennummer, m_kasse.zustand().Kassennummer, l.ergebnis.nummer,
                               l.ergebnis.zeit};
    const Tagesabrechnung::Bargeld bargeld =
        Tagesabrechnung(m_kasse.datenbank(), m_kasse.einstellungen()).bargeld(kopf);
    if (bargeld.soll && bargeld.gezaehlt) {
        const Geld differenz = *bargeld.gezaehlt - *bargeld.soll;
        text += differenz.istNull()
                    ? QStringLiteral("\rDer gezählte Bargeldbestand stimmt mit dem Kassenbuch überein.")
                    : QStringLiteral("\rKassendifferenz %1 als \"Differenz Soll/Ist\" ins Kassenbuch gebucht.")
                          .arg(Regional::waehrung(differenz, m_kasse.zustand().Waehrungssymbol));
    }
    shell::Meldungen::zeigen(this, text);
    // The report of the new closing goes out at once through TagesabrechnungW, the template used
    // to repeat a closing report.
    Abrechnungsberichte b(m_kasse.datenbank(), m_kasse.einstellungen(), m_kasse.zustand(),
                          m_kasse.bondruck().vorlagen(), m_kasse.drucksystem());
    berichtAusgeben(m_kasse, this, Vorlage::TagesabrechnungW, b.abrechnung(kopf), false);
}

// The single-closing total is zeroed first; abrechnungenNeu then reloads the list, the range
// totals and the selection.
void AbrechnungsReiter::btn_neuanzeigenClick() {
    betragZeigen(m_gesamtAbrechnung, Geld());
    abrechnungenNeu();
}

void AbrechnungsReiter::btn_tagesabrechnungClick() {
    // A result of 0 from fragen cancels; the choice reaches berichtAusgeben only as the flag ziel
    // == 2.
    const int ziel = Tfrm_reportzielauswahl::fragen(this);
    if (ziel == 0) return;
    Abrechnungsberichte b(m_kasse.datenbank(), m_kasse.einstellungen(), m_kasse.zustand(),
                          m_kasse.bondruck().vorlagen(), m_kasse.drucksystem());
    berichtAusgeben(
        m_kasse, this, Vorlage::Tagesabrechnung,
        b.offen(m_kasse.zustand().Firmennummer, m_kasse.zustand().Kassennummer, QDateTime::currentDateTime()),
        ziel == 2, true);
}

void AbrechnungsReiter::btn_tagesabrechnung_wClick() {
    const int ziel = Tfrm_reportzielauswahl::fragen(this);
    if (ziel == 0) return;
    Abrechnungsberichte b(m_kasse.datenbank(), m_kasse.einstellungen(), m_kasse.zustand(),
                          m_kasse.bondruck().vorlagen(), m_kasse.drucksystem());
    const std::optional<Abrechnungskopf> k = aktuelleAbrechnung();
    // With no closing selected, berichtAusgeben receives nullopt.
    berichtAusgeben(m_kasse, this, Vorlage::TagesabrechnungW, k ? b.abrechnung(*k) : std::nullopt, ziel == 2, true);
}

void AbrechnungsReiter::btn_tagesabrechnungenClick() {
    const int ziel = Tfrm_reportzielauswahl::fragen(this);
    if (ziel == 0) return;
    // The range report goes out only when the setting "cb_bondrucktagesabrechnungen.Checked" is
    // on. The setting is checked after the target was chosen; if it is off, the click ends without
    // a message.
    if (!m_kasse.einstellungen().an(QStringLiteral("cb_bondrucktagesabrechnungen.Checked"))) return;
    Abrechnungsberichte b(m_kasse.datenbank(), m_kasse.einstellungen(), m_kasse.zustand(),
                          m_kasse.bondruck().vorlagen(), m_kasse.drucksystem());
    const int kassa = m_kassafilter->text().toInt();
    berichtAusgeben(m_kasse, this, Vorlage::TagesabrechnungW,
                    b.zeitraum(m_kasse.zustand().Firmennummer, kassa, kassa, m_von->date(), m_bis->date()), ziel == 2,
                    true);
}

} // namespace closing
