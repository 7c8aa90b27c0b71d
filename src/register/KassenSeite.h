#pragma once
#include "basis/Geld.h"
#include "register/Abschlussports.h"
#include "register/Knopfseiten.h"
#include "shell/Reiter.h"

#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;
class QKeyEvent;
class QTableView;
class QTextBrowser;
namespace basis {
class Einstellungen;
}
namespace shell {
class Kasse;
}
namespace peripherals {
class Barcodepuffer;
}

namespace kasse {

class Verkauf;
class PositionenModell;
class Kassenknopf;
class Datenzeile;

// A label that reports double-clicks (the total label switches the view).
class DoppelklickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doppelklick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* ereignis) override;
};

// The register tab "Barverkauf": a touch screen with exhibitor and article
// buttons, the positions of the sale, the keypad and the money buttons.
class KassenSeite : public shell::Reiter {
    Q_OBJECT
public:
    explicit KassenSeite(shell::Kasse& kasse, QWidget* eltern = nullptr);
    ~KassenSeite() override;

    QTextBrowser* anleitung() const { return m_anleitung; }
    QLabel* kartenleser() const { return m_kartenleser; }
    Verkauf& verkauf() { return m_verkauf; }
    Knopfseiten& knoepfe() { return m_knoepfe; }

    // Start-up: scanner field, money panel and captions, button pages, a new sale.
    void starten() override;
    // Back from another tab: the information text is saved and shown as saved.
    void betreten() override;
    void barcodeFokus();
    // Fonts follow the screen size: factor 1 is a 1024×768 screen; 8 to 48 points.
    void skalieren(double faktor) override;
    void btn_neuerbarverkaufClick();
    void btn_barverkauf_abbrechenClick();
    // The five completion buttons share this handler.
    void abschliessen(Zahlknopf knopf);
    // Stored receipt numbers go out here (receipt screens follow them).
    int letzteBarverkaufNr() const { return m_letzteNummer; }
    // Entering the extra text of a position: the on-screen keyboard.
    std::function<std::optional<QString>()> texteingabe;
    // "btn_kassenlade": the drawer opens at any time.
    void btn_kassenladeClick();
    // A scan the keyboard watcher recognised goes to the barcode entry.
    void scanEingeben(const QString& ziffern);

protected:
    // The keyboard watcher: every key typed while the register is the active
    // page feeds the scanner buffer; the keys still reach their control.
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    QWidget* knopfbereich();
    QWidget* erfassungsbereich();
    QWidget* geldbereich();
    QWidget* zahlbereich();
    void bedienungSperren(bool gesperrt);
    void knoepfeAnzeigen();
    void anzeigen();
    void geldpanelWaehlen();
    void fehlerZeigen(const std::function<void()>& aktion);
    void kartenleserAnzeigen();
    void anleitungAnzeigen();
    QString betrag(basis::Geld wert) const;
    void barcodeEnter();
    void scannerTaste(QKeyEvent* taste, QWidget* empfaenger);
    void barrierefreiBenennen();
    void letzterVerkaufPlatzieren();

    shell::Kasse& m_kasse;
    basis::Einstellungen& m_e;
    Verkauf& m_verkauf;
    int m_letzteNummer = -1;
    bool m_druckhinweisGezeigt = false; // the placeholder warning of receipts, once per run
    double m_basisPunkte = 9.0;
    std::map<Zahlknopf, QPushButton*> m_zahlknoepfe;
    QPushButton* m_nullbelege = nullptr;
    Knopfseiten m_knoepfe;
    PositionenModell* m_modell;
    QTextBrowser* m_anleitung;
    QLabel* m_kartenleser;
    Datenzeile* m_titel = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit *m_barcode = nullptr, *m_bar = nullptr, *m_gesamt = nullptr, *m_baranzeige = nullptr,
              *m_wechselgeld = nullptr;
    QLabel *m_letzterVerkauf = nullptr, *m_ladehinweis = nullptr;
    std::unique_ptr<peripherals::Barcodepuffer> m_scanner;
    std::array<QPushButton*, 9> m_geldknoepfe{}, m_frankenknoepfe{};
    std::array<QLineEdit*, 4> m_mwst{};
    QPushButton* m_favoriten = nullptr;
    std::array<Kassenknopf*, Knopfseiten::kGruppen> m_gruppen{};
    std::array<Kassenknopf*, Knopfseiten::kArtikel> m_artikel{};
    QLineEdit *m_gruppeposition = nullptr, *m_artikelposition = nullptr, *m_vonGruppe = nullptr, *m_bisGruppe = nullptr;
    QWidget *m_euro = nullptr, *m_franken = nullptr, *m_zahlen = nullptr;
    std::array<QPushButton*, 9> m_zahlenknoepfe{};
};

} // namespace kasse
