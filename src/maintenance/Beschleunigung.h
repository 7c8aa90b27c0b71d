#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <functional>

namespace data {
class Tdm_datenbank;
}

namespace maintenance {

// "Kasse beschleunigen": closed sale rows of old daily closings and old cash-book
// rows move into the archive tables BarverkaeufeVerschieben and
// KassenbuchVerschieben, and back. Each closing moves in a transaction of its
// own (or all of them in one, when asked), so an interruption at any moment
// leaves every closing wholly in one of the two tables and no row twice.
// Tagesabrechnungen.Verschoben says where a closing's rows are.
class Beschleunigung {
public:
    explicit Beschleunigung(data::Tdm_datenbank& dm);

    // A date is accepted only when it lies more than 60 days before today.
    static bool datumErlaubt(const QDate& datum, const QDate& heute);

    // Moves in steps of ten closings: with the old closings c1 < c2 < ... < cN,
    // the bounds c1, c11, c21, ... (never cN itself); the rows of every closing
    // before the largest bound and the cash-book rows dated before it move.
    // `fortschritt(erledigt, gesamt)` after each closing. Returns the closings moved.
    int verschieben(const QDate& datum, bool inEinerTransaktion, const std::function<void(int, int)>& fortschritt = {});

    // Every archived row comes back, whatever its date, in one transaction.
    // Returns the sale rows brought back.
    int zurueckholen();

private:
    data::Tdm_datenbank& m_dm;
};

} // namespace maintenance
