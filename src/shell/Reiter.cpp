#include "shell/Reiter.h"

namespace shell {

Reiter::Reiter(const QString& objektname, const QString& titel, bool nurVerwaltung, QWidget* eltern)
    : QWidget(eltern), m_titel(titel), m_nurVerwaltung(nurVerwaltung) {
    setObjectName(objektname);
}

} // namespace shell
