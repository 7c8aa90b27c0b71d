#pragma once
#include "closing/Kassenbuch.h"
#include "shell/Reiter.h"

#include <QAbstractTableModel>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QTableView;

namespace closing {

// The grid of the cash book: "Beleg", "Datum", "Vorgang", "UST", "Einl. Brutto",
// "enth. UST", "Ausg. Brutto", "enth. Vorsteuer", "Ausg. Netto".
class Kassenbuchmodell : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setzen(QList<Kassenbucheintrag> eintraege);
    const QList<Kassenbucheintrag>& eintraege() const { return m_eintraege; }

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;

private:
    QList<Kassenbucheintrag> m_eintraege;
};

// The list as shown, one entry a line, fields separated by ";", lines ended by CR LF.
void KassenbuchExportieren(const Kassenbuchmodell& modell, const QString& datei);

// The tab "Kassenbuch" (ts_kassenjournal): the entries of a period with the
// carry-forward, deposits, withdrawals and the cash balance; the panel for a
// deposit or withdrawal by hand; the reason lists ("Vortrag") and the cash
// book switch ("Aktivierung").
class KassenbuchReiter : public shell::Reiter {
    Q_OBJECT
public:
    explicit KassenbuchReiter(shell::Kasse& kasse, QWidget* eltern = nullptr);

    void starten() override;
    // Every visit shows the period again and puts the focus on "Beleg".
    void betreten() override;

    void btn_anzeigen_kClick();
    void btn_neueeinlageClick();
    void btn_neueentnahmeClick();
    void btn_uebernehmenClick();
    // The selected deposit or withdrawal taken back by its counter-entry, after a question.
    void btn_gegenbuchungClick();
    // Asks for the file unless one is given.
    void btn_exportAClick(const QString& datei = {});

    const Kassenbuchmodell& modell() const { return *m_modell; }
    // Whether the panel takes a deposit (green) or a withdrawal.
    bool einlage() const { return m_einlage; }

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    QWidget* buchSeite();
    QWidget* vortragSeite();
    QWidget* aktivierungSeite();
    void auswahlFuellen();
    void artSetzen(bool einlage);
    void betragZeigen(QLineEdit* feld, basis::Geld betrag);

    shell::Kasse& m_kasse;
    Kassenbuchmodell* m_modell;
    QTableView* m_grid = nullptr;
    QDateEdit *m_von = nullptr, *m_bis = nullptr;
    QCheckBox* m_nurBar = nullptr;
    QLineEdit *m_uebertrag = nullptr, *m_einlagen = nullptr, *m_entnahmen = nullptr, *m_kassenstand = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_titel = nullptr;
    QLineEdit *m_beleg = nullptr, *m_brutto = nullptr;
    QComboBox *m_einlageVorgang = nullptr, *m_entnahmeVorgang = nullptr, *m_satz = nullptr;
    bool m_einlage = true;
    bool m_offen = false; // the list has been shown
};

} // namespace closing
