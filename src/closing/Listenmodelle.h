#pragma once
#include "closing/Artikeljournal.h"
#include "closing/Tagesabrechnung.h"

#include <QAbstractTableModel>
#include <QList>

namespace closing {

// The receipt lists of the closing tab ("BON's heute ", "BON's zu
// Tagesabrechnung"): "BON-Nr.", "Erfassung", "Zahlungsart", "Betrag". A
// receipt of a customer billed net (KundeBruttoNetto 1) is yellow.
class Bonlistenmodell : public QAbstractTableModel {
    Q_OBJECT
public:
    // `titel`: the catalogue prefix of the column titles ("gr_tagesbons", "gr_tagesabrechnung_details").
    Bonlistenmodell(const char* titel, QObject* eltern = nullptr);
    void setzen(QList<Bonzeile> zeilen);
    const QList<Bonzeile>& zeilen() const { return m_zeilen; }

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;

private:
    QString m_titel;
    QList<Bonzeile> m_zeilen;
};

// The closings list "Tagesabrechnungen": "Kasse", "Nr", "Tagesabrechnung".
class Abrechnungslistenmodell : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setzen(QList<Abrechnungskopf> zeilen);
    const QList<Abrechnungskopf>& zeilen() const { return m_zeilen; }

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;

private:
    QList<Abrechnungskopf> m_zeilen;
};

// The article journal's grid: "Aussteller", "Erfassung", "Artikel",
// "Bezeichnung", "Info", "Menge", "Betrag", "MwSt. %", "Nr.". Texts are made
// only for the rows on screen.
class Journalmodell : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setzen(Journal journal);
    const Journal& journal() const { return m_journal; }
    // The row shown at a position.
    const Journalzeile& zeile(int i) const { return m_journal.zeilen.at(m_reihenfolge.at(i)); }

    // A title click: false for a column that cannot be sorted.
    bool titelKlicken(int spalte);
    const Journalsortierung& sortierung() const { return m_sortierung; }

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;

private:
    Journal m_journal;
    QVector<int> m_reihenfolge;
    Journalsortierung m_sortierung;
};

} // namespace closing
