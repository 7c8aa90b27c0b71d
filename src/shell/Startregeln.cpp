#include "shell/Startregeln.h"

#include "basis/Einstellungen.h"
#include "basis/Texte.h"

#include <QDir>
#include <QFileInfo>

using namespace basis;

namespace shell {

bool Startregeln::PinGueltig(const QString& eingabe, const QString& konfiguriert) {
    return eingabe == konfiguriert || eingabe == kServicePin;
}

QString Startregeln::HauptdatenbankDatei(const Einstellungen& e, const QString& datenordner) {
    if (e.an(QStringLiteral("ed_netzlaufwerkordner.Visible"))) {
        const QString ordner = AnfuehrungszeichenEntfernen(e.text(QStringLiteral("ed_netzlaufwerkordner.Text"))).trimmed();
        if (ordner.startsWith(QLatin1String("postgresql://")) || ordner.startsWith(QLatin1String("postgres://")))
            return ordner;
        if (!ordner.isEmpty() && QFileInfo(ordner).isDir())
            return QDir(ordner).filePath(QStringLiteral("ZumoVarelo.db"));
    }
    return QDir(datenordner).filePath(QStringLiteral("ZumoVarelo.db"));
}

QString Startregeln::LokaleDatenbankDatei(const QString& datenordner) {
    return QDir(datenordner).filePath(QStringLiteral("ZumoVarelo_Lokal.db"));
}

bool Startregeln::RksvMwStReihenfolgeGueltig(const TMwStSaetze& m) {
    const auto p = [](int prozent) { return Prozent::roh(prozent * 100); };
    if (m.A == p(20) && m.B == p(10) && m.C == p(13) && m.D == p(0)) return true;
    return m.A == p(5) || m.B == p(5) || m.C == p(5) || m.D == p(5);
}

QString Startregeln::Waehrungssymbol(const QString& eingabe) {
    const QString t = eingabe.trimmed();
    if (t == QLatin1String("$")) return QStringLiteral("USD");
    if (t.isEmpty()) return QStringLiteral("€");
    return t;
}

} // namespace shell
