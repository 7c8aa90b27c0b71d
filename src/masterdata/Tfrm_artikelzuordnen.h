#pragma once
#include "masterdata/Artikelpflege.h"
#include "masterdata/Aussteller.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
namespace shell {
class Kasse;
}

namespace masterdata {

class Artikelmodell;

// "Artikel anlegen und verwalten": the register's articles in a grid with the
// current one in edit fields, a letter column to filter by search term, new,
// store, delete. Button slot, favourite slot, button texts and colour are
// edited here too, so the register's pages can be arranged. In the picker role
// "Artikel übergeben" hands the current article back.
class Tfrm_artikelzuordnen : public QDialog {
    Q_OBJECT
  public:
    Tfrm_artikelzuordnen(shell::Kasse& kasse, bool waehlen, QWidget* eltern = nullptr);
    ~Tfrm_artikelzuordnen() override;

    // Maintenance role: opens the form modally and frees it afterwards.
    static void pflegen(shell::Kasse& kasse, QWidget* eltern);
    // Picker role: the chosen article number, "-1" when none was handed over.
    static QString waehlen(shell::Kasse& kasse, QWidget* eltern);

    // The handlers, callable as the buttons call them.
    void btn_neuClick();
    void btn_uebernehmenClick();
    void btn_abbrechenClick();
    void btn_loeschenClick();
    void btn_uebergebenClick();
    void F1Click(int tag); // 1..26 = "A".."Z", 27 = "Alle"
    void gr_artikeldatenTitleBtnClick(int spalte);
    void DBEdit4Exit();
    void ed_barcodeKeyDown();
    const QString& gewaehlt() const { return m_gewaehlt; }

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int ergebnis) override;

  private:
    enum class Zustand { Anzeigen, Einfuegen, Bearbeiten };
    void listeLaden(const QString& auswahl);
    void zeigen();
    void bearbeitet();
    void felderUebernehmen();
    // Stores the pending change, then shows the article `danach` (default: the stored one).
    void posten(const QString& danach = {});
    void verwerfen();
    void zeileGewaehlt();
    QString aktuelleNummer() const;
    QWidget* felderBauen();

    shell::Kasse& m_kasse;
    Artikelpflege m_pflege;
    Ausstellerpflege m_aussteller;
    Artikelmodell* m_modell;
    Sortierung m_sortierung;
    Kassenartikel m_aktuell;
    std::optional<Kassenartikel> m_alt;
    Zustand m_zustand = Zustand::Anzeigen;
    bool m_fuellen = false;
    bool m_gezeigt = false;
    QString m_gewaehlt;

    QTableView* m_grid = nullptr;
    QLineEdit *m_nummer = nullptr, *m_name = nullptr, *m_preis = nullptr, *m_barcode = nullptr,
              *m_suche = nullptr, *m_knopf1 = nullptr, *m_knopf2 = nullptr;
    QComboBox *m_mwst = nullptr, *m_gruppe = nullptr, *m_farbe = nullptr;
    QSpinBox *m_platz = nullptr, *m_favoritenplatz = nullptr;
    QCheckBox* m_favorit = nullptr;
    QPushButton *m_uebergeben = nullptr, *m_neu = nullptr;
};

} // namespace masterdata
