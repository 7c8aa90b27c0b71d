#include "Dialogbeantworter.h"

#include <QApplication>
#include <QInputDialog>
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
    if (auto* d = qobject_cast<QInputDialog*>(w)) {
        ++pinAbfragen;
        if (pin.isEmpty()) return d->reject();
        d->setTextValue(pin);
        return d->accept();
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        texte << box->text();
        if (box->standardButtons() & QMessageBox::Yes)
            return box->button(antwortJa ? QMessageBox::Yes : QMessageBox::No)->click();
        return box->accept();
    }
}
