/*
 * Manages the register's exhibitors, the rows of Artikelgruppen with IstKassaGruppe = 1, through
 * the main connection. New numbers are taken from the whole table, while new slots come only from
 * register groups. standardSicherstellen and platzSicherstellen repair the table so that the
 * register has group 1 and a group can be given a slot from 1 upward.
 */
#include "masterdata/Aussteller.h"

#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"

#include <QDateTime>

namespace masterdata {

QList<Aussteller> Ausstellerpflege::liste() const {
    QList<Aussteller> l;
    for (const data::Zeile& z :
         m_dm.haupt().lesen(QStringLiteral("select Artikelgruppe, Name_AG, Reihenfolge from Artikelgruppen\n"
                                           "where\nIstKassaGruppe = 1\norder by Artikelgruppe")))
        l << Aussteller{z[0].toInt(), z[1].toString(), z[2].toInt()};
    return l;
}

int Ausstellerpflege::naechsteNummer() const {
    // An empty table gives a null MAX, which reads as 0, so the first number is 1.
    return m_dm.haupt()
               .wert(QStringLiteral("select MAX(Artikelgruppe) as Letzte_Artikelgruppe from Artikelgruppen"))
               .toInt() +
           1;
}

int Ausstellerpflege::naechsterPlatz() const {
    const int letzter =
        m_dm.haupt()
            .wert(QStringLiteral("select MAX(Reihenfolge) from Artikelgruppen where IstKassaGruppe = 1"))
            .toInt();
    // If the register's last slot is 4, the result is 5. No slots, or only slots below 0, give 1.
    return std::max(1, letzter + 1);
}

Aussteller Ausstellerpflege::neu() const {
    return Aussteller{naechsteNummer(), QString(), naechsterPlatz()};
}

bool Ausstellerpflege::speichern(const Aussteller& a, bool neuAnlegen) {
    // The check uses the trimmed name, but the name is stored as given, cut to 50 characters.
    const QString name = a.Name_AG.trimmed();
    if (name.isEmpty()) return false;
    if (neuAnlegen)
        m_dm.haupt().ausfuehren(
            QStringLiteral("insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge, "
                           "IstKassaGruppe) values (?, ?, ?, 1)"),
            {a.Artikelgruppe, a.Name_AG.left(50), a.Reihenfolge});
    else
        m_dm.haupt().ausfuehren(
            QStringLiteral("update Artikelgruppen set Name_AG = ?, Reihenfolge = ? where Artikelgruppe = ?"),
            {a.Name_AG.left(50), a.Reihenfolge, a.Artikelgruppe});
    return true;
}

void Ausstellerpflege::loeschen(int nummer, const QString& benutzer) {
    // Checked first, so an attempt on the standard exhibitor leaves no audit entry.
    if (nummer == kStandard)
        throw basis::Fehler(QStringLiteral("Aussteller Standard darf nicht gelöscht werden!"));
    // The audit entry is written before the delete.
    m_dm.ProtokollEintragen(benutzer, QStringLiteral("Artikelgruppe: %1 wurde gelöscht").arg(nummer),
                            QDateTime::currentDateTime());
    m_dm.haupt().ausfuehren(QStringLiteral("delete from Artikelgruppen where Artikelgruppe = ?"), {nummer});
}

void Ausstellerpflege::standardSicherstellen() {
    data::Verbindung& v = m_dm.haupt();
    // If any register group is already present, the table is left alone.
    if (v.wert(QStringLiteral("select count(*) from Artikelgruppen where IstKassaGruppe = 1")).toInt() > 0)
        return;
    // An existing group 1 that is not on the register is turned into a register group rather than
    // inserted a second time.
    if (v.wert(QStringLiteral("select count(*) from Artikelgruppen where Artikelgruppe = 1")).toInt() > 0)
        v.ausfuehren(QStringLiteral("update Artikelgruppen set IstKassaGruppe = 1 where Artikelgruppe = 1"));
    else
        v.ausfuehren(
            QStringLiteral("insert into Artikelgruppen (Artikelgruppe, Name_AG, Aktiv, IstKassaGruppe, "
                           "Reihenfolge) values (1, 'Standard', 1, 1, 1)"));
}

void Ausstellerpflege::platzSicherstellen(int nummer) {
    const QVariant platz = m_dm.haupt().wert(
        QStringLiteral("select Reihenfolge from Artikelgruppen where Artikelgruppe = ?"), {nummer});
    // An invalid value is left alone. A null slot, or one below 1 such as 0, gets the register's
    // next slot and the register flag.
    if (!platz.isValid() || (!platz.isNull() && platz.toInt() >= 1)) return;
    m_dm.haupt().ausfuehren(
        QStringLiteral(
            "update Artikelgruppen set Reihenfolge = ?, IstKassaGruppe = 1 where Artikelgruppe = ?"),
        {naechsterPlatz(), nummer});
}

} // namespace masterdata
