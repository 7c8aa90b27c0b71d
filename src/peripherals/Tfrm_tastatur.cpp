/*
 * Builds the modal on-screen keyboard: four rows of character keys from the tables below, a row
 * with case, space, backspace and clear keys, and take-over and cancel buttons. Each key only
 * edits the text of the line edit. The character a key adds lives in its "zeichen" property, which
 * grossSchalten rewrites together with the caption and the accessible name, so a change of case
 * never rebuilds the buttons. The result travels through the static Ergebnis string: take-over
 * copies the text into it, while cancel and eingeben set it to "-1".
 */
#include "peripherals/Tfrm_tastatur.h"

#include "basis/Tfrm_strings.h"
#include "report/Fenster.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace peripherals {

namespace {
// Touch-sized keys: a fingertip, at 1024×768.
constexpr int kBreite = 60, kHoehe = 48;

// The rows of the keyboard: object name, lower and upper case.
struct Belegung {
    const char* name;
    char16_t klein, gross;
};
// Each entry names the button's object and its two characters; the upper-case column of the digit
// row holds the shifted symbols, e.g. btn_7 types 7 or /.
const Belegung kZiffern[] = {{"btn_1", u'1', u'!'}, {"btn_2", u'2', u'"'}, {"btn_3", u'3', u'§'}, {"btn_4", u'4', u'$'},
                             {"btn_5", u'5', u'%'}, {"btn_6", u'6', u'&'}, {"btn_7", u'7', u'/'}, {"btn_8", u'8', u'('},
                             {"btn_9", u'9', u')'}, {"btn_0", u'0', u'='}, {"btn_ss", u'ß', u'?'}};
const Belegung kOben[] = {{"btn_q", u'q', u'Q'}, {"btn_w", u'w', u'W'},  {"btn_e", u'e', u'E'},
                          {"btn_r", u'r', u'R'}, {"btn_t", u't', u'T'},  {"btn_z", u'z', u'Z'},
                          {"btn_u", u'u', u'U'}, {"btn_i", u'i', u'I'},  {"btn_o", u'o', u'O'},
                          {"btn_p", u'p', u'P'}, {"btn_ue", u'ü', u'Ü'}, {"btn_pluss", u'+', u'*'}};
const Belegung kMitte[] = {{"btn_a", u'a', u'A'},  {"btn_s", u's', u'S'},  {"btn_d", u'd', u'D'},
                           {"btn_f", u'f', u'F'},  {"btn_g", u'g', u'G'},  {"btn_h", u'h', u'H'},
                           {"btn_j", u'j', u'J'},  {"btn_k", u'k', u'K'},  {"btn_l", u'l', u'L'},
                           {"btn_oe", u'ö', u'Ö'}, {"btn_ae", u'ä', u'Ä'}, {"btn_hochkomma", u'#', u'\''}};
// btn_minus and btn_aett type the same character in both cases.
const Belegung kUnten[] = {{"btn_y", u'y', u'Y'},     {"btn_x", u'x', u'X'},     {"btn_c", u'c', u'C'},
                           {"btn_v", u'v', u'V'},     {"btn_b", u'b', u'B'},     {"btn_n", u'n', u'N'},
                           {"btn_m", u'm', u'M'},     {"btn_komma", u',', u';'}, {"btn_punkt", u'.', u':'},
                           {"btn_minus", u'-', u'-'}, {"btn_aett", u'@', u'@'}};

// A button caption shows "&" only when doubled.
QString beschriftung(QChar c) {
    return c == QLatin1Char('&') ? QStringLiteral("&&") : QString(c);
}
} // namespace

// The function-local static is one string shared by every dialog and outlives each of them; it
// starts as "-1", read as cancelled.
QString& Tfrm_tastatur::Ergebnis() {
    static QString ergebnis = QStringLiteral("-1");
    return ergebnis;
}

Tfrm_tastatur::Tfrm_tastatur(QWidget* eltern) : QDialog(eltern) {
    setObjectName(QStringLiteral("Tfrm_tastatur"));
    setWindowTitle(basis::Tfrm_strings::text("lbl_tastatur"));
    setModal(true);
    QFont schrift = font();
    schrift.setPointSize(14);
    setFont(schrift);

    auto* haupt = new QVBoxLayout(this);
    m_hinweis = new QLabel(this);
    m_hinweis->setObjectName(QStringLiteral("lbl_hinweis"));
    m_hinweis->setVisible(false);
    haupt->addWidget(m_hinweis);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("ed_text"));
    m_text->setAccessibleName(QStringLiteral("Eingabe"));
    m_text->setMinimumHeight(kHoehe);
    m_hinweis->setBuddy(m_text);
    haupt->addWidget(m_text);

    auto* tasten = new QGridLayout;
    tasten->setSpacing(4);
    // Puts one table's keys left to right into row zeile, starting at column versatz; the bottom
    // row starts at column 1.
    auto reihe = [this, tasten](int zeile, const auto& belegung, int versatz) {
        int spalte = versatz;
        for (const Belegung& b : belegung) {
            zeichenKnopf(QLatin1String(b.name), QChar(b.klein), QChar(b.gross));
            // zeichenKnopf has just appended this key, so last() is the button made for b.
            tasten->addWidget(m_zeichen.last().knopf, zeile, spalte++);
        }
    };
    reihe(0, kZiffern, 0);
    reihe(1, kOben, 0);
    reihe(2, kMitte, 0);
    reihe(3, kUnten, 1);
    haupt->addLayout(tasten);

    auto* sonder = new QHBoxLayout;
    auto* gross = taste(QStringLiteral("btn_gross"), QStringLiteral("ABC"));
    gross->setAccessibleName(QStringLiteral("Großbuchstaben"));
    auto* klein = taste(QStringLiteral("btn_klein"), QStringLiteral("abc"));
    klein->setAccessibleName(QStringLiteral("Kleinbuchstaben"));
    auto* leer = taste(QStringLiteral("btn_leer"), QStringLiteral("Leer"));
    leer->setAccessibleName(QStringLiteral("Leerzeichen"));
    auto* zurueck = taste(QStringLiteral("btn_zurueck"), QStringLiteral("<--"));
    zurueck->setAccessibleName(QStringLiteral("Letztes Zeichen löschen"));
    auto* cl = taste(QStringLiteral("btn_cl"), QStringLiteral("CL"));
    cl->setAccessibleName(QStringLiteral("Text leeren"));
    connect(gross, &QPushButton::clicked, this, [this] { grossSchalten(true); });
    connect(klein, &QPushButton::clicked, this, [this] { grossSchalten(false); });
    // Space and backspace rebuild the whole text and always act at its end, wherever the cursor
    // stands.
    connect(leer, &QPushButton::clicked, this, [this] { m_text->setText(m_text->text() + QLatin1Char(' ')); });
    connect(zurueck, &QPushButton::clicked, this, [this] {
        QString t = m_text->text();
        t.chop(1);
        m_text->setText(t);
    });
    connect(cl, &QPushButton::clicked, m_text, &QLineEdit::clear);
    sonder->addWidget(gross);
    sonder->addWidget(klein);
    // Stretch factor 4 gives the space key most of the row's spare width.
    sonder->addWidget(leer, 4);
    sonder->addWidget(zurueck);
    sonder->addWidget(cl);
    haupt->addLayout(sonder);

    auto* ende = new QHBoxLayout;
    auto* uebernehmen = taste(QStringLiteral("btn_uebernehmen"), QStringLiteral("Übernehmen"));
    auto* abbrechen = taste(QStringLiteral("btn_abbrechen"), QStringLiteral("Abbrechen"));
    // Enter in the text field takes the text over; taste turns autoDefault off on every other key,
    // so none of them takes this role.
    uebernehmen->setDefault(true);
    connect(uebernehmen, &QPushButton::clicked, this, [this] {
        Ergebnis() = m_text->text();
        accept();
    });
    connect(abbrechen, &QPushButton::clicked, this, [this] {
        Ergebnis() = QStringLiteral("-1");
        reject();
    });
    ende->addStretch();
    ende->addWidget(uebernehmen);
    ende->addWidget(abbrechen);
    haupt->addLayout(ende);
    // Character keys are made without a caption; this call gives each one its caption and
    // character.
    grossSchalten(false);
}

QPushButton* Tfrm_tastatur::taste(const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setMinimumSize(kBreite, kHoehe);
    b->setAutoDefault(false);
    // The text field keeps the focus: a key press must not take it away.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

void Tfrm_tastatur::zeichenKnopf(const QString& name, QChar klein, QChar gross) {
    QPushButton* b = taste(name, QString());
    // A row of twelve keys a fingertip wide fits a 1024-pixel screen; the keys share what is wider.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_zeichen << Zeichentaste{b, klein, gross};
    // The character is read from the property at click time, so the case active at the click is
    // the one typed.
    connect(b, &QPushButton::clicked, this,
            [this, b] { m_text->setText(m_text->text() + b->property("zeichen").toString()); });
}

void Tfrm_tastatur::grossSchalten(bool gross) {
    for (const Zeichentaste& z : m_zeichen) {
        const QChar c = gross ? z.gross : z.klein;
        z.knopf->setText(beschriftung(c));
        z.knopf->setProperty("zeichen", QString(c));
        z.knopf->setAccessibleName(QString(c));
    }
}

void Tfrm_tastatur::hinweisSetzen(const QString& hinweis) {
    m_hinweis->setText(hinweis);
    m_hinweis->setVisible(!hinweis.isEmpty());
    // The hint doubles as the field's accessible name, so a screen reader announces what to type;
    // without a hint it falls back to "Eingabe".
    m_text->setAccessibleName(hinweis.isEmpty() ? QStringLiteral("Eingabe") : hinweis);
}

void Tfrm_tastatur::verdecktSetzen(bool verdeckt) {
    m_text->setEchoMode(verdeckt ? QLineEdit::Password : QLineEdit::Normal);
}

void Tfrm_tastatur::showEvent(QShowEvent* ereignis) {
    QDialog::showEvent(ereignis);
    // Its keys would like more room than a 1024-pixel screen has: they take what there is.
    report::aufBildschirmHalten(this);
    // Each showing starts in lower case, even after the last use ended in upper case.
    grossSchalten(false);
    m_text->setFocus();
    m_text->selectAll();
}

std::optional<QString> Tfrm_tastatur::eingeben(QWidget* eltern, const QString& titel, const QString& hinweis,
                                               bool verdeckt) {
    Tfrm_tastatur t(eltern);
    if (!titel.isEmpty()) t.setWindowTitle(titel);
    t.hinweisSetzen(hinweis);
    t.verdecktSetzen(verdeckt);
    // Set before exec because closing the dialog without either button, e.g. with Escape, never
    // writes Ergebnis, which must then already read as cancelled.
    Ergebnis() = QStringLiteral("-1");
    t.m_text->clear();
    t.exec();
    if (Ergebnis() == QLatin1String("-1")) return std::nullopt;
    return Ergebnis();
}

} // namespace peripherals
