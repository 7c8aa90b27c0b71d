/*
 * Dialog that shows one page at a time as an image rendered by bild() at the screen resolution
 * scaled by the zoom. Buttons, the zoom box and the page keys all go through zeigeSeite or
 * setZoom, which change m_seite or m_zoom and then call aktualisieren to redraw the page, the
 * position label and the button states.
 */
#include "report/Vorschau.h"

#include "report/Fenster.h"
#include "report/Maler.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {
// Creates a text-only tool button owned by eltern.
QToolButton* knopf(const QString& name, const QString& text, const QString& tipp, QWidget* eltern) {
    auto* b = new QToolButton(eltern);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tipp);
    return b;
}
} // namespace

Vorschau::Vorschau(Seiten seiten, QWidget* eltern) : QDialog(eltern), m_seiten(std::move(seiten)) {
    setObjectName(QStringLiteral("frm_vorschau"));
    setWindowTitle(m_seiten.dokument.isEmpty() ? QStringLiteral("Vorschau")
                                               : QStringLiteral("Vorschau - ") + m_seiten.dokument);

    m_erste = knopf(QStringLiteral("btn_erste"), QStringLiteral("|<"), QStringLiteral("Erste Seite"), this);
    m_zurueck = knopf(QStringLiteral("btn_zurueck"), QStringLiteral("<"), QStringLiteral("Vorige Seite"), this);
    m_weiter = knopf(QStringLiteral("btn_weiter"), QStringLiteral(">"), QStringLiteral("Nächste Seite"), this);
    m_letzte = knopf(QStringLiteral("btn_letzte"), QStringLiteral(">|"), QStringLiteral("Letzte Seite"), this);
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("lbl_seite"));
    m_zoomWahl = new QComboBox(this);
    m_zoomWahl->setObjectName(QStringLiteral("cb_zoom"));
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        m_zoomWahl->addItem(QStringLiteral("%1 %").arg(z), z);
    // Index 2 is the 100 % entry, matching the default m_zoom.
    m_zoomWahl->setCurrentIndex(2);
    auto* schliessen = new QPushButton(QStringLiteral("Schließen"), this);
    schliessen->setObjectName(QStringLiteral("btn_schliessen"));

    auto* leiste = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_erste, m_zurueck, m_position, m_weiter, m_letzte, m_zoomWahl})
        leiste->addWidget(w);
    leiste->addStretch();
    leiste->addWidget(schliessen);

    // Created without a parent; setWidget hands it to the scroll area.
    m_bild = new QLabel;
    m_bild->setObjectName(QStringLiteral("lbl_bild"));
    m_flaeche = new QScrollArea(this);
    m_flaeche->setWidget(m_bild);
    m_flaeche->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_flaeche->setBackgroundRole(QPalette::Dark);

    auto* l = new QVBoxLayout(this);
    l->addLayout(leiste);
    l->addWidget(m_flaeche, 1);

    connect(m_erste, &QToolButton::clicked, this, [this] { zeigeSeite(0); });
    connect(m_zurueck, &QToolButton::clicked, this, [this] { zeigeSeite(m_seite - 1); });
    connect(m_weiter, &QToolButton::clicked, this, [this] { zeigeSeite(m_seite + 1); });
    connect(m_letzte, &QToolButton::clicked, this, [this] { zeigeSeite(seitenAnzahl() - 1); });
    // activated fires only on a user choice, so setZoom's own setCurrentIndex does not call back
    // here.
    connect(m_zoomWahl, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomWahl->itemData(i).toInt()); });
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
    resize(700, 900);
    aktualisieren();
}

void Vorschau::zeigeSeite(int seite) {
    // Out-of-range requests are clamped, e.g. page -1 becomes 0; with no pages the upper bound is
    // also 0. Asking for the page already shown skips the redraw.
    const int neu = std::clamp(seite, 0, std::max(0, seitenAnzahl() - 1));
    if (neu == m_seite) return;
    m_seite = neu;
    aktualisieren();
}

void Vorschau::setZoom(int prozent) {
    // Values outside 10 to 800 % are clamped; the combo box only follows when the value is one of
    // its entries, otherwise it keeps its last choice.
    m_zoom = std::clamp(prozent, 10, 800);
    const int i = m_zoomWahl->findData(m_zoom);
    if (i >= 0) m_zoomWahl->setCurrentIndex(i);
    aktualisieren();
}

void Vorschau::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A page's height where the screen has it, never more than the screen.
    aufBildschirmHalten(this);
}

// Page keys navigate; every other key goes to QDialog so its default handling stays.
void Vorschau::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_PageDown:
        zeigeSeite(m_seite + 1);
        return;
    case Qt::Key_PageUp:
        zeigeSeite(m_seite - 1);
        return;
    case Qt::Key_Home:
        zeigeSeite(0);
        return;
    case Qt::Key_End:
        zeigeSeite(seitenAnzahl() - 1);
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void Vorschau::aktualisieren() {
    const int n = seitenAnzahl();
    // With no pages the label reads page 0 of 0, all navigation is disabled and the image is
    // cleared.
    m_position->setText(QStringLiteral("Seite %1 von %2").arg(n ? m_seite + 1 : 0).arg(n));
    m_erste->setEnabled(m_seite > 0);
    m_zurueck->setEnabled(m_seite > 0);
    m_weiter->setEnabled(m_seite + 1 < n);
    m_letzte->setEnabled(m_seite + 1 < n);
    if (n == 0) {
        m_bild->clear();
        return;
    }
    // E.g. 96 dpi at 150 % renders at 144 dpi; adjustSize lets the scroll area take the new image
    // size.
    const double dpi = logicalDpiX() * m_zoom / 100.0;
    m_bild->setPixmap(QPixmap::fromImage(bild(m_seiten, m_seite, dpi)));
    m_bild->adjustSize();
}

} // namespace report
