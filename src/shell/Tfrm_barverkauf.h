#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QDialog;
class QTabWidget;

namespace shell {

class Hilfefenster;
class Kasse;
class Reiter;

// The double-click on "Zahlbetrag": the administration view (all tabs), after
// the PIN unless it is switched off, and the cashier view take turns.
void verwaltungUmschalten(QWidget* eltern, Kasse& kasse);

// The main window: every screen of the register is a tab of pc_main. The
// window runs the start-up and close sequences of the core and shows their
// outcome; what the register decides lives in the core object.
class Tfrm_barverkauf : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_barverkauf(Kasse& kasse, QWidget* eltern = nullptr);
    ~Tfrm_barverkauf() override;

    Kasse& kasse() { return m_kasse; }
    // A tab by its object name ("ts_barverkauf", "ts_settings", ...), null when there is none.
    Reiter* reiter(const QString& name) const;
    // The set-up form while it is open (a shop with placeholder data after its start), else null.
    QDialog* einrichtung() const;

    // The start-up sequence; false when it was abandoned.
    bool FormShow();
    void lbl_betragDblClick();
    void btn_schliessenClick();
    void btn_shutdownClick();
    void btn_hilfeClick();

signals:
    void startBeendet(bool erfolgreich);

protected:
    void showEvent(QShowEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void aufbauen();
    bool startAblauf();
    std::optional<QString> pinFragen();
    void startAbbrechen(const QString& meldung, const QString& fehler = {});
    void einrichtungAnbieten();
    void tabSichtbar(Reiter* r, bool sichtbar);
    void ansichtAnzeigen();
    void verstecktesUmschalten(const QString& schluessel);

    Kasse& m_kasse;
    QTabWidget* m_pcMain = nullptr;
    QWidget* m_fuss = nullptr;
    Hilfefenster* m_hilfe = nullptr;
    Reiter* m_register = nullptr;
    QList<Reiter*> m_reiter; // every tab, inner settings tabs included
    QPointer<QDialog> m_einrichtung;
    bool m_gestartet = false;
    bool m_schliessenWartet = false;
};

} // namespace shell
