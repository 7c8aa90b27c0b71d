#pragma once
#include <QString>

namespace basis {

// Removes one leading and one trailing double quote (paths pasted from a file manager).
inline QString AnfuehrungszeichenEntfernen(const QString& text) {
    QString t = text;
    if (t.startsWith(QLatin1Char('"'))) t.remove(0, 1);
    if (t.endsWith(QLatin1Char('"'))) t.chop(1);
    return t;
}

} // namespace basis
