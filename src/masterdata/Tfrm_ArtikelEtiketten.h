#pragma once
#include "masterdata/Artikeletiketten.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
namespace shell {
class Kasse;
class RadioGruppe;
} // namespace shell

namespace masterdata {

// "Artikel-Etiketten": shelf and price labels with a barcode, for all articles
// of all or one exhibitor, or a number of labels of one article; printer,
// paper and source, the barcode kind, new in-store EAN-13 codes, the layout
// designer. Made once and shown without being modal; closing only hides it.
// Its settings are stored as they change.
class Tfrm_ArtikelEtiketten : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_ArtikelEtiketten(shell::Kasse& kasse, QWidget* eltern = nullptr);
    ~Tfrm_ArtikelEtiketten() override;

    // The handlers, callable as the buttons call them.
    void btn_artikelClick(); // the button of ed_artikel: the article picker
    void btn_vorschauClick();
    void btn_druckenClick();
    void btn_designerClick();
    void btn_originalClick();
    void cb_druckerChange();

    // What the pages and settings ask for now.
    Etikettenwahl wahl() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void drucklauf(bool drucken);
    void gruppenLaden();
    void druckerFuellen();
    void listenFuellen(const QString& drucker, bool ersteWaehlen);
    void speichern();
    QWidget* druckseiteBauen();
    QWidget* einstellungsseiteBauen();

    // The labels with the shop's currency as it is set now.
    Artikeletiketten etiketten() const;

    shell::Kasse& m_kasse;
    Etiketteneinstellungen m_e;
    bool m_fuellen = false;

    QTabWidget *m_seiten = nullptr, *m_druckseiten = nullptr;
    shell::RadioGruppe *m_gruppenwahl = nullptr, *m_barcode = nullptr;
    QComboBox *m_gruppe = nullptr, *m_drucker = nullptr, *m_papier = nullptr, *m_zufuhr = nullptr;
    QComboBox* m_ziffern[7] = {};
    QCheckBox *m_gruppenkopf = nullptr, *m_f4 = nullptr, *m_autoEan13 = nullptr;
    QLineEdit* m_artikel = nullptr;
    QButtonGroup* m_anzahl = nullptr;
    QSpinBox* m_a4 = nullptr;
    QPointer<QWidget> m_designer;
};

} // namespace masterdata
