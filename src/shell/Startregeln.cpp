/*
 * Window-free rules of the start-up: the PIN check, where both databases live, the VAT order the
 * Austrian mode accepts and the currency symbol. The settings overload of HauptdatenbankDatei only
 * picks a source, and the folder overload turns it into a file path or passes a server address
 * through.
 */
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

bool Startregeln::IstServeradresse(const QString& ort) {
    return ort.startsWith(QLatin1String("postgresql://")) || ort.startsWith(QLatin1String("postgres://"));
}

QString Startregeln::HauptdatenbankDatei(const Einstellungen& e, const QString& datenordner) {
    // Services and tests choose the database without touching the register's settings.
    const QString umgebung = qEnvironmentVariable("ORVENPOS_DATENBANK").trimmed();
    // A set variable wins over the settings; blanks alone count as unset.
    if (!umgebung.isEmpty()) return HauptdatenbankDatei(umgebung, datenordner);
    // Quotes around the stored path are removed before trimming.
    if (e.an(QStringLiteral("ed_netzlaufwerkordner.Visible")))
        return HauptdatenbankDatei(AnfuehrungszeichenEntfernen(e.text(QStringLiteral("ed_netzlaufwerkordner.Text"))).trimmed(),
                                   datenordner);
    return QDir(datenordner).filePath(QStringLiteral("ZumoVarelo.db"));
}

QString Startregeln::HauptdatenbankDatei(const QString& ordnerOderAdresse, const QString& datenordner) {
    if (IstServeradresse(ordnerOderAdresse)) return ordnerOderAdresse;
    // A missing folder or a path to a file falls back to the data folder's file.
    if (!ordnerOderAdresse.isEmpty() && QFileInfo(ordnerOderAdresse).isDir())
        return QDir(ordnerOderAdresse).filePath(QStringLiteral("ZumoVarelo.db"));
    return QDir(datenordner).filePath(QStringLiteral("ZumoVarelo.db"));
}

QString Startregeln::LokaleDatenbankDatei(const QString& datenordner) {
    return QDir(datenordner).filePath(QStringLiteral("ZumoVarelo_Lokal.db"));
}

bool Startregeln::RksvMwStReihenfolgeGueltig(const TMwStSaetze& m) {
    // Rates compare as raw values: 20 becomes Prozent::roh(2000).
    const auto p = [](int prozent) { return Prozent::roh(prozent * 100); };
    if (m.A == p(20) && m.B == p(10) && m.C == p(13) && m.D == p(0)) return true;
    // A 5 in any slot passes, whatever the other slots hold.
    return m.A == p(5) || m.B == p(5) || m.C == p(5) || m.D == p(5);
}

QString Startregeln::Waehrungssymbol(const QString& eingabe) {
    const QString t = eingabe.trimmed();
    if (t == QLatin1String("$")) return QStringLiteral("USD");
    if (t.isEmpty()) return QStringLiteral("€");
    return t;
}

} // namespace shell
