// Moves a shop from one register to several: copies the SQLite main database
// into an empty PostgreSQL database and checks it.
//   orvenpos-umzug umzug --nach postgresql://... [--von DATEI]
#include "tools/Umzug.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    if (a.value(0) == QLatin1String("umzug")) a.removeFirst();
    return umzug::befehl(a);
}
