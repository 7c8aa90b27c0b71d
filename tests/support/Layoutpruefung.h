#pragma once
#include <QStringList>

class QAbstractButton;
class QWidget;

// What a cashier would see wrong on a window as it stands on its screen: the
// window (with its frame) larger than the screen, or a visible button whose
// caption does not fit its label area. One line per fault, naming the window
// and the button.
QStringList layoutMaengel(QWidget* fenster);

// Pixels a button's caption (text, icon and a small margin) needs beyond the
// room the style gives its label: > 0 means the caption is cut. The caption is
// the button's text, or what it draws where it says so in the property
// "beschriftung" (register buttons that shorten names from the data).
int beschriftungFehlt(const QAbstractButton* knopf);
