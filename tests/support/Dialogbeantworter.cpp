/*
 * Polls every 5 ms for the active modal window and answers it. Input dialogs and the window named
 * "Tfrm_tastatur" get the PIN, or are rejected when it is empty. Message boxes have their text
 * recorded and are then confirmed, or answered Yes or No from antwortJa when they offer Yes. The
 * gesehen hook runs first and may deal with the window itself.
 */
#include "Dialogbeantworter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

Dialogbeantworter::Dialogbeantworter() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { pruefen(); });
    m_timer.start();
}

void Dialogbeantworter::pruefen() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    if (gesehen) {
        gesehen(w);
        // If the hook closed or replaced the window, answering it here would act on a window
        // already gone, so the next tick looks again.
        if (w != QApplication::activeModalWidget() || !w->isVisible()) return;
    }
    if (auto* d = qobject_cast<QInputDialog*>(w)) {
        ++pinAbfragen;
        if (pin.isEmpty()) return d->reject();
        d->setTextValue(pin);
        return d->accept();
    }
    if (w->objectName() == QLatin1String("Tfrm_tastatur")) {
        // The on-screen keyboard asks for the PIN.
        ++pinAbfragen;
        auto* d = static_cast<QDialog*>(w);
        if (pin.isEmpty()) return d->reject();
        w->findChild<QLineEdit*>(QStringLiteral("ed_text"))->setText(pin);
        return w->findChild<QPushButton*>(QStringLiteral("btn_uebernehmen"))->click();
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        texte << box->text();
        // A box with a Yes button is a question; any other box is only confirmed.
        if (box->standardButtons() & QMessageBox::Yes)
            return box->button(antwortJa ? QMessageBox::Yes : QMessageBox::No)->click();
        return box->accept();
    }
}
