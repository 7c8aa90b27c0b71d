#pragma once
#include "Testumgebung.h"
#include "basis/Geld.h"
#include "data/Verbindung.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <ostream>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}
namespace kasse {
class Verkauf;
}
namespace shell {
class Kasse;
}

// A shop in a temporary data folder, run by the register's own core object:
// start-up done (both databases open), VAT rates A 20 % and B 10 %, the
// built-in "PDF" printer, and the articles a test adds.
class Testladen {
public:
    // `vorStart` sees the settings before the start-up sequence reads them.
    explicit Testladen(const std::function<void(basis::Einstellungen&)>& vorStart = {});
    ~Testladen();

    Testumgebung u;
    // What the last start left the user to read (device warnings and failures).
    QStringList hinweise;
    shell::Kasse& kasse() { return *m_kasse; }
    data::Tdm_datenbank& dm();
    basis::Einstellungen& e();
    kasse::Verkauf& verkauf();
    // Closes the register and starts it again on the same folder and settings.
    void neustarten();

    // An article of the master table; VAT category 1..4 = A..D.
    void artikel(const QString& nr, int mwst, double preis, const QString& ean = {}, const QString& name = {});
    // Rings the article up and types quantity and discount on the keypad as a cashier would.
    void erfassen(const QString& nr, const QString& preis, const QString& menge = QStringLiteral("1"),
                  const QString& rabatt = QStringLiteral("0"));
    // Types a text on the keypad, then presses the key with the tag.
    void tippen(const QString& text, int taste);

    // Stored sale rows, in row order.
    QList<data::Zeile> zeilen(const QString& bedingung = QStringLiteral("1=1"));
    QVariant wert(const QString& sql, const QVariantList& werte = {});
    int lokaleZeilen();
    int protokoll(const QString& muster);

private:
    void start();
    std::unique_ptr<shell::Kasse> m_kasse;
};

// Exact amounts written as the cashier types them: G("12,50"), M("0,455"), P("10").
basis::Geld G(const char* text);
basis::Menge M(const char* text);
basis::Prozent P(const char* text);

namespace basis {
// Readable amounts in test failures.
template <int S, class A> void PrintTo(const Dezimal<S, A>& d, std::ostream* os) { *os << d.text().toStdString(); }
} // namespace basis
