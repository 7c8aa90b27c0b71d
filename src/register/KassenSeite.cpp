/*
 * Builds the register's sale tab: a grid of the sale's positions, amount and VAT fields, keypad,
 * money buttons, payment buttons and the pages of article and group buttons. Almost every button
 * hands its work to Verkauf through fehlerZeigen, which runs it under shell::sicher and then
 * redraws the fields from Verkauf in anzeigen; Verkauf::geaendert also calls anzeigen. The payment
 * buttons go through abschliessen, which locks the page, completes the sale in the core and shows
 * a summary over the empty grid until the next position comes. An application-wide event filter
 * sends each key press to a barcode buffer that spots scanner input by its timing and queues the
 * code into the sale. starten sets up visibility, captions, money panel and button pages, and
 * begins a new sale.
 */
#include "register/KassenSeite.h"

#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "basis/Firmendaten.h"
#include "basis/Regional.h"
#include "basis/Tfrm_strings.h"
#include "fiscal/rksv/Tfrm_nullbelegwaehlen.h"
#include "peripherals/Kassenlade.h"
#include "peripherals/Scanner.h"
#include "peripherals/Tfrm_tastatur.h"
#include "register/Fiskalzustand.h"
#include "register/Knopfbeschriftung.h"
#include "register/Verkauf.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"
#include "shell/Tfrm_barverkauf.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

using namespace basis;
using shell::Meldungen::frage;

namespace kasse {

// The positions of the sale as the register grid shows them.
class PositionenModell : public QAbstractTableModel {
public:
    // Reads the positions live from Verkauf; it learns of changes only through neu(), which resets
    // the whole view.
    explicit PositionenModell(Verkauf& v, QObject* eltern) : QAbstractTableModel(eltern), m_v(v) {}
    // A flat table: only the invisible root has rows, one for each position.
    int rowCount(const QModelIndex& i = {}) const override { return i.isValid() ? 0 : m_v.positionen().size(); }
    // Five columns: text, quantity, price, discount, amount.
    int columnCount(const QModelIndex& i = {}) const override { return i.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& i, int rolle) const override {
        // The row is read before the role is checked, so the index must point at an existing
        // position.
        const Position& p = m_v.positionen().at(i.row());
        // All columns but the text are right-aligned.
        if (rolle == Qt::TextAlignmentRole && i.column() > 0) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (rolle != Qt::DisplayRole) return {};
        switch (i.column()) {
        case 0:
            // The extra text follows the name, e.g. "Cola" with "ohne Eis" shows "Cola – ohne
            // Eis".
            return p.zusatztext1.isEmpty() ? p.artikelName : p.artikelName + QStringLiteral(" – ") + p.zusatztext1;
        case 1:
            return Regional::betrag(p.menge.alsDouble());
        case 2:
            return p.preis.text();
        case 3:
            // Locale number format with at most 6 significant digits, e.g. 12.5 shows as "12,5" in
            // a German locale.
            return Regional::locale().toString(p.rabatt.alsDouble(), 'g', 6);
        default:
            return p.betrag().text();
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int rolle) const override {
        if (o != Qt::Horizontal || rolle != Qt::DisplayRole) return {};
        // Indexed by section; columnCount keeps the section between 0 and 4.
        static const char* const ids[] = {"gr_barverkauf_artikel", "gr_barverkauf_menge", "gr_barverkauf_preis",
                                          "gr_barverkauf_rabatt", "gr_barverkauf_betrag"};
        return Tfrm_strings::text(ids[s]);
    }
    // A full reset drops the grid's selection, so anzeigen selects the current row again
    // afterwards.
    void neu() {
        beginResetModel();
        endResetModel();
    }

private:
    Verkauf& m_v;
};

// The normal double-click handling runs first, then the signal.
void DoppelklickLabel::mouseDoubleClickEvent(QMouseEvent* ereignis) {
    QLabel::mouseDoubleClickEvent(ereignis);
    emit doppelklick();
}

namespace {
// Names the widget and hands it back, so creating and naming fit in one expression; geldbereich
// later finds buttons by these names.
template <typename W> W* benannt(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Every button of the page is made here with the same size policy, focus rule and scaling base.
Kassenknopf* knopf(const QString& name, const QString& text, QWidget* eltern, int hoehe = 48) {
    auto* b = benannt(new Kassenknopf(text, eltern), name);
    b->setMinimumHeight(hoehe);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Reached with Tab and pressed with Space; a touch leaves the focus where the scanner types.
    // Enter never presses a button: it ends every scan.
    b->setFocusPolicy(Qt::TabFocus);
    // Styled buttons do not take their parent's font: they scale on their own.
    b->setProperty("basisPunkte", b->font().pointSizeF() > 0 ? b->font().pointSizeF() : 9.0);
    return b;
}

// A long caption line goes on two lines, split at the blank nearest its middle.
QString zeileUmbrechen(const QString& text) {
    // Lines of up to 14 characters stay as they are.
    if (text.size() <= 14) return text;
    // Looks for the blank nearest the middle; on a tie the earlier blank stays, since only a
    // strictly smaller distance replaces it. E.g. "Apfelstrudel mit Sahne" (22 characters, middle
    // 11) has blanks at 12 and 16, so it breaks at 12 into "Apfelstrudel" and "mit Sahne".
    int beste = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' ') &&
            (beste < 0 || std::abs(i - text.size() / 2) < std::abs(beste - text.size() / 2)))
            beste = i;
    // A long line without a blank stays on one line.
    if (beste < 0) return text;
    QString t = text;
    t[beste] = QLatin1Char('\n');
    return t;
}

// Each line that is already there is wrapped on its own, so breaks written into a caption stay.
QString umbrechen(const QString& text) {
    QStringList zeilen = text.split(QLatin1Char('\n'));
    for (QString& z : zeilen)
        z = zeileUmbrechen(z);
    return zeilen.join(QLatin1Char('\n'));
}

// Windows colour values are 0x00BBGGRR.
QString farbstil(int farbe) {
    // The low byte is red, e.g. 0x0000FF gives red 255, green 0, blue 0.
    const QColor c(farbe & 0xFF, (farbe >> 8) & 0xFF, (farbe >> 16) & 0xFF);
    // Dark backgrounds (lightness below 110) get white text, others black.
    const QColor text = c.lightness() < 110 ? Qt::white : Qt::black;
    // A pressed button shows the colour darkened by the factor 130.
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid #555;border-radius:4px;padding:1px;}"
                          "QPushButton:pressed{background:%3;}")
        .arg(c.name(), text.name(), c.darker(130).name());
}

// An amount field shows its amount in full: the font shrinks until the text fits.
class Betragsfeld : public QLineEdit {
public:
    // Fitted again on every text change.
    explicit Betragsfeld(QWidget* eltern) : QLineEdit(eltern) {
        connect(this, &QLineEdit::textChanged, this, [this] { einpassen(); });
    }
    // The size the window's scale asks for; smaller only when the text needs it.
    void zielSetzen(double punkte) {
        // The target size that skalieren sets; einpassen goes below it only when the text does not
        // fit.
        m_ziel = punkte;
        einpassen();
    }
    void einpassen() {
        // Until a target is set, the current font size becomes the target the first time.
        if (m_ziel <= 0) m_ziel = font().pointSizeF();
        const int rahmen = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // The room is the width without both frames and a further 10 pixels.
        const int platz = width() - 2 * rahmen - 10;
        QFont f = font();
        double punkte = m_ziel;
        f.setPointSizeF(punkte);
        // Shrinks in half points, not below 6. E.g. with a target of 20 that is too wide at 20 and
        // 19.5 but fits at 19, the field ends at 19 points.
        while (punkte > 6 && QFontMetrics(f).horizontalAdvance(text()) > platz)
            f.setPointSizeF(punkte -= 0.5);
        // The font is set only when it differs from the current one.
        if (f != font()) setFont(f);
    }

protected:
    // A change of width changes the room, so the text is fitted again.
    void resizeEvent(QResizeEvent* ereignis) override {
        QLineEdit::resizeEvent(ereignis);
        einpassen();
    }

private:
    double m_ziel = 0;
};

// A read-only, bold amount field reached only with Tab; its type is Betragsfeld, which skalieren
// recognises through dynamic_cast even though a QLineEdit pointer is returned.
QLineEdit* betragsfeld(const QString& name, QWidget* eltern, int punkte, const QString& zugang) {
    auto* ed = benannt(new Betragsfeld(eltern), name);
    ed->setAccessibleName(zugang);
    ed->setReadOnly(true);
    ed->setAlignment(Qt::AlignRight);
    ed->setFocusPolicy(Qt::TabFocus);
    QFont f = ed->font();
    f.setPointSize(punkte);
    f.setBold(true);
    ed->setFont(f);
    ed->setProperty("basisPunkte", punkte);
    return ed;
}
} // namespace

KassenSeite::KassenSeite(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_barverkauf"), QStringLiteral("Barverkauf"), false, eltern), m_kasse(k),
      m_e(k.einstellungen()), m_verkauf(k.verkauf()),
      m_knoepfe(k.datenbank(), k.einstellungen(), QDir(k.datenordner()).filePath(QStringLiteral("BilderArchiv"))),
      m_modell(new PositionenModell(k.verkauf(), this)), m_anleitung(new QTextBrowser(this)),
      m_kartenleser(new QLabel(this)) {
    // The Text button calls this function; an empty optional means no text was entered and nothing
    // changes.
    texteingabe = [this]() -> std::optional<QString> {
        return peripherals::Tfrm_tastatur::eingeben(this, Tfrm_strings::text("lbl_tastatur"),
                                                    QStringLiteral("Zusatztext der Position"));
    };
    m_scanner = std::make_unique<peripherals::Barcodepuffer>();
    // Same fallback as in knopf, for fonts sized in pixels.
    m_basisPunkte = font().pointSizeF() > 0 ? font().pointSizeF() : 9.0;
    auto* haupt = new QHBoxLayout(this);
    haupt->setContentsMargins(2, 2, 2, 2);
    // The entry side and the button side share the width 5 to 6.
    haupt->addWidget(erfassungsbereich(), 5);
    haupt->addWidget(knopfbereich(), 6);
    connect(&m_verkauf, &Verkauf::geaendert, this, &KassenSeite::anzeigen);
    // The card reader label follows the core's fiscal state.
    connect(&k.fiskal(), &Fiskalzustand::geaendert, this, &KassenSeite::kartenleserAnzeigen);
    connect(&k.informationstext(), &QTextDocument::contentsChanged, this, &KassenSeite::anleitungAnzeigen);
    // Changed master data reloads the button pages and shows them, under shell::sicher.
    connect(&k, &shell::Kasse::stammdatenGeaendert, this, [this] {
        shell::sicher(this, [this] {
            m_knoepfe.auffrischen();
            knoepfeAnzeigen();
        });
    });
    // The last sale stays in view until the next one has its first position.
    connect(&m_verkauf, &Verkauf::positionEingefuegt, this, [this] {
        m_letzterVerkauf->clear();
        m_letzterVerkauf->setVisible(false);
    });
    kartenleserAnzeigen();
    // Application-wide, so key presses on any widget reach the scanner detection; the destructor
    // removes it again.
    qApp->installEventFilter(this);
}

KassenSeite::~KassenSeite() {
    qApp->removeEventFilter(this);
}

void KassenSeite::kartenleserAnzeigen() {
    // The label shows the core's fiscal state; its tag keeps the old meaning (1 = ready).
    const Fiskalzustand& f = m_kasse.fiskal();
    // Hidden without a fiscal mode or while the device is off.
    m_kartenleser->setVisible(f.modus() != Fiskalmodus::Keiner && f.status() != Geraetestatus::Aus);
    m_kartenleser->setText(f.statustext());
    m_kartenleser->setProperty("tag", f.bereit() ? 1 : 0);
}

void KassenSeite::anleitungAnzeigen() {
    // A copy: the register's narrow view must not re-wrap the editor's document.
    // Only an earlier copy is ours to delete; the browser deletes its own first document itself.
    QTextDocument* alt = m_anleitung->document();
    // Only a document whose parent is the browser, as the clones made on the next line are, is
    // ever deleted here.
    if (alt && alt->parent() != m_anleitung) alt = nullptr;
    m_anleitung->setDocument(m_kasse.informationstext().clone(m_anleitung));
    // Deleted later, after the browser has already switched to the new copy.
    if (alt) alt->deleteLater();
}

QWidget* KassenSeite::erfassungsbereich() {
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);

    auto* oben = new QHBoxLayout;
    m_anleitung->setObjectName(QStringLiteral("me_anleitung"));
    m_anleitung->setMaximumHeight(110);
    oben->addWidget(m_anleitung, 1);
    auto* summen = new QGridLayout;
    auto* betragLabel = benannt(new DoppelklickLabel(QStringLiteral("Zahlbetrag"), w), QStringLiteral("lbl_betrag"));
    // A double-click on the amount label switches the admin mode.
    connect(betragLabel, &DoppelklickLabel::doppelklick, this,
            [this] { shell::sicher(this, [this] { shell::verwaltungUmschalten(this, m_kasse); }); });
    // The three amount fields start at 20, 12 and 14 points; skalieren scales from these values.
    m_gesamt = betragsfeld(QStringLiteral("ed_gesamtbetrag"), w, 20, QStringLiteral("Zahlbetrag"));
    m_baranzeige = betragsfeld(QStringLiteral("ed_baranzeige"), w, 12, QStringLiteral("Gegeben"));
    m_wechselgeld = betragsfeld(QStringLiteral("ed_wechselgeld"), w, 14, QStringLiteral("Rückgeld"));
    // Buddies tie each label to its field for keyboard and screen-reader use.
    betragLabel->setBuddy(m_gesamt);
    auto* gegebenLabel = new QLabel(QStringLiteral("Gegeben"), w);
    gegebenLabel->setBuddy(m_baranzeige);
    auto* rueckgeldLabel = new QLabel(QStringLiteral("Rückgeld"), w);
    rueckgeldLabel->setBuddy(m_wechselgeld);
    summen->addWidget(betragLabel, 0, 0);
    summen->addWidget(m_gesamt, 0, 1);
    summen->addWidget(gegebenLabel, 1, 0);
    summen->addWidget(m_baranzeige, 1, 1);
    summen->addWidget(rueckgeldLabel, 2, 0);
    summen->addWidget(m_wechselgeld, 2, 1);
    summen->setColumnStretch(1, 1);
    // The amounts get the room: up to 9.999.999,99 in full on a 1024-pixel screen.
    oben->addLayout(summen, 2);
    l->addLayout(oben);

    // Two rows: each VAT amount has room for six figures.
    auto* mwst = new QGridLayout;
    mwst->setVerticalSpacing(1);
    const char* mwstNamen[] = {"ed_mwsta", "ed_mwstb", "ed_mwstc", "ed_mwstd"};
    // Two bands a row: band i goes to row i/2, label in column 2·(i%2) and field next to it; e.g.
    // D (i = 3) sits in row 1, columns 2 and 3.
    for (int i = 0; i < 4; ++i) {
        const QString titel = QStringLiteral("MwSt %1").arg(QChar(u'A' + i));
        m_mwst[i] = betragsfeld(QLatin1String(mwstNamen[i]), w, 8, titel);
        // betragsfeld sets bold; the VAT fields undo that.
        QFont klein = m_mwst[i]->font();
        klein.setBold(false);
        m_mwst[i]->setFont(klein);
        auto* label = new QLabel(titel, w);
        label->setBuddy(m_mwst[i]);
        mwst->addWidget(label, i / 2, (i % 2) * 2);
        mwst->addWidget(m_mwst[i], i / 2, (i % 2) * 2 + 1);
    }
    m_kartenleser->setObjectName(QStringLiteral("lbl_kartenleseratrust"));
    m_kartenleser->setVisible(false);
    // The card reader label takes column 4 over both VAT rows.
    mwst->addWidget(m_kartenleser, 0, 4, 2, 1);
    mwst->setColumnStretch(1, 1);
    mwst->setColumnStretch(3, 1);
    l->addLayout(mwst);
    // A receipt printer that is not there is said here, not only in the audit log.
    auto* druckerhinweis = benannt(new QLabel(m_kasse.druckerhinweis(), w), QStringLiteral("lbl_druckerhinweis"));
    druckerhinweis->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    druckerhinweis->setWordWrap(true);
    // Hidden while the core reports no printer problem.
    druckerhinweis->setVisible(!m_kasse.druckerhinweis().isEmpty());
    connect(&m_kasse, &shell::Kasse::druckerhinweisGeaendert, druckerhinweis, [druckerhinweis](const QString& t) {
        druckerhinweis->setText(t);
        druckerhinweis->setVisible(!t.isEmpty());
    });
    l->addWidget(druckerhinweis);
    // A shop that still has the placeholders of a new installation prints them: said here until it is set up.
    auto* firmenhinweis = benannt(new QLabel(w), QStringLiteral("lbl_firmenhinweis"));
    firmenhinweis->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    firmenhinweis->setWordWrap(true);
    auto firmaZeigen = [this, firmenhinweis] {
        const QString t = basis::FirmendatenHinweis(m_e);
        firmenhinweis->setText(t);
        firmenhinweis->setVisible(!t.isEmpty());
    };
    firmaZeigen();
    connect(&m_e, &Einstellungen::geaendert, firmenhinweis, [firmaZeigen](const QString& schluessel) {
        // Only the keys of company name, street, place and phone can change the placeholder check.
        if (schluessel.startsWith(QLatin1String("ed_firma.")) || schluessel.startsWith(QLatin1String("ed_strasse.")) ||
            schluessel.startsWith(QLatin1String("ed_ort.")) || schluessel.startsWith(QLatin1String("ed_telefon.")))
            firmaZeigen();
    });
    l->addWidget(firmenhinweis);
    // A drawer that did not open is said here, once, until it opens again.
    peripherals::Kassenlade& lade = m_kasse.kassenlade();
    m_ladehinweis = benannt(new QLabel(lade.hinweis(), w), QStringLiteral("lbl_ladehinweis"));
    m_ladehinweis->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_ladehinweis->setWordWrap(true);
    m_ladehinweis->setVisible(!lade.hinweis().isEmpty());
    connect(&lade, &peripherals::Kassenlade::hinweisGeaendert, m_ladehinweis, [this](const QString& t) {
        m_ladehinweis->setText(t);
        m_ladehinweis->setVisible(!t.isEmpty());
    });
    l->addWidget(m_ladehinweis);

    // The sale's positions, one per row, read-only and with one row selectable.
    m_grid = benannt(new QTableView(w), QStringLiteral("gr_barverkauf"));
    m_grid->setAccessibleName(QStringLiteral("Positionen des Verkaufs"));
    m_grid->setTabKeyNavigation(false); // Tab goes on to the buttons
    m_grid->setModel(m_modell);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 5; ++c)
        m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // A click makes the clicked row the sale's selected position.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& i) { m_verkauf.auswahlSetzen(i.row()); });
    l->addWidget(m_grid, 3);
    // The last sale shows over the list it left empty: the list keeps its room and nothing moves.
    m_letzterVerkauf = benannt(new QLabel(m_grid), QStringLiteral("lbl_letzterverkauf"));
    m_letzterVerkauf->setStyleSheet(QStringLiteral("background: #e8f4e8; border: 1px solid #6a6; padding: 2px"));
    m_letzterVerkauf->setWordWrap(true);
    QFont lf = m_letzterVerkauf->font();
    lf.setPointSize(11);
    lf.setBold(true);
    m_letzterVerkauf->setFont(lf);
    m_letzterVerkauf->setProperty("basisPunkte", 11);
    m_letzterVerkauf->setVisible(false);

    auto* eingabe = new QHBoxLayout;
    m_barcode = benannt(new QLineEdit(w), QStringLiteral("ed_barcode"));
    m_barcode->setPlaceholderText(QStringLiteral("Barcode (F4)"));
    m_barcode->setAccessibleName(QStringLiteral("Barcode"));
    connect(m_barcode, &QLineEdit::returnPressed, this, &KassenSeite::barcodeEnter);
    // Shows the digits typed on the keypad, as Verkauf::bar() returns them.
    m_bar = betragsfeld(QStringLiteral("ed_bar"), w, 16, QStringLiteral("Eingabe des Zahlenfelds"));
    eingabe->addWidget(m_barcode, 2);
    eingabe->addWidget(m_bar, 1);
    l->addLayout(eingabe);

    // Keypad: one handler, told apart by the tag.
    auto* tasten = new QGridLayout;
    // The tag tells the keys apart: digits carry their value, the others a Taste value.
    const struct {
        const char* name;
        const char* text;
        int tag, zeile, spalte;
    } feld[] = {
        {"btn_7", "7", 7, 0, 0},
        {"btn_8", "8", 8, 0, 1},
        {"btn_9", "9", 9, 0, 2},
        {"btn_menge", "Menge", Taste::Menge, 0, 3},
        {"btn_4", "4", 4, 1, 0},
        {"btn_5", "5", 5, 1, 1},
        {"btn_6", "6", 6, 1, 2},
        {"btn_preis", "Preis", Taste::Preis, 1, 3},
        {"btn_1", "1", 1, 2, 0},
        {"btn_2", "2", 2, 2, 1},
        {"btn_3", "3", 3, 2, 2},
        {"btn_rabatt", "Rab.", Taste::Rabatt, 2, 3},
        {"btn_0", "0", 0, 3, 0},
        {"btn_10", ",", Taste::Komma, 3, 1},
        {"btn_100", "-", Taste::Minus, 3, 2},
        {"btn_200", "CL", Taste::Loeschen, 3, 3},
        {"btn_bar", "BAR", Taste::Bar, 3, 4},
    };
    for (const auto& f : feld) {
        auto* b = knopf(QLatin1String(f.name), QLatin1String(f.text), w, 40);
        b->setProperty("tag", f.tag);
        // The tag is copied, so the lambda does not refer to the local table after this function
        // ends.
        const int tag = f.tag;
        connect(b, &QPushButton::clicked, this,
                [this, tag] { fehlerZeigen([this, tag] { m_verkauf.tasteDruecken(tag); }); });
        tasten->addWidget(b, f.zeile, f.spalte);
    }
    auto* loeschen = knopf(QStringLiteral("btn_loeschen"), QStringLiteral("Pos. löschen"), w, 40);
    connect(loeschen, &QPushButton::clicked, this, [this] { fehlerZeigen([this] { m_verkauf.PositionLoeschen(); }); });
    auto* text = knopf(QStringLiteral("btn_text"), QStringLiteral("Text"), w, 40);
    connect(text, &QPushButton::clicked, this, [this] {
        // With no position, or no text input function, the button does nothing.
        if (m_verkauf.positionen().isEmpty() || !texteingabe) return;
        const std::optional<QString> t = texteingabe();
        if (t) fehlerZeigen([this, &t] { m_verkauf.ZusatztextSetzen(*t); });
    });
    loeschen->setAccessibleName(QStringLiteral("Position löschen"));
    text->setAccessibleName(QStringLiteral("Zusatztext der Position"));
    auto* hoch = knopf(QStringLiteral("btn_positionen_up"), QStringLiteral("▲"), w, 40);
    hoch->setAccessibleName(QStringLiteral("Vorherige Position"));
    connect(hoch, &QPushButton::clicked, &m_verkauf, &Verkauf::auswahlHoch);
    auto* runter = knopf(QStringLiteral("btn_positionen_down"), QStringLiteral("▼"), w, 40);
    runter->setAccessibleName(QStringLiteral("Nächste Position"));
    connect(runter, &QPushButton::clicked, &m_verkauf, &Verkauf::auswahlRunter);
    tasten->addWidget(hoch, 0, 4);
    tasten->addWidget(runter, 1, 4);
    tasten->addWidget(loeschen, 2, 4);
    tasten->addWidget(text, 4, 4);
    auto* neu = knopf(QStringLiteral("btn_neuerbarverkauf"), QStringLiteral("Neuer Verkauf"), w, 40);
    connect(neu, &QPushButton::clicked, this, &KassenSeite::btn_neuerbarverkaufClick);
    auto* abbrechen = knopf(QStringLiteral("btn_barverkauf_abbrechen"), QStringLiteral("Abbrechen"), w, 40);
    connect(abbrechen, &QPushButton::clicked, this, &KassenSeite::btn_barverkauf_abbrechenClick);
    // Row 4: new sale over columns 0 and 1, cancel over columns 2 and 3.
    tasten->addWidget(neu, 4, 0, 1, 2);
    tasten->addWidget(abbrechen, 4, 2, 1, 2);
    l->addLayout(tasten, 3);
    l->addWidget(geldbereich(), 1);
    l->addWidget(zahlbereich(), 1);
    return w;
}

QWidget* KassenSeite::geldbereich() {
    auto* w = new QWidget(this);
    // One stack holds the euro, franc and custom panels; geldpanelWaehlen picks the one shown.
    auto* stapel = new QStackedLayout(w);
    const QString bilder = QDir(m_kasse.datenordner()).filePath(QStringLiteral("BilderArchiv"));
    // Builds one row of money buttons and adds it to the stack; it captures by reference and is
    // used only while this function runs.
    auto panel = [&](const QString& name, const QList<std::tuple<QString, int, QString>>& knoepfe) {
        auto* p = benannt(new QWidget(w), name);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        for (const auto& [knopfname, betrag, bild] : knoepfe) {
            auto* b = knopf(knopfname, Regional::locale().toString(betrag), p, 44);
            const QString datei = QDir(bilder).filePath(bild);
            // A picture is used only when the file exists.
            if (!bild.isEmpty() && QFile::exists(datei)) b->bildSetzen(QIcon(datei), QSize(64, 36));
            // The raw value is the whole amount times 100, e.g. the 50 button gives
            // Geld::roh(5000).
            const Geld wert = Geld::roh(qint64(betrag) * 100);
            connect(b, &QPushButton::clicked, this,
                    [this, wert] { fehlerZeigen([this, wert] { m_verkauf.Geldtaste(wert); }); });
            l->addWidget(b);
        }
        stapel->addWidget(p);
        return p;
    };
    const char* euroBilder[] = {"fuenfhundert.png", "zweihundert.png", "hundert.png",  "fuenzig.png", "zwanzig.png",
                                "zehn.png",         "fuenf.png",       "zweieuro.png", "eineuro.png"};
    const int euro[] = {500, 200, 100, 50, 20, 10, 5, 2, 1};
    // The franc row differs from the euro row only in its first button, 1000 instead of 500.
    const int franken[] = {1000, 200, 100, 50, 20, 10, 5, 2, 1};
    QList<std::tuple<QString, int, QString>> e, f;
    for (int i = 0; i < 9; ++i) {
        // Euro buttons are named b0 to b8, franc buttons b1f to b9f; the lookups below rely on
        // these names.
        e << std::make_tuple(QStringLiteral("b%1").arg(i), euro[i], QString::fromLatin1(euroBilder[i]));
        f << std::make_tuple(QStringLiteral("b%1f").arg(i + 1), franken[i], QString());
    }
    m_euro = panel(QStringLiteral("pnl_euro"), e);
    m_franken = panel(QStringLiteral("pnl_franken"), f);
    for (int i = 0; i < 9; ++i) {
        // Kept by name for barrierefreiBenennen.
        m_geldknoepfe[i] = m_euro->findChild<QPushButton*>(QStringLiteral("b%1").arg(i));
        m_frankenknoepfe[i] = m_franken->findChild<QPushButton*>(QStringLiteral("b%1f").arg(i + 1));
    }
    m_zahlen = benannt(new QWidget(w), QStringLiteral("pnl_rueckgeldzahlen"));
    auto* l = new QHBoxLayout(m_zahlen);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    for (int i = 0; i < 9; ++i) {
        // The custom buttons start without a caption; starten reads them from the settings bz_1 to
        // bz_9.
        auto* b = knopf(QStringLiteral("bz%1").arg(i + 1), QString(), m_zahlen, 44);
        m_zahlenknoepfe[i] = b;
        connect(b, &QPushButton::clicked, this,
                [this, b] { fehlerZeigen([this, b] { m_verkauf.Zahlentaste(b->text()); }); });
        l->addWidget(b);
    }
    stapel->addWidget(m_zahlen);
    return w;
}

QWidget* KassenSeite::zahlbereich() {
    auto* w = benannt(new QWidget(this), QStringLiteral("pnl_zahlung"));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    // The five payment buttons with object name, caption and background colour.
    const std::tuple<Zahlknopf, const char*, const char*, const char*> knoepfe[] = {
        {Zahlknopf::Speichern, "btn_speichern", "SPEICH.", "#d0d0d0"},
        {Zahlknopf::Bargeld, "btn_bargeld", "Barzahlung", "#9be39b"},
        {Zahlknopf::Bankomat, "btn_bankomat", "Bankomatzahlung", "#9bc8f0"},
        {Zahlknopf::Kreditkarte, "btn_kreditkarte", "KREDIT", "#9bc8f0"},
        {Zahlknopf::Gutschrift, "btn_gutschrift", "GUT.", "#f0c89b"}};
    for (const auto& [art, name, text, farbe] : knoepfe) {
        auto* b = knopf(QLatin1String(name), QString::fromUtf8(text), w, 52);
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;font-weight:bold;border:1px solid #555;"
                                        "border-radius:4px;}QPushButton:disabled{color:#888;}")
                             .arg(QLatin1String(farbe)));
        const Zahlknopf k = art;
        connect(b, &QPushButton::clicked, this, [this, k] { abschliessen(k); });
        // Kept by Zahlknopf, so the card button can be shown, hidden and renamed later.
        m_zahlknoepfe[art] = b;
        l->addWidget(b);
    }
    // The cash payment button carries tag 0.
    m_zahlknoepfe[Zahlknopf::Bargeld]->setProperty("tag", 0);
    // "Bankomat" is the Austrian word: elsewhere the button says what it is.
    auto kartenwort = [this] {
        m_zahlknoepfe[Zahlknopf::Bankomat]->setText(m_e.an(QStringLiteral("sw_rksv2017.StateOn"))
                                                        ? QStringLiteral("Bankomatzahlung")
                                                        : QStringLiteral("Kartenzahlung"));
    };
    kartenwort();
    // The card button follows the terminal switch at once.
    connect(&m_e, &Einstellungen::geaendert, this, [this, kartenwort](const QString& schluessel) {
        if (schluessel == QLatin1String("sw_rksv2017.StateOn")) kartenwort();
        if (schluessel != QLatin1String("sw_terminal_zvt.StateOn")) return;
        m_zahlknoepfe[Zahlknopf::Bankomat]->setVisible(m_e.an(schluessel));
        // The row closes or opens the gap at once.
        m_zahlknoepfe[Zahlknopf::Bankomat]->parentWidget()->layout()->activate();
    });

    auto* lade = knopf(QStringLiteral("btn_kassenlade"), QStringLiteral("Lade"), w, 52);
    lade->setAccessibleName(QStringLiteral("Kassenlade öffnen"));
    const QString schluessel = QDir(m_kasse.datenordner()).filePath(QStringLiteral("BilderArchiv/schluessel.png"));
    // The key picture is used only when its file exists.
    if (QFile::exists(schluessel)) lade->bildSetzen(QIcon(schluessel), lade->iconSize());
    connect(lade, &QPushButton::clicked, this, &KassenSeite::btn_kassenladeClick);
    l->addWidget(lade);

    // Austrian special receipts, for the administrator.
    m_nullbelege = knopf(QStringLiteral("btn_nullbelege"), QStringLiteral("Null- Belege"), w, 52);
    // The page is locked while the null receipt dialog runs, then the fields are redrawn.
    connect(m_nullbelege, &QPushButton::clicked, this, [this] {
        bedienungSperren(true);
        rksv::btn_nullbelegeClick(this, m_kasse);
        bedienungSperren(false);
        anzeigen();
    });
    l->addWidget(m_nullbelege);
    auto nullbelegeAnzeigen = [this] {
        // Shown only in admin mode with RKSV switched on; both changes call this again.
        m_nullbelege->setVisible(m_kasse.zustand().Verwaltungsmodus && m_e.an(QStringLiteral("sw_rksv2017.StateOn")));
    };
    connect(&m_kasse, &shell::Kasse::verwaltungsmodusGeaendert, this, nullbelegeAnzeigen);
    connect(&m_e, &Einstellungen::geaendert, this, [nullbelegeAnzeigen](const QString& schluessel) {
        if (schluessel == QLatin1String("sw_rksv2017.StateOn")) nullbelegeAnzeigen();
    });
    nullbelegeAnzeigen();
    return w;
}

void KassenSeite::bedienungSperren(bool gesperrt) {
    // Outside programs are waited for with the window alive: nothing on the
    // register may start meanwhile, neither a second completion nor a new
    // position (the window locks the tabs meanwhile).
    setEnabled(!gesperrt);
}

void KassenSeite::abschliessen(Zahlknopf knopf) {
    // Locked before anything else, so no second completion or new position can start while this
    // one runs.
    bedienungSperren(true);
    // Taken before the completion, so the summary can still show the cash handed over and the
    // change afterwards.
    const Geld gegeben = m_verkauf.baranzeige(), rueckgeld = m_verkauf.wechselgeld();
    // The completion and everything after it run inside shell::sicher; unlocking and redrawing
    // follow once it returns.
    shell::sicher(this, [this, knopf, gegeben, rueckgeld] {
        const Beleg b = m_kasse.abschliessen(knopf);
        m_letzteNummer = b.nummer;
        m_barcode->clear();
        // The change must not vanish with the sale: it stays in view until the next position.
        QString text =
            QStringLiteral("Letzter Verkauf: BON Nr. %1  –  Summe %2").arg(b.nummer).arg(betrag(b.gesamtbetrag));
        // A zero amount handed over means none was entered: only the number and the total show,
        // e.g. "BON Nr. 12 – Summe 7,50" without a cash part.
        if (!gegeben.istNull())
            text += QStringLiteral("  –  Gegeben %1  –  Rückgeld %2").arg(betrag(gegeben), betrag(rueckgeld));
        m_letzterVerkauf->setText(text);
        m_letzterVerkauf->setAccessibleName(text);
        m_letzterVerkauf->setVisible(true);
        letzterVerkaufPlatzieren();
        // Stored, but the printer failed: the cashier must know before the customer leaves.
        if (!b.druckfehler.isEmpty()) shell::Meldungen::fehler(this, b.druckfehler);
        // Stored with the outage mark: the cashier learns that the card failed.
        if (!b.fiskalhinweis.isEmpty()) shell::Meldungen::fehler(this, b.fiskalhinweis);
        // Printed with placeholders: said with the first receipt of the run; the red line stays meanwhile.
        if (!b.druckhinweis.isEmpty() && !m_druckhinweisGezeigt) {
            m_druckhinweisGezeigt = true;
            shell::Meldungen::fehler(this, QStringLiteral("BON Nr. %1 ist gespeichert und gedruckt.\r").arg(b.nummer) +
                                               b.druckhinweis);
        }
    });
    bedienungSperren(false);
    anzeigen();
}

void KassenSeite::btn_kassenladeClick() {
    // Its failure shows in the drawer's status line.
    m_kasse.kassenlade().oeffnen();
}

void KassenSeite::barcodeEnter() {
    // Cleared for the next scan whatever this one found: codes never run together.
    const QString code = m_barcode->text();
    // Cleared before the code is used, so the next scan starts empty.
    m_barcode->clear();
    fehlerZeigen([this, code] { m_verkauf.BarcodeEingeben(code); });
}

void KassenSeite::scanEingeben(const QString& ziffern) {
    // Scans are dropped while the page is hidden or locked, e.g. during a completion.
    if (!isVisible() || !isEnabled()) return;
    // Digits typed into the visible field by the scanner are cleared, so they do not count again.
    if (m_barcode->isVisible()) m_barcode->clear();
    fehlerZeigen([this, ziffern] { m_verkauf.BarcodeEingeben(ziffern); });
}

void KassenSeite::letzterVerkaufPlatzieren() {
    if (m_letzterVerkauf->isHidden()) return;
    // The summary sits 4 pixels inside the grid's visible area.
    const QRect liste = m_grid->viewport()->geometry().adjusted(4, 4, -4, -4);
    // As high as the text needs at that width, but never higher than the list.
    const int hoehe = std::min(m_letzterVerkauf->heightForWidth(liste.width()), liste.height());
    m_letzterVerkauf->setGeometry(liste.x(), liste.y(), liste.width(), hoehe);
    // Raised so that it stays above the grid's viewport.
    m_letzterVerkauf->raise();
}

bool KassenSeite::eventFilter(QObject* objekt, QEvent* ereignis) {
    // When the grid changes size, the summary over it is placed again.
    if (objekt == m_grid && ereignis->type() == QEvent::Resize) letzterVerkaufPlatzieren();
    if (ereignis->type() == QEvent::KeyPress && objekt->isWidgetType()) {
        // A key travels from the focused control to its parents: count it once, where it starts.
        auto* w = static_cast<QWidget*>(objekt);
        QWidget* fokus = QApplication::focusWidget();
        // A key counts only at the focused widget, or at the window when nothing has focus, and
        // only while the page is visible in the active window.
        if (w == (fokus ? fokus : window()) && isVisible() && window()->isActiveWindow())
            scannerTaste(static_cast<QKeyEvent*>(ereignis), w);
    }
    // The event is never consumed here; it always goes on to the base filter.
    return shell::Reiter::eventFilter(objekt, ereignis);
}

void KassenSeite::scannerTaste(QKeyEvent* taste, QWidget* empfaenger) {
    // Held keys repeat; only the first press counts.
    if (taste->isAutoRepeat()) return;
    const bool enter = taste->key() == Qt::Key_Return || taste->key() == Qt::Key_Enter;
    // Enter reaches the buffer as "\r", e.g. for the end of a scan.
    const QString text = enter ? QStringLiteral("\r") : taste->text();
    // A steady clock in milliseconds, so changes of the wall clock do not affect the timing.
    const qint64 jetzt =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const std::optional<QString> scan =
        m_scanner->taste(text, jetzt, m_e.zahl(QStringLiteral("sp_ZeitspanneZwischenZweiTasten.Value")));
    // The barcode field already sends these digits through returnPressed, so the buffer is emptied
    // instead.
    if (enter && empfaenger == m_barcode) {
        // The barcode field takes its own Enter; the same digits must not count twice.
        m_scanner->zuruecksetzen();
        return;
    }
    if (!scan) return;
    // After the key has reached its control, not inside the event filter.
    const QString ziffern = *scan;
    // Queued, so the code is entered after the key has reached its widget and outside the event
    // filter.
    QMetaObject::invokeMethod(
        this, [this, ziffern] { scanEingeben(ziffern); }, Qt::QueuedConnection);
}

void KassenSeite::barrierefreiBenennen() {
    // Buttons with the same caption are told apart; money carries its currency.
    const QString symbol =
        m_kasse.zustand().Waehrungssymbol.isEmpty() ? QStringLiteral("€") : m_kasse.zustand().Waehrungssymbol;
    // Screen readers read e.g. "50 €" instead of a bare "50".
    for (QPushButton* b : m_geldknoepfe)
        b->setAccessibleName(b->text() + QLatin1Char(' ') + symbol);
    // Francs always read as "Fr.", whatever the currency symbol.
    for (QPushButton* b : m_frankenknoepfe)
        b->setAccessibleName(b->text() + QStringLiteral(" Fr."));
    for (QPushButton* b : m_zahlenknoepfe)
        b->setAccessibleName(b->text() + QLatin1Char(' ') + symbol);
}

QWidget* KassenSeite::knopfbereich() {
    auto* w = new QWidget(this);
    auto* l = new QGridLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    m_titel = benannt(new Datenzeile(w), QStringLiteral("l_bar_artikel"));
    QFont tf = m_titel->font();
    tf.setPointSize(14);
    tf.setBold(true);
    m_titel->setFont(tf);
    m_titel->setProperty("basisPunkte", 14);
    l->addWidget(m_titel, 0, 0, 1, 4);

    // Four article buttons a row below the title: button i goes to row 1 + i/4, column i%4, e.g. i
    // = 5 to row 2, column 1.
    for (int i = 0; i < Knopfseiten::kArtikel; ++i) {
        auto* b = knopf(QStringLiteral("b_%1").arg(i + 1), QString(), w, 52);
        b->setProperty("Artikeldaten", QVariant());
        m_artikel[i] = b;
        connect(b, &QPushButton::clicked, this, [this, i] {
            const Artikelknopf& k = m_knoepfe.artikel().at(i);
            // Buttons without article data, or whose hint is empty or "-1", add nothing.
            if (!k.daten || k.hinweis.trimmed().isEmpty() || k.hinweis.trimmed() == QLatin1String("-1")) return;
            fehlerZeigen([this, &k] { m_verkauf.ArtikelHinzufuegen(*k.daten); });
        });
        l->addWidget(b, 1 + i / 4, i % 4);
    }
    auto* artikelHoch = knopf(QStringLiteral("btn_artikel_up"), QStringLiteral("▲"), w, 40);
    auto* artikelRunter = knopf(QStringLiteral("btn_artikel_down"), QStringLiteral("▼"), w, 40);
    artikelHoch->setAccessibleName(QStringLiteral("Vorherige Artikelseite"));
    artikelRunter->setAccessibleName(QStringLiteral("Nächste Artikelseite"));
    connect(artikelHoch, &QPushButton::clicked, this, [this] {
        fehlerZeigen([this] {
            m_knoepfe.artikelHoch();
            knoepfeAnzeigen();
        });
    });
    connect(artikelRunter, &QPushButton::clicked, this, [this] {
        fehlerZeigen([this] {
            m_knoepfe.artikelRunter();
            knoepfeAnzeigen();
        });
    });
    l->addWidget(artikelHoch, 8, 0, 1, 2);
    l->addWidget(artikelRunter, 8, 2, 1, 2);

    auto* gruppen = new QVBoxLayout;
    gruppen->setSpacing(3);
    m_favoriten = knopf(QStringLiteral("bg_alle"), Tfrm_strings::text("sko_2"), w, 52);
    connect(m_favoriten, &QPushButton::clicked, this, [this] {
        fehlerZeigen([this] {
            m_knoepfe.favoritenDruecken();
            knoepfeAnzeigen();
        });
    });
    gruppen->addWidget(m_favoriten);
    auto* gruppenHoch = knopf(QStringLiteral("btn_artikelgruppe_up"), QStringLiteral("▲"), w, 36);
    gruppenHoch->setAccessibleName(QStringLiteral("Vorherige Gruppenseite"));
    connect(gruppenHoch, &QPushButton::clicked, this, [this] {
        fehlerZeigen([this] {
            m_knoepfe.gruppenHoch();
            knoepfeAnzeigen();
        });
    });
    gruppen->addWidget(gruppenHoch);
    for (int i = 0; i < Knopfseiten::kGruppen; ++i) {
        m_gruppen[i] = knopf(QStringLiteral("bg_%1").arg(i + 1), QString(), w, 52);
        connect(m_gruppen[i], &QPushButton::clicked, this, [this, i] {
            fehlerZeigen([this, i] {
                // Group buttons are counted from 1 for the button pages.
                m_knoepfe.gruppeDruecken(i + 1);
                knoepfeAnzeigen();
            });
        });
        gruppen->addWidget(m_gruppen[i]);
    }
    auto* gruppenRunter = knopf(QStringLiteral("btn_artikelgruppe_down"), QStringLiteral("▼"), w, 36);
    gruppenRunter->setAccessibleName(QStringLiteral("Nächste Gruppenseite"));
    connect(gruppenRunter, &QPushButton::clicked, this, [this] {
        fehlerZeigen([this] {
            m_knoepfe.gruppenRunter();
            knoepfeAnzeigen();
        });
    });
    gruppen->addWidget(gruppenRunter);
    // The group column takes column 4 over nine rows, next to the article buttons.
    l->addLayout(gruppen, 0, 4, 9, 1);
    l->setColumnStretch(4, 1);
    for (int c = 0; c < 4; ++c)
        l->setColumnStretch(c, 1);

    // The page state, kept in hidden fields as the register always had them.
    m_gruppeposition = benannt(new QLineEdit(w), QStringLiteral("ed_gruppeposition"));
    m_artikelposition = benannt(new QLineEdit(w), QStringLiteral("ed_artikelposition"));
    m_vonGruppe = benannt(new QLineEdit(w), QStringLiteral("ed_vonartikelgruppe"));
    m_bisGruppe = benannt(new QLineEdit(w), QStringLiteral("ed_bisartikelgruppe"));
    for (QLineEdit* ed : {m_gruppeposition, m_artikelposition, m_vonGruppe, m_bisGruppe})
        ed->setVisible(false);
    return w;
}

void KassenSeite::fehlerZeigen(const std::function<void()>& aktion) {
    // anzeigen runs after shell::sicher returns, so the fields show the sale's state after the
    // action.
    shell::sicher(this, aktion);
    anzeigen();
}

QString KassenSeite::betrag(Geld wert) const {
    // The amount in the regional currency format with the shop's currency symbol.
    return Regional::waehrung(wert, m_kasse.zustand().Waehrungssymbol);
}

void KassenSeite::knoepfeAnzeigen() {
    m_titel->textSetzen(m_knoepfe.titel());
    m_favoriten->setStyleSheet(farbstil(m_knoepfe.favoritenFarbe()));
    for (int i = 0; i < Knopfseiten::kGruppen; ++i) {
        const Gruppenknopf& g = m_knoepfe.gruppen().at(i);
        // Group captions are wrapped like article captions.
        m_gruppen[i]->datenSetzen(umbrechen(g.text), g.hinweis);
        m_gruppen[i]->setAccessibleName(g.text.trimmed().isEmpty() ? QStringLiteral("Gruppenknopf %1: leer").arg(i + 1)
                                                                   : QStringLiteral("Gruppe ") + g.text.simplified());
        m_gruppen[i]->setStyleSheet(farbstil(m_knoepfe.gruppenFarbe(i + 1)));
    }
    for (int i = 0; i < Knopfseiten::kArtikel; ++i) {
        const Artikelknopf& k = m_knoepfe.artikel().at(i);
        Kassenknopf* b = m_artikel[i];
        b->datenSetzen(umbrechen(k.text), k.hinweis);
        // A button with a blank caption or the hint "-1" is read out as empty.
        const bool leer = k.text.trimmed().isEmpty() || k.hinweis.trimmed() == QLatin1String("-1");
        b->setAccessibleName(leer ? QStringLiteral("Artikelknopf %1: leer").arg(i + 1) : k.text.simplified());
        b->setStyleSheet(farbstil(k.farbe));
        // The article data go into the button's property as a QVariant, or an empty QVariant
        // without data.
        b->setProperty("Artikeldaten", k.daten ? QVariant::fromValue(*k.daten) : QVariant());
        if (!k.bild.isEmpty()) {
            // A picture that cannot be read leaves the button without an icon.
            const QPixmap bild(k.bild); // an unreadable picture just leaves the button plain
            b->bildSetzen(bild.isNull() ? QIcon() : QIcon(bild), QSize(40, 40));
        } else if (m_e.an(QStringLiteral("cb_artikelbilder.Checked"))) {
            b->bildSetzen(QIcon(), QSize());
        }
    }
    m_gruppeposition->setText(QString::number(m_knoepfe.gruppenPosition()));
    m_artikelposition->setText(QString::number(m_knoepfe.artikelPosition()));
    m_vonGruppe->setProperty("tag", m_knoepfe.vonGruppe());
    m_bisGruppe->setProperty("tag", m_knoepfe.bisGruppe());
}

void KassenSeite::anzeigen() {
    // The whole grid is rebuilt, then the sale's selected row is selected again.
    m_modell->neu();
    if (m_verkauf.auswahl() >= 0) m_grid->selectRow(m_verkauf.auswahl());
    m_bar->setText(m_verkauf.bar());
    m_gesamt->setText(betrag(m_verkauf.gesamtbetrag()));
    m_baranzeige->setText(betrag(m_verkauf.baranzeige()));
    m_wechselgeld->setText(betrag(m_verkauf.wechselgeld()));
    // One field for each of the four VAT bands A to D.
    for (int i = 0; i < 4; ++i)
        m_mwst[i]->setText(betrag(m_verkauf.mwst()[i]));
}

void KassenSeite::geldpanelWaehlen() {
    // The stack is the layout of the widget holding the euro panel.
    auto* stapel = static_cast<QStackedLayout*>(m_euro->parentWidget()->layout());
    const int wahl = m_e.zahl(QStringLiteral("rg_banknoten.ItemIndex"));
    // Setting 1 shows francs, 2 the custom buttons, any other value the euro buttons.
    stapel->setCurrentWidget(wahl == 1 ? m_franken : wahl == 2 ? m_zahlen : m_euro);
}

void KassenSeite::skalieren(double faktor) {
    // Rounded and kept between 8 and 48 points: base 9 with factor 1.5 gives 13.5 and so 14; base
    // 20 with factor 3 gives 60 and so 48.
    auto punkte = [faktor](double basis) { return std::clamp(int(std::lround(basis * faktor)), 8, 48); };
    QFont f = font();
    f.setPointSize(punkte(m_basisPunkte));
    setFont(f);
    // Fields with a size of their own keep their proportion to the rest.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QVariant basis = w->property("basisPunkte");
        if (!basis.isValid()) continue;
        // Amount fields take the size as their target and may stay smaller to fit their text.
        if (auto* feld = dynamic_cast<Betragsfeld*>(w)) {
            feld->zielSetzen(punkte(basis.toDouble()));
            continue;
        }
        QFont eigene = w->font();
        eigene.setPointSize(punkte(basis.toDouble()));
        w->setFont(eigene);
    }
    // New fonts change the summary's height, so it is placed again.
    letzterVerkaufPlatzieren();
}

void KassenSeite::starten() {
    anleitungAnzeigen();
    // With the scanner switch on, the barcode field is hidden and scans come in through the event
    // filter.
    m_barcode->setVisible(!m_e.an(QStringLiteral("sw_scanner.StateOn")));
    m_zahlknoepfe[Zahlknopf::Bankomat]->setVisible(m_e.an(QStringLiteral("sw_terminal_zvt.StateOn")));
    // The payment row closes the gap at once, not only at the next resize.
    m_zahlknoepfe[Zahlknopf::Bankomat]->parentWidget()->layout()->activate();
    // The captions are read before barrierefreiBenennen, which builds the accessible names from
    // them.
    for (int i = 0; i < 9; ++i)
        m_zahlenknoepfe[i]->setText(m_e.text(QStringLiteral("bz_%1.Text").arg(i + 1)));
    barrierefreiBenennen();
    m_scanner->zuruecksetzen();
    geldpanelWaehlen();
    // The button pages are started before their first display.
    m_knoepfe.start();
    knoepfeAnzeigen();
    m_grid->setFocus();
    // Ends with a new, empty sale and the page unlocked.
    btn_neuerbarverkaufClick();
}

void KassenSeite::betreten() {
    // The info text is saved first, then the page shows a fresh copy of it.
    m_kasse.informationstextSpeichern();
    anleitungAnzeigen();
}

void KassenSeite::barcodeFokus() {
    m_barcode->clear();
    // The field is emptied so the next scan goes into an empty field.
    m_barcode->setFocus();
}

void KassenSeite::btn_neuerbarverkaufClick() {
    fehlerZeigen([this] { m_verkauf.NeuerVerkauf(); });
    // A new sale also unlocks the page.
    bedienungSperren(false);
}

void KassenSeite::btn_barverkauf_abbrechenClick() {
    // Cancelling needs a yes to the question; otherwise the sale stays as it is.
    if (!frage(this, Tfrm_strings::text("sm_43"), QStringLiteral(" "))) return;
    fehlerZeigen([this] { m_verkauf.Abbrechen(QString()); });
}

} // namespace kasse
