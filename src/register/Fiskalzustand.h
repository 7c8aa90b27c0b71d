#pragma once
#include <QObject>
#include <QString>

namespace basis {
class Einstellungen;
}

namespace kasse {

// Which fiscal regime the register serves.
enum class Fiskalmodus { Keiner, Oesterreich, Deutschland };

// The one place that reads the regime from the two switches. Both switched on
// is a configuration error the register refuses to work with (throws Fehler).
Fiskalmodus FiskalmodusLesen(const basis::Einstellungen& e);
extern const char* const kBeideFiskalmodi;

// State of the signature card reader (Austria) or the TSE (Germany).
enum class Geraetestatus { Aus, Warten, Bereit, Gestoert };

// The fiscal devices as the register sees them. It lives in the core; the
// status label only shows it.
class Fiskalzustand : public QObject {
    Q_OBJECT
public:
    Fiskalmodus modus() const { return m_modus; }
    Geraetestatus status() const { return m_status; }
    // What the status label reads ("auf Kartenleser warten", "Kartenleser betriebsbereit", "TSE OK", ...).
    const QString& statustext() const { return m_statustext; }
    bool bereit() const { return m_status == Geraetestatus::Bereit; }

    void modusSetzen(Fiskalmodus m);
    void statusSetzen(Geraetestatus s, const QString& text);

    // The German TSE transaction opened with the first position of a sale;
    // "-1" when none is open.
    const QString& tseTransaktion() const { return m_tseTransaktion; }
    qint64 tseStartzeit() const { return m_tseStart; }
    bool tseTransaktionOffen() const;
    void tseTransaktionSetzen(const QString& nummer, qint64 startzeit);
    void tseTransaktionBeenden() { tseTransaktionSetzen(QStringLiteral("-1"), -1); }

    // The next sale with the cash button issues the Austrian start receipt.
    bool startbeleg() const { return m_startbeleg; }
    void startbelegSetzen(bool an);

signals:
    void geaendert();

private:
    Fiskalmodus m_modus = Fiskalmodus::Keiner;
    Geraetestatus m_status = Geraetestatus::Aus;
    QString m_statustext;
    QString m_tseTransaktion = QStringLiteral("-1");
    qint64 m_tseStart = -1;
    bool m_startbeleg = false;
};

} // namespace kasse
