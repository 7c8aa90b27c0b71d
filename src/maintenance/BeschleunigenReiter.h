#pragma once
#include "shell/Reiter.h"

class QDateEdit;
class QLabel;
class QProgressBar;

namespace maintenance {

// "Kasse beschleunigen": old closings into the archive tables and back; beside
// it the backup into the chosen folder and the restore of a backup archive.
class BeschleunigenReiter : public shell::Reiter {
    Q_OBJECT
public:
    explicit BeschleunigenReiter(shell::Kasse& kasse);
    void starten() override;

private:
    void btn_sichernClick();
    void btn_wiederherstellenClick();
    void btn_beschleunigenClick();
    void btn_datenzurueckholenClick();
    void anzeigen(const QString& status, int position, int maximum);
    // Runs a long operation with the window locked: nothing else may use the database meanwhile.
    void gesperrt(const std::function<void()>& arbeit);

    shell::Kasse& m_kasse;
    QDateEdit* m_datum;
    QLabel* m_vorgang;
    QProgressBar* m_fortschritt;
};

} // namespace maintenance
