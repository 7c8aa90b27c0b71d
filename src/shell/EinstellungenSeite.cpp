/*
 * Builds the settings tab. A left column holds widgets bound through EinstellungBinder to keys
 * named "<objectName>.<property>", several of them hidden. A right column holds a rich-text editor
 * for the information text, with a formatting bar above it. The editor works directly on the
 * Kasse's informationstext document. Each bar control merges a one-property QTextCharFormat
 * through formatAnwenden, while formatZeigen and absatzZeigen update the bar from the caret with
 * signals blocked, so showing a format never applies one.
 */
#include "shell/EinstellungenSeite.h"

#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

using namespace basis;

namespace shell {

namespace {
// Sets the object name and returns the same pointer, so a widget can be created, named and bound
// in one expression; that name is what the binder turns into the settings key.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The seventeen colours of the information text's two colour menus.
const std::pair<const char*, QColor> kFarben[] = {
    {"Schwarz", Qt::black},
    {"Dunkelrot", QColor(128, 0, 0)},
    {"Grün", QColor(0, 128, 0)},
    {"Oliv", QColor(128, 128, 0)},
    {"Marine", QColor(0, 0, 128)},
    {"Violett", QColor(128, 0, 128)},
    {"Petrol", QColor(0, 128, 128)},
    {"Grau", QColor(128, 128, 128)},
    {"Silber", QColor(192, 192, 192)},
    {"Rot", Qt::red},
    {"Hellgrün", Qt::green},
    {"Gelb", Qt::yellow},
    {"Blau", Qt::blue},
    {"Fuchsia", Qt::magenta},
    {"Aqua", Qt::cyan},
    {"Weiß", Qt::white},
    {"Standard", QColor()},
};
} // namespace

// Everything goes into rollflaeche() through haupt, as a left and a right column with equal
// stretch.
EinstellungenSeite::EinstellungenSeite(Kasse& k, QWidget* eltern)
    : Reiter(QStringLiteral("ts_settings"), QStringLiteral("Einstellungen"), true, eltern), m_kasse(k),
      m_zusatztext(new QTextEdit(this)) {
    Einstellungen& e = k.einstellungen();
    auto* haupt = new QHBoxLayout(rollflaeche());
    auto* links = new QVBoxLayout;
    haupt->addLayout(links, 1);

    auto* kasse = new QFormLayout;
    // Hidden and read-only, yet bound, so it still holds the stored ed_kassanummer.Text.
    auto* kassanummer = benannt(new QLineEdit(this), "ed_kassanummer");
    kassanummer->setReadOnly(true);
    kassanummer->setVisible(false);
    EinstellungBinder::binden(kassanummer, e, "Text");

    auto* mwst = new QGroupBox(QStringLiteral("Mehrwertsteuer"), this);
    auto* mwstForm = new QFormLayout(mwst);
    const char* mwstNamen[] = {"ed_mwst_a", "ed_mwst_b", "ed_mwst_c", "ed_mwst_d"};
    // Four fields, ed_mwst_a to ed_mwst_d, labelled MwSt A to D: u'A' + i gives A for 0 and D for
    // 3. These are the keys Einrichtung presets.
    for (int i = 0; i < 4; ++i) {
        auto* ed = benannt(new QLineEdit(mwst), mwstNamen[i]);
        EinstellungBinder::binden(ed, e, "Text");
        mwstForm->addRow(QStringLiteral("MwSt %1").arg(QChar(u'A' + i)), ed);
    }
    for (const char* hinweis : {"Achtung die Felder nicht leeren.", "Es muß eine Zahl drinnenstehen.",
                                "Im laufenden Betrieb Werte nicht ändern!"})
        mwstForm->addRow(new QLabel(QString::fromUtf8(hinweis), mwst));
    links->addWidget(mwst);

    auto* waehrung = benannt(new QComboBox(this), "ed_waehrung");
    waehrung->setEditable(true);
    waehrung->addItems({QStringLiteral("EUR"), QStringLiteral("€"), QStringLiteral("USD"), QStringLiteral("$"),
                        QStringLiteral("GBP"), QStringLiteral("£"), QStringLiteral("AED"), QStringLiteral("CAD"),
                        QStringLiteral("CHF"), QStringLiteral("SFr"), QStringLiteral("ILS"), QStringLiteral("RUB"),
                        QStringLiteral("SAR"), QStringLiteral("AUD"), QStringLiteral("INR")});
    // Bound as Text, so both picking and typing write ed_waehrung.Text through currentTextChanged.
    EinstellungBinder::binden(waehrung, e, "Text");
    // Choosing from the list takes effect at once; typing needs a restart.
    connect(waehrung, &QComboBox::activated, this,
            [this, waehrung] { m_kasse.zustand().Waehrungssymbol = waehrung->currentText().trimmed(); });
    kasse->addRow(QStringLiteral("Währung"), waehrung);
    auto* hinweis =
        benannt(new QLabel(QStringLiteral("Währungskürzel hier eingeben.\nAchtung keine Punkte und Beistriche\n"
                                          "sondern nur Buchstaben oder Währungssymbol\nhier eingeben und "
                                          "dann Programm neu starten."),
                           this),
                "me_einstellungen");
    hinweis->setWordWrap(true);
    kasse->addRow(hinweis);

    auto* login = benannt(new QCheckBox(QStringLiteral("Login"), this), "cb_login");
    // Bound twice, to its check state and to its visibility, so the stored cb_login.Visible
    // decides whether the login switch is shown at all.
    EinstellungBinder::binden(login, e, "Checked");
    EinstellungBinder::binden(login, e, "Visible");
    auto* pin = benannt(new QLineEdit(this), "ed_login");
    // The PIN shows as dots except while it is being edited.
    pin->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    EinstellungBinder::binden(pin, e, "Text");
    auto* loginZeile = new QHBoxLayout;
    loginZeile->addWidget(login);
    loginZeile->addWidget(new QLabel(QStringLiteral("PIN ="), this));
    loginZeile->addWidget(pin);
    kasse->addRow(loginZeile);
    // "Login" asks at the start as well; this one guards only the way into the administration view.
    auto* verwaltungspin =
        benannt(new QCheckBox(QStringLiteral("PIN für die Verwaltungsansicht"), this), "cb_verwaltungspin");
    verwaltungspin->setToolTip(QStringLiteral("Doppelklick auf „Zahlbetrag“ fragt nach der PIN (Service-PIN geht "
                                              "auch)"));
    EinstellungBinder::binden(verwaltungspin, e, "Checked");
    kasse->addRow(verwaltungspin);

    auto* pfadLabel = benannt(new QLabel(QStringLiteral("Path to the database"), this), "lbl_netzlaufwerkordner");
    auto* pfad = benannt(new QLineEdit(this), "ed_netzlaufwerkordner");
    EinstellungBinder::binden(pfad, e, "Text");
    // The path field and its label follow two separate Visible keys, one each.
    EinstellungBinder::binden(pfad, e, "Visible");
    EinstellungBinder::binden(pfadLabel, e, "Visible");
    kasse->addRow(pfadLabel, pfad);
    links->addLayout(kasse);

    auto* zahlen = new QGroupBox(QStringLiteral("Werte für Zahlenanzeige"), this);
    auto* zahlenGitter = new QGridLayout(zahlen);
    // Nine fields, bz_1 to bz_9, in a 3 by 3 grid: i = 5 lands in row 1, column 1 (counting from
    // 0), the centre.
    for (int i = 1; i <= 9; ++i) {
        auto* ed = new QLineEdit(zahlen);
        ed->setObjectName(QStringLiteral("bz_%1").arg(i));
        EinstellungBinder::binden(ed, e, "Text");
        zahlenGitter->addWidget(ed, (i - 1) / 3, (i - 1) % 3);
    }
    links->addWidget(zahlen);

    // Hidden switches, changed only through their stored values or the hidden keys.
    auto* banknoten =
        benannt(new RadioGruppe(
                    QStringLiteral("Banknotenanzeige"),
                    {QStringLiteral("EURO-Zone"), QStringLiteral("Schweizer Franken"), QStringLiteral("Zahlen")}, this),
                "rg_banknoten");
    // Hidden but bound: the stored index still reaches the widget, and its changes still reach the
    // store.
    EinstellungBinder::binden(banknoten, e, "ItemIndex");
    banknoten->setVisible(false);
    auto* sprache =
        benannt(new RadioGruppe(QStringLiteral("Language/Sprache/Langue/Lengua"),
                                {QStringLiteral("Deutsch"), QStringLiteral("Österreich"), QStringLiteral("Schweiz"),
                                 QStringLiteral("English"), QStringLiteral("Français"), QStringLiteral("Español"),
                                 QStringLiteral("Italian"), QStringLiteral("Greek"), QStringLiteral("Nederlands"),
                                 QStringLiteral("Selftranslation")},
                                this),
                "rg_sprache");
    EinstellungBinder::binden(sprache, e, "ItemIndex");
    sprache->setVisible(false);
    const std::pair<const char*, const char*> versteckt[] = {
        {"cb_nullpreise", "Nullpreise checken"},
        {"cb_argr_scrollbegraenzer", "Scrollbegrenzer"},
        {"cb_artikelbilder", "Artikelbilder"},
        {"cb_rabattpositionen", "Rabatt nur Position"},
        {"cb_bondrucktagesabrechnungen", "BON-Druck Tagesabrechnungen"},
        {"cb_glancetroncursor", "Glancetron Cursor"}};
    // Each hidden check box is bound to "<name>.Checked" and laid out, but never shown.
    for (const auto& [name, titel] : versteckt) {
        auto* cb = benannt(new QCheckBox(QString::fromUtf8(titel), this), name);
        EinstellungBinder::binden(cb, e, "Checked");
        cb->setVisible(false);
        links->addWidget(cb);
    }
    links->addWidget(banknoten);
    links->addWidget(sprache);

    auto* upgrade = benannt(new QPushButton(QStringLiteral("Upgrade"), this), "btn_upgrade");
    upgrade->setVisible(false);
    connect(upgrade, &QPushButton::clicked, this, [this] {
        sicher(this, [this] {
            // SchemaErweitern returns what it ran: an empty list means nothing was missing,
            // anything else means the database was extended.
            const QStringList gelaufen = m_kasse.datenbank().SchemaErweitern();
            Meldungen::zeigen(this, gelaufen.isEmpty() ? QStringLiteral("Datenbank ist aktuell.")
                                                       : QStringLiteral("Datenbank wurde erweitert."));
        });
    });
    links->addWidget(upgrade);
    auto* neustart = new QLabel(QStringLiteral("Änderungen werden nach einem Neustart des Programms wirksam."), this);
    neustart->setWordWrap(true);
    links->addWidget(neustart);
    links->addStretch();

    auto* rechts = new QVBoxLayout;
    rechts->addWidget(new QLabel(QStringLiteral("Text Kasse links anzeigen"), this));
    rechts->addWidget(formatleiste());
    m_zusatztext->setObjectName(QStringLiteral("me_zusatztext"));
    m_zusatztext->setAcceptRichText(true);
    // The editor works on the core's document: what is saved at close is what is shown.
    m_zusatztext->setDocument(&k.informationstext());
    // The editor takes all the extra height of the right column.
    rechts->addWidget(m_zusatztext, 1);
    haupt->addLayout(rechts, 1);
}

QWidget* EinstellungenSeite::formatleiste() {
    auto* leiste = benannt(new QWidget(this), "tb_format");
    auto* zeilen = new QVBoxLayout(leiste);
    zeilen->setContentsMargins(0, 0, 0, 0);
    auto* l = new QHBoxLayout;
    zeilen->addLayout(l);
    m_schrift = benannt(new QFontComboBox(leiste), "cb_schriftart");
    m_schrift->setMaximumWidth(200);
    // Choosing a font merges only the family and leaves the size and style of the text as they
    // are.
    connect(m_schrift, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        QTextCharFormat fmt;
        fmt.setFontFamilies({f.family()});
        formatAnwenden(fmt);
    });
    m_groesse = benannt(new QSpinBox(leiste), "se_schriftgroesse");
    // Sizes from 6 to 72 points, starting at 12 until the caret's format sets a size.
    m_groesse->setRange(6, 72);
    m_groesse->setValue(12);
    connect(m_groesse, &QSpinBox::valueChanged, this, [this](int pt) {
        QTextCharFormat fmt;
        fmt.setFontPointSize(pt);
        formatAnwenden(fmt);
    });
    l->addWidget(m_schrift);
    l->addWidget(m_groesse);

    // Captures l by reference, so the buttons made after l is replaced by the second row's layout
    // go into that second row.
    auto knopf = [leiste, &l](const char* name, const QString& text, bool umschaltbar) {
        auto* b = benannt(new QToolButton(leiste), name);
        b->setText(text);
        b->setCheckable(umschaltbar);
        l->addWidget(b);
        return b;
    };
    m_fett = knopf("btn_fett", QStringLiteral("F"), true);
    m_kursiv = knopf("btn_kursiv", QStringLiteral("K"), true);
    m_unterstrichen = knopf("btn_unterstrichen", QStringLiteral("U"), true);
    m_hoch = knopf("btn_hochgestellt", QStringLiteral("x²"), true);
    m_tief = knopf("btn_tiefgestellt", QStringLiteral("x₂"), true);
    connect(m_fett, &QToolButton::toggled, this, [this](bool an) {
        QTextCharFormat fmt;
        fmt.setFontWeight(an ? QFont::Bold : QFont::Normal);
        formatAnwenden(fmt);
    });
    connect(m_kursiv, &QToolButton::toggled, this, [this](bool an) {
        QTextCharFormat fmt;
        fmt.setFontItalic(an);
        formatAnwenden(fmt);
    });
    connect(m_unterstrichen, &QToolButton::toggled, this, [this](bool an) {
        QTextCharFormat fmt;
        fmt.setFontUnderline(an);
        formatAnwenden(fmt);
    });
    // Superscript and subscript share one vertical-alignment property: turning either on sets its
    // own alignment, and turning it off sets normal.
    for (QToolButton* b : {m_hoch, m_tief})
        connect(b, &QToolButton::toggled, this, [this, b](bool an) {
            QTextCharFormat fmt;
            fmt.setVerticalAlignment(!an           ? QTextCharFormat::AlignNormal
                                     : b == m_hoch ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
            formatAnwenden(fmt);
        });

    // Two colour menus (text and background), seventeen radio items each whose data is the colour.
    auto farbmenue = [this, &knopf](const char* name, const QString& text, bool hintergrund) {
        auto* b = knopf(name, text, false);
        // The menu is the button's child and the action group is the menu's child, so both are
        // deleted with the button.
        auto* menue = new QMenu(b);
        menue->setObjectName(QLatin1String(name) + QStringLiteral("_menue"));
        auto* gruppe = new QActionGroup(menue);
        for (const auto& [titel, farbe] : kFarben) {
            QAction* a = menue->addAction(QString::fromUtf8(titel));
            a->setCheckable(true);
            a->setData(farbe);
            gruppe->addAction(a);
            // Each action captures its own colour. The invalid colour of "Standard" gives black
            // text in the text menu and an empty brush, meaning no background, in the background
            // menu.
            connect(a, &QAction::triggered, this, [this, farbe, hintergrund] {
                QTextCharFormat fmt;
                if (hintergrund)
                    fmt.setBackground(farbe.isValid() ? QBrush(farbe) : QBrush());
                else
                    fmt.setForeground(farbe.isValid() ? QBrush(farbe) : QBrush(Qt::black));
                formatAnwenden(fmt);
            });
        }
        b->setMenu(menue);
        // InstantPopup opens the menu on a plain click; the button has no action of its own.
        b->setPopupMode(QToolButton::InstantPopup);
        return menue;
    };
    // Ends the first row; the colour, alignment and list buttons go into the second.
    l->addStretch();
    l = new QHBoxLayout;
    zeilen->addLayout(l);
    m_textfarben = farbmenue("btn_textfarbe", QStringLiteral("Textfarbe"), false);
    m_hintergrundfarben = farbmenue("btn_hintergrundfarbe", QStringLiteral("Hintergrund"), true);

    const std::tuple<const char*, const char*, Qt::Alignment> ausrichtung[] = {
        {"btn_links", "Links", Qt::AlignLeft},
        {"btn_mitte", "Mitte", Qt::AlignHCenter},
        {"btn_rechts", "Rechts", Qt::AlignRight}};
    auto* ausrichtungen = new QButtonGroup(leiste);
    for (const auto& [name, text, a] : ausrichtung) {
        // Copied into a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        const Qt::Alignment al = a;
        QToolButton* b = knopf(name, QString::fromLatin1(text), true);
        // A button group is exclusive by default, so only one alignment button stays checked. The
        // alignment is applied on clicked, not toggled, so absatzZeigen can set the check state
        // without changing the text.
        ausrichtungen->addButton(b);
        m_ausrichtung << std::pair{b, al};
        connect(b, &QToolButton::clicked, this, [this, al] { m_zusatztext->setAlignment(al); });
    }
    m_aufzaehlung = knopf("btn_aufzaehlung", QStringLiteral("• Liste"), true);
    // Turned on, the caret's block becomes a disc list. Turned off, the block leaves its list and
    // its indent is reset to 0, so it does not stay indented.
    connect(m_aufzaehlung, &QToolButton::toggled, this, [this](bool an) {
        QTextCursor c = m_zusatztext->textCursor();
        if (an) {
            c.createList(QTextListFormat::ListDisc);
        } else if (QTextList* liste = c.currentList()) {
            liste->remove(c.block());
            QTextBlockFormat b = c.blockFormat();
            b.setIndent(0);
            c.setBlockFormat(b);
        }
    });
    l->addStretch();

    // The caret shows where it stands: the bar follows without writing back.
    connect(m_zusatztext, &QTextEdit::currentCharFormatChanged, this, &EinstellungenSeite::formatZeigen);
    // Format changes update the character controls; caret moves update the alignment and list
    // buttons.
    connect(m_zusatztext, &QTextEdit::cursorPositionChanged, this, &EinstellungenSeite::absatzZeigen);
    return leiste;
}

void EinstellungenSeite::formatAnwenden(const QTextCharFormat& fmt) {
    // The selection, or the word at the caret when nothing is selected.
    QTextCursor c = m_zusatztext->textCursor();
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    // Merging changes only the properties set in fmt. The same merge into the editor's current
    // format makes the text typed next at the caret take it too.
    c.mergeCharFormat(fmt);
    m_zusatztext->mergeCurrentCharFormat(fmt);
}

void EinstellungenSeite::formatZeigen(const QTextCharFormat& fmt) {
    // The blockers keep the controls from firing their slots while they are updated, since those
    // slots would merge the shown format back into the text.
    const QSignalBlocker s1(m_schrift), s2(m_groesse), s3(m_fett), s4(m_kursiv), s5(m_unterstrichen), s6(m_hoch),
        s7(m_tief);
    const QFont f = fmt.font();
    m_schrift->setCurrentFont(f);
    // A point size of 0 or less means the format sets none, and the spin box keeps its value.
    if (f.pointSizeF() > 0) m_groesse->setValue(qRound(f.pointSizeF()));
    m_fett->setChecked(f.bold());
    m_kursiv->setChecked(f.italic());
    m_unterstrichen->setChecked(f.underline());
    m_hoch->setChecked(fmt.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    m_tief->setChecked(fmt.verticalAlignment() == QTextCharFormat::AlignSubScript);
    // The current colour is marked in its menu (none when it is not one of the seventeen).
    auto markieren = [](QMenu* menue, const QColor& farbe) {
        // Unchecks every action first, then checks the first whose colour equals the given one,
        // each with its signals blocked so that no colour is applied.
        for (QAction* a : menue->actions()) {
            const QSignalBlocker s(a);
            a->setChecked(false);
        }
        for (QAction* a : menue->actions())
            if (a->data().value<QColor>() == farbe) {
                const QSignalBlocker s(a);
                a->setChecked(true);
                break;
            }
    };
    // Text without a foreground of its own shows as black, which marks Schwarz.
    markieren(m_textfarben,
              fmt.hasProperty(QTextFormat::ForegroundBrush) ? fmt.foreground().color() : QColor(Qt::black));
    // No background, or a NoBrush one, gives the invalid colour, which equals the data of
    // "Standard", so Standard is marked.
    markieren(m_hintergrundfarben,
              fmt.hasProperty(QTextFormat::BackgroundBrush) && fmt.background().style() != Qt::NoBrush
                  ? fmt.background().color()
                  : QColor());
}

void EinstellungenSeite::absatzZeigen() {
    const QTextCursor c = m_zusatztext->textCursor();
    // Only the horizontal bits count; vertical flags are dropped.
    const Qt::Alignment a = m_zusatztext->alignment() & Qt::AlignHorizontal_Mask;
    // Apart from Links, a bit test decides: AlignHCenter checks Mitte, AlignRight checks Rechts.
    for (const auto& [knopf, ausrichtung] : std::as_const(m_ausrichtung)) {
        const QSignalBlocker s(knopf);
        // Qt's "left" is leading by default.
        knopf->setChecked(ausrichtung == Qt::AlignLeft ? (a == Qt::AlignLeft || a == Qt::AlignLeading || !a)
                                                       : bool(a & ausrichtung));
    }
    const QSignalBlocker s(m_aufzaehlung);
    // The list button is on exactly when the caret's block belongs to a list.
    m_aufzaehlung->setChecked(c.currentList() != nullptr);
}

} // namespace shell
