/*
 * Reads a payment terminal job from QSettings into raw optional texts (rohwerteLesen), then checks
 * and converts them into an Auftrag (pruefen). The checking helpers throw Ungueltig at the first
 * fault, and pruefen catches it and turns its reason into an Ergebnis with code
 * UngueltigerAuftrag, so callers get either a complete Auftrag or an error and never an exception.
 * Checks run in a fixed order (Funktion, Betrag, connection, KasseNr, then the two switches), so
 * the reported fault is the first one in that order. Verbindung's methods render the checked
 * connection for texts and map a COM name to a serial device.
 */
#include "Auftrag.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

namespace zvt {

namespace {

// Thrown inside pruefen() only; the first fault ends the check.
struct Ungueltig {
    QString grund;
};

// A missing key gives nullopt, so "absent" stays distinct from an empty value. For example,
// Betrag=1,50 is read by QSettings as the list ["1","50"] and joined back to "1,50", which
// ganzzahl then rejects instead of taking one part.
std::optional<QString> wert(const QSettings& s, const char* name) {
    const QString schluessel = QLatin1String(name);
    if (!s.contains(schluessel)) return std::nullopt;
    const QVariant v = s.value(schluessel);
    // An unquoted comma makes QSettings read a list; put the text back together.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

const QString& noetig(const std::optional<QString>& v, const char* name, const QString& wozu = QString()) {
    // wozu is appended right after "fehlt", so it must start with a space, as in
    // verbindungPruefen.
    if (!v) throw Ungueltig{QStringLiteral("\"%1\" fehlt%2").arg(QLatin1String(name), wozu)};
    return *v;
}

qint32 ganzzahl(const std::optional<QString>& v, const char* name, const QString& wozu = QString()) {
    const QString& text = noetig(v, name, wozu);
    bool ok = false;
    // Surrounding blanks are allowed and a sign is accepted, so range rules are left to the
    // callers.
    const qint32 zahl = text.trimmed().toInt(&ok);
    if (!ok)
        throw Ungueltig{
            QStringLiteral("\"%1\" = \"%2\" ist keine ganze Zahl").arg(QLatin1String(name), text)};
    return zahl;
}

// "Dialog" is only ever written as 1, so a missing one means 0.
bool schalter(const std::optional<QString>& v, const char* name, bool fehlendErlaubt) {
    // Only an absent value is excused; a present but empty one still goes through ganzzahl and
    // fails.
    if (!v && fehlendErlaubt) return false;
    const qint32 zahl = ganzzahl(v, name);
    if (zahl != 0 && zahl != 1)
        throw Ungueltig{
            QStringLiteral("\"%1\" = %2, erlaubt sind 0 und 1").arg(QLatin1String(name)).arg(zahl)};
    return zahl == 1;
}

Verbindung verbindungPruefen(const Rohwerte& roh) {
    Verbindung v;
    const QString com = noetig(roh.com, "COM").trimmed();
    // "lan" in any case is stored as "LAN", because Verbindung::lan() compares exactly. IP and
    // Port are required only here, and the port is not range-checked at this point.
    if (com.compare(QLatin1String("LAN"), Qt::CaseInsensitive) == 0) {
        v.com = QStringLiteral("LAN");
        const QString wozu = QStringLiteral(" (nötig bei \"COM\" = \"LAN\")");
        v.ip = noetig(roh.ip, "IP", wozu).trimmed();
        v.port = ganzzahl(roh.port, "Port", wozu);
        return v;
    }
    static const QRegularExpression seriell(QStringLiteral("^COM([1-9][0-9]?)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto treffer = seriell.match(com);
    // The pattern allows 1 to 99 without a leading zero, and the numeric check narrows that to
    // COM1..COM20. "com7" becomes "COM7"; "COM21" matches the pattern but is refused, and "COM05"
    // fails the pattern.
    if (!treffer.hasMatch() || treffer.captured(1).toInt() > 20)
        throw Ungueltig{
            QStringLiteral("\"COM\" = \"%1\" ist weder \"LAN\" noch eine Schnittstelle COM1 bis COM20")
                .arg(com)};
    // Upper case lets seriellesGeraet strip the fixed three-letter prefix.
    v.com = com.toUpper();
    return v;
}

Auftrag auftragPruefen(const Rohwerte& roh) {
    Auftrag a;
    const qint32 funktion = ganzzahl(roh.funktion, "Funktion");
    // Any other number, 1 included, is refused.
    if (funktion != int(Funktion::Zahlung) && funktion != int(Funktion::Kassenschnitt))
        throw Ungueltig{
            QStringLiteral("\"Funktion\" = %1 ist unbekannt (0 = Zahlung, 2 = Kassenschnitt)").arg(funktion)};
    a.funktion = Funktion(funktion);
    // A Kassenschnitt reads no Betrag and no switches, so they keep 0 and false.
    if (a.funktion == Funktion::Zahlung) {
        a.betrag = ganzzahl(roh.betrag, "Betrag");
        if (a.betrag <= 0)
            throw Ungueltig{QStringLiteral("\"Betrag\" = %1 Cent, belastet werden nur Beträge über 0 Cent")
                                .arg(a.betrag)};
    }
    a.verbindung = verbindungPruefen(roh);
    a.kasseNr = ganzzahl(roh.kasseNr, "KasseNr");
    if (a.funktion == Funktion::Zahlung) {
        // Kassedruck must be present; Dialog may be missing.
        a.kassedruck = schalter(roh.kassedruck, "Kassedruck", false);
        a.dialog = schalter(roh.dialog, "Dialog", true);
    }
    return a;
}

} // namespace

QString Verbindung::beschreibung() const {
    if (!lan()) return com;
    return QStringLiteral("LAN %1:%2").arg(ip).arg(port);
}

QString Verbindung::seriellesGeraet() const {
    if (lan()) return QString();
    // mid(3) drops "COM"; COM3 gives /dev/ttyS2. This relies on com having been normalised by
    // verbindungPruefen.
    return QStringLiteral("/dev/ttyS%1").arg(com.mid(3).toInt() - 1);
}

Rohwerte rohwerteLesen(const QSettings& s) {
    Rohwerte roh;
    roh.funktion = wert(s, "Funktion");
    roh.betrag = wert(s, "Betrag");
    roh.com = wert(s, "COM");
    roh.ip = wert(s, "IP");
    roh.port = wert(s, "Port");
    roh.kasseNr = wert(s, "KasseNr");
    roh.kassedruck = wert(s, "Kassedruck");
    roh.dialog = wert(s, "Dialog");
    return roh;
}

std::variant<Auftrag, Ergebnis> pruefen(const Rohwerte& roh) {
    try {
        return auftragPruefen(roh);
    } catch (const Ungueltig& u) {
        return Ergebnis{UngueltigerAuftrag, QStringLiteral("Ungültiger Auftrag: ") + u.grund};
    }
}

} // namespace zvt
