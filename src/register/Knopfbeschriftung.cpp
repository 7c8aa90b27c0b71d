/*
 * Fits captions into register buttons and into one-line labels. Kassenknopf measures the style's
 * frame with rand() and the caption with textgroesse(), and its size hints use both: a fixed
 * caption gets its full width, while a data caption asks only for a small fixed width. einpassen()
 * runs after every change of text, picture, size, font or style. It first shrinks or drops the
 * picture, then, for data captions only, elides each line and keeps the result, which paintEvent
 * draws in place of text(). Datenzeile does the same for a label, eliding its one text to the
 * contents width.
 */
#include "register/Knopfbeschriftung.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace kasse {

namespace {
// Air on either side of a caption, so that it never touches the button's edge.
constexpr int kLuft = 2;
// Captions from the data never decide how wide a column of buttons is.
constexpr int kDatenMindestbreite = 40, kDatenBreite = 80;
// A picture smaller than this says nothing: it is left out.
constexpr int kKleinstesBild = 16;
} // namespace

Kassenknopf::Kassenknopf(const QString& text, QWidget* eltern) : QPushButton(text, eltern) {}

void Kassenknopf::datenSetzen(const QString& text, const QString& hinweis) {
    m_daten = true;
    m_hinweis = hinweis;
    setText(text);
    einpassen();
}

void Kassenknopf::bildSetzen(const QIcon& bild, QSize groesse) {
    m_bild = bild;
    m_bildGroesse = groesse;
    setIcon(bild);
    if (!bild.isNull()) setIconSize(groesse);
    updateGeometry();
    einpassen();
}

QSize Kassenknopf::rand() const {
    // What the style keeps around the caption (frame, padding of a style sheet), whatever the size.
    QStyleOptionButton o;
    initStyleOption(&o);
    // Any rectangle larger than the frame will do, because only the difference to the contents
    // rectangle is kept: a 400×200 outer rectangle with a 388×190 contents rectangle gives a
    // margin of 12×10.
    o.rect = QRect(0, 0, 400, 200);
    const QRect innen = style()->subElementRect(QStyle::SE_PushButtonContents, &o, this);
    return {o.rect.width() - innen.width(), o.rect.height() - innen.height()};
}

QSize Kassenknopf::textgroesse(const QString& text) const {
    const QFontMetrics fm(font());
    const QStringList zeilen = text.split(QLatin1Char('\n'));
    int breite = 0;
    for (const QString& z : zeilen)
        breite = std::max(breite, fm.horizontalAdvance(z));
    // One line counts fm.height() and each further line adds lineSpacing(), so "A\nB" at a height
    // of 15 and a spacing of 17 is 32 pixels high.
    return {breite, fm.height() + int(zeilen.size() - 1) * fm.lineSpacing()};
}

QSize Kassenknopf::minimumSizeHint() const {
    const QSize r = rand();
    const QSize t = textgroesse(text());
    const int hoehe = t.height() + r.height();
    // A data caption asks for only 40 pixels, so a long article name cannot widen the column, but
    // the height still counts every line.
    if (m_daten) return {kDatenMindestbreite, hoehe};
    return {t.width() + 2 * kLuft + r.width(), hoehe};
}

QSize Kassenknopf::sizeHint() const {
    const QSize mindest = minimumSizeHint();
    if (m_daten) return {std::max(kDatenBreite, mindest.width()), std::max(mindest.height(), minimumHeight())};
    int breite = mindest.width();
    // The full picture width plus the 4-pixel gap after it is asked for; einpassen may still
    // shrink the picture later.
    if (!m_bild.isNull()) breite += m_bildGroesse.width() + 4;
    return {breite, std::max(mindest.height(), minimumHeight())};
}

void Kassenknopf::resizeEvent(QResizeEvent* ereignis) {
    QPushButton::resizeEvent(ereignis);
    einpassen();
}

void Kassenknopf::changeEvent(QEvent* ereignis) {
    QPushButton::changeEvent(ereignis);
    if (ereignis->type() == QEvent::FontChange || ereignis->type() == QEvent::StyleChange) {
        updateGeometry();
        einpassen();
    }
}

void Kassenknopf::paintEvent(QPaintEvent* ereignis) {
    if (!m_daten) return QPushButton::paintEvent(ereignis);
    // As QPushButton draws itself, with the fitted caption.
    QStylePainter maler(this);
    QStyleOptionButton o;
    initStyleOption(&o);
    o.text = m_angezeigt;
    maler.drawControl(QStyle::CE_PushButton, o);
}

void Kassenknopf::einpassen() {
    // setIcon and setIconSize cause resize and change events that call einpassen again, and this
    // guard stops that recursion.
    if (m_passt) return;
    m_passt = true;
    const QSize r = rand();
    // This can be negative on a very narrow button; the picture and elision code below treat that
    // as no room.
    const int platz = width() - r.width() - 2 * kLuft;
    const QString ganz = text();
    const int textbreite = ganz.isEmpty() ? 0 : textgroesse(ganz).width() + 4; // the style's gap after a picture
    int bildbreite = 0;
    if (!m_bild.isNull()) {
        // The picture gets what the caption leaves, capped at its requested size. With platz 100
        // and a caption 66 wide (textbreite 70), a 48×48 picture gets 30×40 of room, scales to
        // 30×30 and is kept. A negative room makes the size invalid, and the picture is dropped.
        const QSize frei(std::min(platz - textbreite, m_bildGroesse.width()),
                         std::min(height() - r.height(), m_bildGroesse.height()));
        const QSize s = frei.isValid() ? m_bildGroesse.scaled(frei, Qt::KeepAspectRatio) : QSize();
        if (s.width() >= kKleinstesBild && s.height() >= kKleinstesBild) {
            // An earlier pass may have removed the icon, so it is put back as soon as there is
            // room again.
            if (icon().isNull()) setIcon(m_bild);
            if (iconSize() != s) setIconSize(s);
            bildbreite = s.width() + 4;
        } else if (!icon().isNull()) {
            // Only the shown icon is removed; m_bild is kept, so a later resize can bring the
            // picture back.
            setIcon(QIcon());
        }
    }
    if (m_daten) {
        const QFontMetrics fm(font());
        QStringList zeilen = ganz.split(QLatin1Char('\n'));
        bool gekuerzt = false;
        for (QString& z : zeilen) {
            // Each line is elided to the room left after the picture. Fixed captions skip this
            // step and are drawn whole by QPushButton.
            const QString kurz = fm.elidedText(z, Qt::ElideRight, std::max(0, platz - bildbreite));
            gekuerzt = gekuerzt || kurz != z;
            z = kurz;
        }
        m_angezeigt = zeilen.join(QLatin1Char('\n'));
        setProperty("beschriftung", m_angezeigt);
        // If any line was cut, the tooltip shows the whole caption on one line; otherwise it shows
        // the hint given to datenSetzen.
        setToolTip(gekuerzt ? QString(ganz).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified() : m_hinweis);
        update();
    }
    m_passt = false;
}

void Datenzeile::textSetzen(const QString& text) {
    setTextFormat(Qt::PlainText);
    setText(text);
    einpassen();
}

QSize Datenzeile::minimumSizeHint() const {
    // A width of 0 lets the layout shrink the label freely; einpassen then elides to whatever
    // width the label gets.
    return {0, QLabel::minimumSizeHint().height()};
}

QSize Datenzeile::sizeHint() const {
    return {kDatenBreite, QLabel::sizeHint().height()};
}

void Datenzeile::resizeEvent(QResizeEvent* ereignis) {
    QLabel::resizeEvent(ereignis);
    einpassen();
}

void Datenzeile::changeEvent(QEvent* ereignis) {
    QLabel::changeEvent(ereignis);
    if (ereignis->type() == QEvent::FontChange) einpassen();
}

// Draws m_angezeigt rather than text(), so the cut-off text is never painted in full.
void Datenzeile::paintEvent(QPaintEvent*) {
    QPainter maler(this);
    style()->drawItemText(&maler, contentsRect(), int(alignment()), palette(), isEnabled(), m_angezeigt,
                          foregroundRole());
}

void Datenzeile::einpassen() {
    m_angezeigt = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    setProperty("beschriftung", m_angezeigt);
    // A tooltip appears only when eliding changed the text.
    setToolTip(m_angezeigt != text() ? text() : QString());
    update();
}

} // namespace kasse
