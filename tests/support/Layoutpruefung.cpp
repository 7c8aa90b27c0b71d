/*
 * Finds what would look wrong on a shown window: a frame reaching past its screen's available
 * area, or a button caption wider or taller than the label rectangle its style gives it.
 * layoutMaengel names the window, checks its frame, then asks beschriftungFehlt about each visible
 * button of that same window. beschriftungsflaeche builds a style option like the one the button
 * paints with, so the style returns the rectangle it really draws the caption in.
 */
#include "Layoutpruefung.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

// Room left and right of a caption, so that it does not touch the button's edge.
constexpr int kRand = 2;

QString ohneKuerzel(QString text) {
    // Mnemonic markers are dropped before measuring: "&&" is a literal ampersand, so it is parked
    // as \x01 while single '&' go; "Save && &Exit" becomes "Save & Exit".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Carries the flat, menu and default flags the button paints with, so the style's content
// rectangle matches what it draws.
QStyleOptionButton option(const QAbstractButton* b) {
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    o.icon = b->icon();
    o.iconSize = b->iconSize();
    if (auto* p = qobject_cast<const QPushButton*>(b)) {
        if (p->isFlat()) o.features |= QStyleOptionButton::Flat;
        if (p->menu()) o.features |= QStyleOptionButton::HasMenu;
        if (p->autoDefault()) o.features |= QStyleOptionButton::AutoDefaultButton;
        if (p->isDefault()) o.features |= QStyleOptionButton::DefaultButton;
    }
    return o;
}

// Where the style draws the caption (style sheets' borders and padding included).
QRect beschriftungsflaeche(const QAbstractButton* b) {
    const QStyleOptionButton o = option(b);
    if (qobject_cast<const QPushButton*>(b)) {
        QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
        if (o.features & QStyleOptionButton::HasMenu)
            r.setRight(r.right() - b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &o, b));
        return r;
    }
    if (qobject_cast<const QCheckBox*>(b)) return b->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, b);
    if (qobject_cast<const QRadioButton*>(b)) return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b);
    // Tool buttons: their face less the frame.
    const int rahmen = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    return b->contentsRect().adjusted(rahmen, rahmen, -rahmen, -rahmen);
}

QString benennen(const QWidget* w) {
    // The widget's own name, or its class when unnamed, prefixed by the nearest named ancestor
    // inside the same window, skipping Qt's internal "qt_" names: "panel/btn_ok".
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    for (const QWidget* e = w->parentWidget(); e && !e->isWindow(); e = e->parentWidget())
        if (!e->objectName().isEmpty() && !e->objectName().startsWith(QLatin1String("qt_"))) {
            name = e->objectName() + QLatin1Char('/') + name;
            break;
        }
    return name;
}

} // namespace

int beschriftungFehlt(const QAbstractButton* knopf) {
    // A button that shortens a caption from the data itself says what it draws.
    const QVariant gezeichnet = knopf->property("beschriftung");
    // The "beschriftung" property, when set, replaces the button text as the caption to measure.
    const QString text = ohneKuerzel(gezeichnet.isValid() ? gezeichnet.toString() : knopf->text());
    // An empty caption is never cut.
    if (text.isEmpty()) return 0;
    const QFontMetrics fm(knopf->font());
    const QStringList zeilen = text.split(QLatin1Char('\n'));
    int breite = 0;
    for (const QString& z : zeilen)
        breite = std::max(breite, fm.horizontalAdvance(z));
    if (!knopf->icon().isNull()) breite += knopf->iconSize().width() + 4; // the style's gap after the icon
    breite += 2 * kRand;
    // One line's height plus one line spacing per further line: three lines give height + 2 *
    // lineSpacing.
    const int hoehe = fm.height() + int(zeilen.size() - 1) * fm.lineSpacing();
    const QRect flaeche = beschriftungsflaeche(knopf);
    // The worse of the width and height shortfalls, negative when both fit: a caption needing 84
    // px in an 80 px wide area returns 4.
    return std::max(breite - flaeche.width(), hoehe - flaeche.height());
}

QStringList layoutMaengel(QWidget* fenster) {
    QStringList maengel;
    const QString name = benennen(fenster);
    const QRect bildschirm = fenster->screen()->availableGeometry();
    const QRect rahmen = fenster->frameGeometry();
    // The frame counts, title bar included; the position in the message is relative to the
    // available area.
    if (!bildschirm.contains(rahmen))
        maengel << QStringLiteral("%1: Fenster %2×%3 (mit Rahmen, bei %4,%5) größer als der Bildschirm %6×%7")
                       .arg(name)
                       .arg(rahmen.width())
                       .arg(rahmen.height())
                       .arg(rahmen.x() - bildschirm.x())
                       .arg(rahmen.y() - bildschirm.y())
                       .arg(bildschirm.width())
                       .arg(bildschirm.height());
    for (const QAbstractButton* b : fenster->findChildren<QAbstractButton*>()) {
        // Hidden buttons draw nothing, and buttons in child windows belong to their own window's
        // check.
        if (!b->isVisible() || b->window() != fenster) continue;
        const int fehlt = beschriftungFehlt(b);
        if (fehlt > 0)
            maengel << QStringLiteral("%1: %2 „%3“ abgeschnitten (%4 px zu klein)")
                           .arg(name, benennen(b), QString(b->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                           .arg(fehlt);
    }
    return maengel;
}
