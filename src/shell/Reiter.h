#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace shell {

class Kasse;

// A tab of the main window (or of the settings tab). Each screen of the
// register is one; the window iterates the list below and knows none of them.
class Reiter : public QWidget {
    Q_OBJECT
public:
    Reiter(const QString& objektname, const QString& titel, bool nurVerwaltung, QWidget* eltern = nullptr);
    const QString& titel() const { return m_titel; }
    // Shown only in the administration view.
    bool nurVerwaltung() const { return m_nurVerwaltung; }
    // After the databases are open (start-up sequence).
    virtual void starten() {}
    // The tab became the current one.
    virtual void betreten() {}
    // Close sequence, before the databases close; never raises.
    virtual void schliessen() noexcept {}
    // Fonts follow the window: factor 1 is a 1024×768 screen.
    virtual void skalieren(double faktor) { Q_UNUSED(faktor); }

protected:
    // A page taller than the screen scrolls: the page builds its layout on this
    // surface instead of on itself. Call once, before anything is laid out.
    QWidget* rollflaeche();

private:
    QString m_titel;
    bool m_nurVerwaltung;
};

using Reiterfabrik = std::function<Reiter*(Kasse&)>;

// The tabs of the page control pc_main, in their order.
QList<Reiterfabrik> Hauptreiter();
// The inner tabs of the settings tab.
QList<Reiterfabrik> Einstellungsreiter();

} // namespace shell
