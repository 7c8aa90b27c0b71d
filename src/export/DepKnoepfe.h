#pragma once
#include <QDate>
#include <QGroupBox>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace shell {
class Kasse;
}

namespace exporte {

// The period of the closing list as it is shown; empty while the list is not open.
struct Listenzeitraum {
    QDate von, bis;
};

// The tax-office buttons of the closing tab: "FA" (`btn_finanzamt`, shown only
// in the Austrian mode) writes the DEP of the shown period with its container
// and check; "DEP Export" (`btn_dep_export`) writes every sale row to
// "DEP_131.csv" in "Sicherungen".
class DepKnoepfe : public QWidget {
    Q_OBJECT
public:
    DepKnoepfe(shell::Kasse& kasse, std::function<std::optional<Listenzeitraum>()> zeitraum, QWidget* eltern = nullptr);

    void btn_finanzamtClick();
    void btn_dep_exportClick();
    void btn_verkaufszeilen_csvClick();

private:
    void sichtbarkeit();
    shell::Kasse& m_kasse;
    std::function<std::optional<Listenzeitraum>()> m_zeitraum;
    QPushButton* m_fa;
};

// The DSFinV-K export on the TSE tab: folder, range, progress and `btn_dsfinv_export`.
class DsfinvkGruppe : public QGroupBox {
    Q_OBJECT
public:
    explicit DsfinvkGruppe(shell::Kasse& kasse, QWidget* eltern = nullptr);
    void btn_dsfinv_exportClick();

private:
    shell::Kasse& m_kasse;
    QProgressBar* m_fortschritt;
};

} // namespace exporte
