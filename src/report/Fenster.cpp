/*
 * Fits a top-level window, frame included, into its screen's available area by shrinking and then
 * moving it. The requested window state, such as maximised, is put back afterwards.
 */
#include "report/Fenster.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace report {

void aufBildschirmHalten(QWidget* fenster) {
    const QScreen* bildschirm = fenster->screen();
    if (!bildschirm) return;
    const QRect platz = bildschirm->availableGeometry();
    const QRect rahmen = fenster->frameGeometry(), innen = fenster->geometry();
    if (platz.contains(rahmen)) return;
    // The free area loses the frame's width on each side, so that client geometry placed inside it
    // keeps the whole frame on screen. For example, 8 px borders and a 30 px title bar take 8, 30,
    // 8 and 8 off.
    const QRect frei = platz.marginsRemoved(QMargins(innen.left() - rahmen.left(), innen.top() - rahmen.top(),
                                                     rahmen.right() - innen.right(), rahmen.bottom() - innen.bottom()));
    QRect neu(innen.topLeft(), innen.size().boundedTo(frei.size()));
    // The size is bounded first, so the lower clamp limit never exceeds the upper one. The "+ 1"
    // is there because QRect::right() is left + width - 1.
    neu.moveLeft(std::clamp(neu.left(), frei.left(), frei.right() - neu.width() + 1));
    neu.moveTop(std::clamp(neu.top(), frei.top(), frei.bottom() - neu.height() + 1));
    // A window asked to be maximised stays so: a window manager may yet do its part.
    const Qt::WindowStates zustand = fenster->windowState();
    fenster->setGeometry(neu);
    if (fenster->windowState() != zustand) fenster->setWindowState(zustand);
}

} // namespace report
