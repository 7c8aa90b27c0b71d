/*
 * Maintains the register's articles: a sortable grid from Artikelpflege, filtered by a hidden
 * search field that the letter keys set, and a form below that edits the selected or a new
 * article. Opened by pflegen it only maintains; opened by waehlen it also offers a button that
 * hands the chosen article number back. The state Anzeigen, Einfuegen or Bearbeiten marks a
 * pending change in m_aktuell, with m_alt holding the stored record it came from; listeLaden
 * reloads and returns to Anzeigen, so sorting, filtering and moving rows post a pending change
 * first. m_fuellen is set while code fills the grid or fields so their signals are not taken as
 * edits.
 */
#include "masterdata/Tfrm_artikelzuordnen.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace basis;

namespace masterdata {

// The grid's rows: number, name, price, barcode.
class Artikelmodell : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // A full reset: the view loses its current index, so listeLaden sets it again afterwards.
    void setzen(QList<Artikellistenzeile> zeilen) {
        beginResetModel();
        m_zeilen = std::move(zeilen);
        endResetModel();
    }
    const QList<Artikellistenzeile>& zeilen() const { return m_zeilen; }
    // A flat table: a valid parent has no rows or columns below it.
    int rowCount(const QModelIndex& i = {}) const override { return i.isValid() ? 0 : int(m_zeilen.size()); }
    int columnCount(const QModelIndex& i = {}) const override { return i.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& i, int rolle) const override {
        const Artikellistenzeile& z = m_zeilen.at(i.row());
        // Only the price column is right-aligned; any other role but display gives an empty value.
        if (rolle == Qt::TextAlignmentRole && i.column() == 2) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (rolle != Qt::DisplayRole) return {};
        switch (i.column()) {
        case 0:
            return z.Artikel;
        case 1:
            return z.Name_AR;
        case 2:
            return z.Preis1.text();
        default:
            return z.EANCode;
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int rolle) const override {
        if (o != Qt::Horizontal || rolle != Qt::DisplayRole) return {};
        // Indexed by the section, which columnCount keeps to 0..3.
        static const char* const titel[] = {"Artikel", "Bezeichnung", "Preis1", "EANCode"};
        return QLatin1String(titel[s]);
    }

private:
    QList<Artikellistenzeile> m_zeilen;
};

namespace {

QPushButton* knopf(const char* name, const QString& text, QWidget* eltern) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumHeight(34);
    return b;
}

// Button colours to choose from (Windows colour values 0x00BBGGRR).
const struct {
    const char* name;
    int wert;
} kFarben[] = {{"Silber", 12632256},   {"Weiß", 16777215}, {"Gelb", 65535},       {"Orange", 33023},
               {"Rot", 255},           {"Rosa", 16761087}, {"Hellgrün", 8454016}, {"Grün", 32768},
               {"Hellblau", 16776960}, {"Blau", 16711680}, {"Lila", 16711808},    {"Braun", 4210816}};

// Reads the value as 0x00BBGGRR with red in the low byte. Example: 255 gives red 255, green 0,
// blue 0.
QIcon farbfeld(int farbe) {
    QPixmap p(16, 16);
    p.fill(QColor(farbe & 0xFF, (farbe >> 8) & 0xFF, (farbe >> 16) & 0xFF));
    return QIcon(p);
}

} // namespace

Tfrm_artikelzuordnen::Tfrm_artikelzuordnen(shell::Kasse& kasse, bool waehlen, QWidget* eltern)
    : QDialog(eltern), m_kasse(kasse), m_pflege(kasse.datenbank(), kasse.einstellungen()),
      m_aussteller(kasse.datenbank()), m_modell(new Artikelmodell(this)) {
    setObjectName(QStringLiteral("Tfrm_artikelzuordnen"));
    setWindowTitle(QStringLiteral("Artikel anlegen und verwalten"));
    resize(1000, 680);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gr_artikeldaten"));
    m_grid->setModel(m_modell);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(QStringLiteral("QTableView{alternate-background-color:#e9f5e9;}")); // 15332329
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(29);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    // A header click re-sorts, if Artikelpflege allows that column.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int s) { shell::sicher(this, [this, s] { gr_artikeldatenTitleBtnClick(s); }); });
    // Current-row changes made by listeLaden run under m_fuellen and are skipped; only a user's
    // move reaches zeileGewaehlt.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_fuellen) shell::sicher(this, [this] { zeileGewaehlt(); });
    });

    // The letter keys: one handler for all, told apart by the tag. Three to a row, each a fingertip
    // large; should they still not fit the screen, they scroll and the list keeps its room.
    auto* rollen = new QScrollArea(this);
    rollen->setObjectName(QStringLiteral("sb_filter"));
    rollen->setFrameShape(QFrame::NoFrame);
    rollen->setWidgetResizable(true);
    rollen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* filter = new QWidget(rollen);
    filter->setObjectName(QStringLiteral("pnl_filter"));
    auto* fl = new QGridLayout(filter);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(2);
    // Tags 1..26 are A..Z and 27 is Alle. Places follow (tag-1)/3 and (tag-1)%3, so tag 27 sits in
    // row 8, column 2.
    for (int tag = 1; tag <= 27; ++tag) {
        const QString text = tag <= 26 ? QString(QChar(u'A' + tag - 1)) : QStringLiteral("Alle");
        auto* b = new QPushButton(text, filter);
        b->setObjectName(QStringLiteral("F%1").arg(tag));
        b->setProperty("tag", tag);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(60, 44);
        connect(b, &QPushButton::clicked, this, [this, tag] { shell::sicher(this, [this, tag] { F1Click(tag); }); });
        fl->addWidget(b, (tag - 1) / 3, (tag - 1) % 3);
    }
    // An empty stretching row below the keys keeps them packed at the top.
    fl->setRowStretch(fl->rowCount(), 1);
    rollen->setWidget(filter);
    // Wide enough for the keys plus a vertical scroll bar, since the horizontal one is off.
    rollen->setMinimumWidth(filter->minimumSizeHint().width() +
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, rollen));
    m_suche = new QLineEdit(this);
    m_suche->setObjectName(QStringLiteral("ed_artikelsuche"));
    // Never shown; its text is the filter the letter keys set, and each change of it reloads the
    // list.
    m_suche->setVisible(false);
    connect(m_suche, &QLineEdit::textChanged, this, [this] {
        shell::sicher(this, [this] {
            // A pending change is stored before the filter changes, as listeLaden would drop it;
            // the current article stays selected if it is still listed.
            if (m_zustand != Zustand::Anzeigen) posten();
            listeLaden(aktuelleNummer());
        });
    });

    auto* neu = knopf("btn_neu", QStringLiteral("neuer Artikel"), this);
    auto* uebernehmen = knopf("btn_uebernehmen", QStringLiteral("Übernehmen"), this);
    auto* loeschen = knopf("btn_loeschen", QStringLiteral("Artikel löschen"), this);
    auto* abbrechen = knopf("btn_abbrechen", QStringLiteral("Abbrechen"), this);
    auto* schliessen = knopf("btn_cancel", QStringLiteral("Schliessen"), this);
    m_uebergeben = knopf("btn_uebergeben", QStringLiteral("Artikel übergeben"), this);
    // The hand-over button is made in both modes but shown only when opened by waehlen.
    m_uebergeben->setVisible(waehlen);
    // Kept so btn_uebernehmenClick can move focus back to it.
    m_neu = neu;
    connect(neu, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_neuClick(); }); });
    connect(uebernehmen, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_uebernehmenClick(); }); });
    connect(loeschen, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_loeschenClick(); }); });
    connect(abbrechen, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_abbrechenClick(); }); });
    connect(m_uebergeben, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_uebergebenClick(); }); });
    // Schliessen goes through reject and done, which drops any pending change.
    connect(schliessen, &QPushButton::clicked, this, &QDialog::reject);

    auto* knoepfe = new QHBoxLayout;
    for (QPushButton* b : {neu, uebernehmen, loeschen, abbrechen, m_uebergeben, schliessen})
        knoepfe->addWidget(b);

    auto* links = new QVBoxLayout;
    links->addWidget(m_grid, 1);
    links->addWidget(felderBauen());
    links->addLayout(knoepfe);
    auto* l = new QHBoxLayout(this);
    l->addLayout(links, 1);
    l->addWidget(rollen);
}

Tfrm_artikelzuordnen::~Tfrm_artikelzuordnen() = default;

QWidget* Tfrm_artikelzuordnen::felderBauen() {
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    auto zeile = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        // textEdited fires only on typing, not on setText in zeigen, so these fields need no
        // m_fuellen check.
        connect(e, &QLineEdit::textEdited, this, [this] { bearbeitet(); });
        return e;
    };
    m_nummer = zeile("ed_buttontext1");
    m_nummer->setMaxLength(15);
    m_name = zeile("ed_buttontext2");
    m_name->setMaxLength(50);
    m_preis = zeile("DBEdit4");
    m_preis->setAlignment(Qt::AlignRight);
    // Leaving the price field lets DBEdit4Exit act on the entered price while inserting.
    connect(m_preis, &QLineEdit::editingFinished, this, [this] { shell::sicher(this, [this] { DBEdit4Exit(); }); });
    m_barcode = zeile("ed_barcode");
    m_barcode->setMaxLength(50);
    // Return in the barcode field lets ed_barcodeKeyDown replace a scale barcode with the code it
    // yields.
    connect(m_barcode, &QLineEdit::returnPressed, this,
            [this] { shell::sicher(this, [this] { ed_barcodeKeyDown(); }); });
    m_knopf1 = zeile("ed_knopftext1");
    m_knopf1->setMaxLength(50);
    m_knopf2 = zeile("ed_knopftext2");
    m_knopf2->setMaxLength(50);

    m_mwst = new QComboBox(this);
    m_mwst->setObjectName(QStringLiteral("ed_mwst"));
    m_gruppe = new QComboBox(this);
    m_gruppe->setObjectName(QStringLiteral("ed_gruppe"));
    m_gruppe->setMaxVisibleItems(8);
    m_farbe = new QComboBox(this);
    m_farbe->setObjectName(QStringLiteral("cb_farbe"));
    for (const auto& f : kFarben)
        m_farbe->addItem(farbfeld(f.wert), QString::fromUtf8(f.name), f.wert);
    for (QComboBox* c : {m_mwst, m_gruppe, m_farbe})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { bearbeitet(); });

    m_platz = new QSpinBox(this);
    m_platz->setObjectName(QStringLiteral("ed_reihenfolge"));
    // -1 is allowed and, per the tooltip, means no button.
    m_platz->setRange(-1, 99999);
    m_platz->setToolTip(QStringLiteral("Platz des Knopfes auf den Seiten des Ausstellers (ab 1; -1: kein Knopf)"));
    m_favoritenplatz = new QSpinBox(this);
    m_favoritenplatz->setObjectName(QStringLiteral("ed_favoritenreihenfolge"));
    m_favoritenplatz->setRange(-1, 99999);
    m_favorit = new QCheckBox(QStringLiteral("Favorit"), this);
    m_favorit->setObjectName(QStringLiteral("cb_favorit"));
    connect(m_platz, &QSpinBox::valueChanged, this, [this] { bearbeitet(); });
    connect(m_favoritenplatz, &QSpinBox::valueChanged, this, [this] { bearbeitet(); });
    connect(m_favorit, &QCheckBox::toggled, this, [this] { bearbeitet(); });

    auto beschriftet = [g, this](int r, int c, const QString& text, QWidget* feld) {
        g->addWidget(new QLabel(text, this), r, c);
        g->addWidget(feld, r, c + 1);
    };
    beschriftet(0, 0, QStringLiteral("Artikelnummer"), m_nummer);
    beschriftet(0, 2, QStringLiteral("Bezeichnung"), m_name);
    beschriftet(1, 0, QStringLiteral("Preis "), m_preis);
    beschriftet(1, 2, QStringLiteral("MWST"), m_mwst);
    beschriftet(2, 0, QStringLiteral("Aussteller"), m_gruppe);
    beschriftet(2, 2, QStringLiteral("Barcode"), m_barcode);
    beschriftet(3, 0, QStringLiteral("Knopftext 1"), m_knopf1);
    beschriftet(3, 2, QStringLiteral("Knopftext 2"), m_knopf2);
    beschriftet(4, 0, QStringLiteral("Platz in der Gruppe"), m_platz);
    beschriftet(4, 2, QStringLiteral("Knopffarbe"), m_farbe);
    g->addWidget(m_favorit, 5, 0);
    beschriftet(5, 2, QStringLiteral("Platz bei Favoriten"), m_favoritenplatz);
    // The two field columns share the spare width.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return w;
}

void Tfrm_artikelzuordnen::pflegen(shell::Kasse& kasse, QWidget* eltern) {
    Tfrm_artikelzuordnen f(kasse, false, eltern);
    f.exec();
}

// Returns "-1" when the dialog closed without an article handed over.
QString Tfrm_artikelzuordnen::waehlen(shell::Kasse& kasse, QWidget* eltern) {
    Tfrm_artikelzuordnen f(kasse, true, eltern);
    f.exec();
    return f.gewaehlt().isEmpty() ? QStringLiteral("-1") : f.gewaehlt();
}

void Tfrm_artikelzuordnen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The choice lists are filled on the first show only.
    if (m_gezeigt) return;
    m_gezeigt = true;
    shell::sicher(this, [this] {
        // The list shows the rates, the field keeps the rate's index 1..4.
        m_fuellen = true;
        m_mwst->clear();
        for (const char* k : {"ed_mwst_a.Text", "ed_mwst_b.Text", "ed_mwst_c.Text", "ed_mwst_d.Text"})
            m_mwst->addItem(m_kasse.einstellungen().text(QLatin1String(k)));
        m_gruppe->clear();
        for (const Aussteller& a : m_aussteller.liste())
            m_gruppe->addItem(a.Name_AG, a.Artikelgruppe);
        m_fuellen = false;
        // Selects the first article, as no number is asked for.
        listeLaden(QString());
    });
}

QString Tfrm_artikelzuordnen::aktuelleNummer() const {
    const QModelIndex i = m_grid->currentIndex();
    // Empty when the grid has no current row, as on an empty list.
    return i.isValid() ? m_modell->zeilen().at(i.row()).Artikel : QString();
}

void Tfrm_artikelzuordnen::listeLaden(const QString& auswahl) {
    m_fuellen = true;
    // The rows come from the store, filtered by the search text and sorted by m_sortierung.
    m_modell->setzen(m_pflege.liste(m_suche->text(), m_sortierung));
    // The first row is the default; the loop moves to the row whose number equals auswahl.
    // Example: auswahl "17" missing from a list filtered to "B" keeps row 0; an empty list gives
    // -1.
    int zeile = m_modell->rowCount() > 0 ? 0 : -1;
    for (int i = 0; i < m_modell->rowCount() && !auswahl.isEmpty(); ++i)
        if (m_modell->zeilen().at(i).Artikel == auswahl) zeile = i;
    if (zeile >= 0) {
        // Under m_fuellen this does not reach zeileGewaehlt; the record is read below instead.
        m_grid->setCurrentIndex(m_modell->index(zeile, 0));
        m_grid->scrollTo(m_modell->index(zeile, 0));
    }
    m_fuellen = false;
    // Any pending edit is dropped here, so callers that must keep it post first.
    m_zustand = Zustand::Anzeigen;
    // m_alt is the stored record freshly read, or none on an empty list; m_aktuell is the copy the
    // fields edit.
    m_alt = zeile >= 0 ? m_pflege.lesen(m_modell->zeilen().at(zeile).Artikel) : std::nullopt;
    m_aktuell = m_alt.value_or(Kassenartikel{});
    zeigen();
}

void Tfrm_artikelzuordnen::zeigen() {
    m_fuellen = true;
    m_nummer->setText(m_aktuell.Artikel);
    m_name->setText(m_aktuell.Name_AR);
    m_preis->setText(m_aktuell.Preis[0].text());
    m_barcode->setText(m_aktuell.EANCode);
    m_knopf1->setText(m_aktuell.Buttontext1);
    m_knopf2->setText(m_aktuell.Buttontext2);
    // MWST 1..4 maps to list rows 0..3; values outside are clamped, so 0 shows the first rate and
    // 7 the fourth.
    m_mwst->setCurrentIndex(std::clamp(m_aktuell.MWST, 1, 4) - 1);
    int g = m_gruppe->findData(m_aktuell.Artikelgruppe);
    // A group number missing from the list is added as an item showing the number, so the record
    // keeps it when stored back.
    if (g < 0) {
        m_gruppe->addItem(QString::number(m_aktuell.Artikelgruppe), m_aktuell.Artikelgruppe);
        g = m_gruppe->count() - 1;
    }
    m_gruppe->setCurrentIndex(g);
    int f = m_farbe->findData(m_aktuell.ButtonFarbe);
    // A colour not among kFarben gets an "eigene" item, for the same reason.
    if (f < 0) {
        m_farbe->addItem(farbfeld(m_aktuell.ButtonFarbe), QStringLiteral("eigene"), m_aktuell.ButtonFarbe);
        f = m_farbe->count() - 1;
    }
    m_farbe->setCurrentIndex(f);
    m_platz->setValue(m_aktuell.ReihenfolgeInGruppe);
    m_favorit->setChecked(m_aktuell.IstFavorit);
    m_favoritenplatz->setValue(m_aktuell.Favoritenreihenfolge);
    m_fuellen = false;
}

void Tfrm_artikelzuordnen::bearbeitet() {
    if (m_fuellen) return;
    if (m_zustand == Zustand::Anzeigen) {
        // With no stored article shown, as on an empty list, edits are not taken into m_aktuell.
        if (!m_alt) return; // nothing shown to change
        m_zustand = Zustand::Bearbeiten;
    }
    // Each edit copies every field, so m_aktuell matches the form while a change is pending.
    felderUebernehmen();
}

void Tfrm_artikelzuordnen::felderUebernehmen() {
    m_aktuell.Artikel = m_nummer->text();
    m_aktuell.Name_AR = m_name->text();
    Geld preis;
    // Text that does not parse as money leaves the previous price in place.
    if (Geld::ausEingabe(m_preis->text(), preis)) m_aktuell.Preis[0] = preis;
    m_aktuell.EANCode = m_barcode->text();
    m_aktuell.Buttontext1 = m_knopf1->text();
    m_aktuell.Buttontext2 = m_knopf2->text();
    // Combo row 0..3 back to MWST 1..4.
    m_aktuell.MWST = m_mwst->currentIndex() + 1;
    // An empty combo has index -1; the record then keeps its group or colour.
    if (m_gruppe->currentIndex() >= 0) m_aktuell.Artikelgruppe = m_gruppe->currentData().toInt();
    if (m_farbe->currentIndex() >= 0) m_aktuell.ButtonFarbe = m_farbe->currentData().toInt();
    m_aktuell.ReihenfolgeInGruppe = m_platz->value();
    m_aktuell.IstFavorit = m_favorit->isChecked();
    m_aktuell.Favoritenreihenfolge = m_favoritenplatz->value();
}

void Tfrm_artikelzuordnen::posten(const QString& danach) {
    if (m_zustand == Zustand::Anzeigen) return;
    felderUebernehmen();
    const QString preistext = m_preis->text().trimmed();
    // Refused with the field named, never read as another amount ("1.80" is 1,80 €, not 180 €).
    if (!preistext.isEmpty()) (void)EingabeLesen<Geld>(preistext, QStringLiteral("Preis"));
    // Only an edit passes the stored record; while inserting speichern gets no old record.
    const std::optional<Kassenartikel> alt = m_zustand == Zustand::Bearbeiten ? m_alt : std::nullopt;
    const bool gespeichert = m_pflege.speichern(m_aktuell, alt);
    m_zustand = Zustand::Anzeigen;
    if (gespeichert) emit m_kasse.stammdatenGeaendert();
    // The list is reloaded on the row the user is moving to, else on the stored article, else on
    // the old one when the store failed.
    if (!danach.isEmpty())
        listeLaden(danach);
    else
        listeLaden(gespeichert ? m_aktuell.Artikel : (m_alt ? m_alt->Artikel : QString()));
}

void Tfrm_artikelzuordnen::verwerfen() {
    if (m_zustand == Zustand::Anzeigen) return;
    m_zustand = Zustand::Anzeigen;
    // Reloads from the store with the article shown before the change selected, so the fields show
    // it as stored.
    listeLaden(m_alt ? m_alt->Artikel : QString());
}

void Tfrm_artikelzuordnen::zeileGewaehlt() {
    const QString nummer = aktuelleNummer();
    // Moving to another row stores the pending change first, as the grid always did.
    if (m_zustand != Zustand::Anzeigen) return posten(nummer);
    // The chosen article is read from the store, not taken from the grid row.
    m_alt = m_pflege.lesen(nummer);
    m_aktuell = m_alt.value_or(Kassenartikel{});
    zeigen();
}

void Tfrm_artikelzuordnen::btn_neuClick() {
    // A second click while inserting keeps the record being typed.
    if (m_zustand == Zustand::Einfuegen) return;
    if (m_zustand == Zustand::Bearbeiten) posten();
    // The new article takes the exhibitor of the one shown, else the first in the list, else 1.
    const int aussteller = m_alt ? m_alt->Artikelgruppe : (m_gruppe->count() > 0 ? m_gruppe->itemData(0).toInt() : 1);
    if (!m_suche->text().isEmpty()) m_suche->clear(); // the new article is not hidden by a filter
    // Clearing the filter reloads the list and resets the state, so it comes before the new record
    // and Einfuegen are set.
    m_aktuell = m_pflege.neu(aussteller);
    m_zustand = Zustand::Einfuegen;
    zeigen();
    m_nummer->setFocus();
}

void Tfrm_artikelzuordnen::btn_uebernehmenClick() {
    if (m_zustand == Zustand::Anzeigen) return;
    posten();
    // Focus returns to the new-article button so the next article can follow.
    m_neu->setFocus();
}

void Tfrm_artikelzuordnen::btn_abbrechenClick() {
    verwerfen();
}

void Tfrm_artikelzuordnen::btn_loeschenClick() {
    if (m_modell->rowCount() == 0) return;
    // While inserting no stored number is named, so a confirmed delete only drops the new record.
    const QString nummer = m_zustand == Zustand::Einfuegen ? QString() : (m_alt ? m_alt->Artikel : QString());
    if (!shell::Meldungen::frage(this, Tfrm_strings::text("sm_42"))) return;
    if (nummer.isEmpty()) return verwerfen(); // a new article not yet stored
    // A pending edit is dropped; the article is deleted as stored.
    m_zustand = Zustand::Anzeigen;
    m_pflege.loeschen(nummer);
    emit m_kasse.stammdatenGeaendert();
    listeLaden(QString());
}

void Tfrm_artikelzuordnen::btn_uebergebenClick() {
    if (m_modell->rowCount() == 0 || !m_alt) return;
    // The stored number is handed over, not what the number field may hold.
    m_gewaehlt = m_alt->Artikel;
    accept();
}

void Tfrm_artikelzuordnen::F1Click(int tag) {
    // Cleared first, then the letter is set; Alle (tag 27) and any tag outside 1..26 leave the
    // filter empty.
    m_suche->setText(QString());
    if (tag >= 1 && tag <= 26) m_suche->setText(QString(QChar(u'A' + tag - 1)));
}

void Tfrm_artikelzuordnen::gr_artikeldatenTitleBtnClick(int spalte) {
    const std::optional<Sortierung> neu = Artikelpflege::Titelklick(spalte, m_sortierung);
    // A column that Titelklick gives no order for shows message sm_19 instead.
    if (!neu) return shell::Meldungen::zeigen(this, Tfrm_strings::text("sm_19"));
    // The pending change is stored before the list is re-sorted and reloaded.
    if (m_zustand != Zustand::Anzeigen) posten();
    m_sortierung = *neu;
    listeLaden(aktuelleNummer());
}

void Tfrm_artikelzuordnen::DBEdit4Exit() {
    // Only acts while inserting; the fields are taken into m_aktuell first so PreiseAuffuellen
    // sees the typed price.
    if (m_zustand != Zustand::Einfuegen) return;
    felderUebernehmen();
    Artikelpflege::PreiseAuffuellen(m_aktuell);
}

void Tfrm_artikelzuordnen::ed_barcodeKeyDown() {
    const std::optional<QString> code = Artikelpflege::WaagenBarcode(m_barcode->text(), m_kasse.einstellungen());
    // Text that WaagenBarcode gives no code for stays as typed.
    if (!code) return;
    // Converting a shown article's code starts an edit; the fields are copied first so the record
    // carries every shown value.
    if (m_zustand == Zustand::Anzeigen) {
        if (!m_alt) return;
        m_zustand = Zustand::Bearbeiten;
        felderUebernehmen();
    }
    // setText does not fire textEdited, so the code is also written to m_aktuell directly.
    m_barcode->setText(*code);
    m_aktuell.EANCode = *code;
}

void Tfrm_artikelzuordnen::done(int ergebnis) {
    // Closing discards an unsaved change.
    m_zustand = Zustand::Anzeigen;
    QDialog::done(ergebnis);
}

} // namespace masterdata
