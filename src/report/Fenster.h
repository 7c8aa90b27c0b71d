#pragma once

class QWidget;

namespace report {

// Keeps a shown top-level window on its screen: a window whose frame reaches
// past the screen's free area is made to fit it and moved inside. A window
// manager does this when it maximises a window; without one (a kiosk X server,
// offscreen) nobody else does.
void aufBildschirmHalten(QWidget* fenster);

} // namespace report
