/*
 * Base of every tab: keeps the caption and the administration-only flag; rollflaeche fills the tab
 * with a frameless, resizable scroll area through a margin-free layout and returns the inner
 * widget the page lays out on.
 */
#include "shell/Reiter.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shell {

Reiter::Reiter(const QString& objektname, const QString& titel, bool nurVerwaltung, QWidget* eltern)
    : QWidget(eltern), m_titel(titel), m_nurVerwaltung(nurVerwaltung) {
    setObjectName(objektname);
}

QWidget* Reiter::rollflaeche() {
    auto* rollen = new QScrollArea(this);
    rollen->setFrameShape(QFrame::NoFrame);
    rollen->setWidgetResizable(true);
    auto* flaeche = new QWidget(rollen);
    rollen->setWidget(flaeche);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(rollen);
    return flaeche;
}

} // namespace shell
