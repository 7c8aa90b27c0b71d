#pragma once
#include "shell/Reiter.h"

class QTextEdit;

namespace shell {

// The general settings page "Einstellungen" (ts_settings).
class EinstellungenSeite : public Reiter {
    Q_OBJECT
public:
    explicit EinstellungenSeite(Kasse& kasse, QWidget* eltern = nullptr);
    QTextEdit* zusatztext() const { return m_zusatztext; }

private:
    QWidget* formatleiste();
    Kasse& m_kasse;
    QTextEdit* m_zusatztext;
};

} // namespace shell
