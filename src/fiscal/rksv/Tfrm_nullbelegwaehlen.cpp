/*
 * Builds the dialog that offers one button per entry of Nullbelege() plus a cancel button, and
 * drives the register's zero-receipt flow. btn_nullbelegeClick checks the register id first, then
 * gets the choice through waehlen, looks it up in the list, asks that kind's confirmation and only
 * then creates the receipt and shows the done message. A choice of -1 (cancelled, closed or
 * unattended) matches no entry, so the flow ends without a message.
 */
#include "fiscal/rksv/Tfrm_nullbelegwaehlen.h"

#include "basis/Fehler.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace rksv {

Tfrm_nullbelegwaehlen::Tfrm_nullbelegwaehlen(QWidget* eltern) : QDialog(eltern) {
    setObjectName(QStringLiteral("Tfrm_nullbelegwaehlen"));
    setWindowTitle(QStringLiteral("Art des Nullbeleg wählen"));
    auto* gitter = new QGridLayout(this);
    int zeile = 0;
    for (const Nullbeleg& n : Nullbelege()) {
        auto* knopf = new QPushButton(QString::fromUtf8(n.wahl), this);
        knopf->setObjectName(QStringLiteral("btn_nullbeleg%1").arg(n.wert));
        knopf->setMinimumSize(160, 44);
        auto* erklaerung = new QLabel(QString::fromUtf8(n.erklaerung), this);
        erklaerung->setWordWrap(true);
        const int wert = n.wert;
        // Each lambda captures its own copy of the value, since the loop reference does not
        // outlive the loop; m_wahl is set before accept() so wahl() reads it after exec() returns.
        connect(knopf, &QPushButton::clicked, this, [this, wert] {
            m_wahl = wert;
            accept();
        });
        gitter->addWidget(knopf, zeile, 0);
        gitter->addWidget(erklaerung, zeile, 1);
        ++zeile;
    }
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("btn_abbrechen"));
    abbrechen->setMinimumSize(160, 44);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    gitter->addWidget(abbrechen, zeile, 0);
    gitter->setColumnStretch(1, 1);
    setMinimumWidth(560);
}

int Tfrm_nullbelegwaehlen::waehlen(QWidget* eltern) {
    // An unattended run never opens a modal dialog; -1 matches no Nullbeleg, so the caller stops.
    if (shell::Meldungen::unbeaufsichtigt()) return -1;
    Tfrm_nullbelegwaehlen d(eltern);
    d.exec();
    return d.wahl();
}

void btn_nullbelegeClick(QWidget* eltern, shell::Kasse& kasse) {
    Sonderbelege& s = kasse.rksv().sonderbelege();
    try {
        s.kassenIdPruefen();
    } catch (const basis::Fehler& f) {
        shell::Meldungen::zeigen(eltern, f.text());
        return;
    }
    const int wahl = Tfrm_nullbelegwaehlen::waehlen(eltern);
    const Nullbeleg* n = nullptr;
    for (const Nullbeleg& x : Nullbelege())
        if (x.wert == wahl) n = &x;
    // The choice is matched against the list rather than taken as 1 to 5, so -1 or any value not
    // in the list ends here before the question.
    if (!n) return;
    if (!shell::Meldungen::frage(eltern, s.frage(wahl))) return;
    // A failed completion shows its own error; the done message only follows a stored receipt.
    shell::sicher(eltern, [&] {
        s.erstellen(wahl);
        shell::Meldungen::zeigen(eltern, s.fertigmeldung(wahl));
    });
}

} // namespace rksv
