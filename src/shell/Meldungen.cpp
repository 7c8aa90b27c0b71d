/*
 * Shows the register's information, error and yes/no boxes and its PIN prompt. Each entry point
 * first asks unbeaufsichtigt(); when that holds, the text goes to standard error through
 * anzeigetext, the same conversion the boxes use, and nothing waits for input. Boxes run modally,
 * so the caller blocks until a button is pressed.
 */
#include "shell/Meldungen.h"

#include "basis/Tfrm_strings.h"
#include "peripherals/Tfrm_tastatur.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>

using namespace basis;

namespace shell {

namespace {
// An empty title takes the text of "lbl_barverkauf"; frage does not use this, so a question
// without a title shows an empty caption.
QString titelOder(const QString& titel) { return titel.isEmpty() ? Tfrm_strings::text("lbl_barverkauf") : titel; }

void aufStderr(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(Tfrm_strings::anzeigetext(text)));
    std::fflush(stderr);
}
} // namespace

// Read on every call; only the exact value "stderr" counts.
bool Meldungen::unbeaufsichtigt() { return qgetenv("ORVENPOS_MELDUNGEN") == "stderr"; }

void Meldungen::zeigen(QWidget* eltern, const QString& text, const QString& titel) {
    if (unbeaufsichtigt()) return aufStderr(text);
    QMessageBox box(QMessageBox::Information, titelOder(titel), Tfrm_strings::anzeigetext(text), QMessageBox::Ok, eltern);
    box.setObjectName(QStringLiteral("meldung"));
    box.exec();
}

void Meldungen::fehler(QWidget* eltern, const QString& text, const QString& titel) {
    if (unbeaufsichtigt()) return aufStderr(text);
    QMessageBox box(QMessageBox::Critical, titelOder(titel), Tfrm_strings::anzeigetext(text), QMessageBox::Ok, eltern);
    box.setObjectName(QStringLiteral("meldung"));
    box.exec();
}

bool Meldungen::frage(QWidget* eltern, const QString& text, const QString& titel) {
    if (unbeaufsichtigt()) {
        aufStderr(text);
        return false;
    }
    QMessageBox box(QMessageBox::Question, titel, Tfrm_strings::anzeigetext(text), QMessageBox::Yes | QMessageBox::No,
                    eltern);
    box.setObjectName(QStringLiteral("frage"));
    // No is the default, so Enter or a stray tap declines.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> Meldungen::pinAbfragen(QWidget* eltern) {
    // Unattended, the prompt cancels, so callers get the same empty optional as when the user
    // cancels.
    if (unbeaufsichtigt()) return std::nullopt;
    // Typed by touch as well: the on-screen keyboard, the PIN hidden.
    return peripherals::Tfrm_tastatur::eingeben(eltern, QStringLiteral("PIN"),
                                                QStringLiteral("bitte PIN eingeben"), true);
}

} // namespace shell
