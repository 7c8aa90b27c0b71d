/*
 * Shows three large buttons and stores the target of the one pressed in the global Druckziel
 * before the dialog closes; fragen resets that value, runs the dialog and returns it, ignoring
 * what exec returns.
 */
#include "closing/Tfrm_reportzielauswahl.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace closing {

int Druckziel = 0;

Tfrm_reportzielauswahl::Tfrm_reportzielauswahl(QWidget* eltern) : QDialog(eltern) {
    setObjectName(QStringLiteral("Tfrm_reportzielauswahl"));
    setWindowTitle(QStringLiteral("Druck"));
    auto* l = new QHBoxLayout(this);
    const struct {
        const char *name, *text;
        int ziel;
    } knoepfe[] = {
        {"btn_druck", "Ausdrucken", 1}, {"btn_vorschau", "Vorschau", 2}, {"btn_abbrechen", "Abbrechen", 0}};
    for (const auto& k : knoepfe) {
        auto* b = new QPushButton(QString::fromUtf8(k.text), this);
        b->setObjectName(QLatin1String(k.name));
        b->setMinimumSize(160, 90);
        QFont f = b->font();
        // The text is 1.6 times the button font's point size, so 10 pt becomes 16 pt.
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        b->setFont(f);
        const int ziel = k.ziel;
        connect(b, &QPushButton::clicked, this, [this, ziel] {
            Druckziel = ziel;
            // Target 0 rejects, 1 and 2 accept; callers read Druckziel, not the dialog's result.
            ziel == 0 ? reject() : accept();
        });
        l->addWidget(b);
    }
}

int Tfrm_reportzielauswahl::fragen(QWidget* eltern) {
    Druckziel = 0; // closing the window without a button is a cancel
    Tfrm_reportzielauswahl d(eltern);
    d.exec();
    return Druckziel;
}

} // namespace closing
