#pragma once

#include <QString>

namespace zvt {

// The handshake file shared with the register: QSettings' user INI for "GUB"/"ZVT",
// i.e. $XDG_CONFIG_HOME/GUB/ZVT.ini (default ~/.config/GUB/ZVT.ini).
QString schluesselDatei();

// The register's data folder: $ORVENPOS_HOME, else $XDG_DATA_HOME/orvenpos, else
// ~/.local/share/orvenpos; blank variables count as unset.
QString datenordner();

QString steuerdatei();  // <data folder>/ZVT_TERMINAL.TXT
QString journaldatei(); // <data folder>/ZVT_JOURNAL.TXT

} // namespace zvt
