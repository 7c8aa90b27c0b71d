/*
 * Runs an action and turns any exception it throws into either a message dialog or the
 * application-wide error handler, so nothing escapes to the caller.
 */
#include "shell/Fehlergrenze.h"

#include "basis/Fehler.h"
#include "register/Verkauf.h"
#include "shell/KassenAnwendung.h"
#include "shell/Meldungen.h"

#include <QApplication>
#include <QThread>

namespace shell {

void sicher(QWidget* eltern, const std::function<void()>& aktion) {
    try {
        aktion();
    } catch (const kasse::BarcodeUnbekannt& f) {
        // Three beeps tell the cashier without looking at the screen.
        for (int i = 0; i < 3; ++i) {
            QApplication::beep();
            // The 100 ms pause falls only between beeps, so the three beeps block for about 200
            // ms.
            if (i < 2) QThread::msleep(100);
        }
        Meldungen::fehler(eltern, f.text());
    } catch (const basis::DruckFehler& f) {
        KassenAnwendung::globalerFehler(f);
    } catch (const basis::Fehler& f) {
        Meldungen::fehler(eltern, f.text());
    } catch (const std::exception& e) {
        KassenAnwendung::globalerFehler(e);
    } catch (...) {
        Meldungen::fehler(eltern, QStringLiteral("Unbekannter Fehler"));
    }
}

} // namespace shell
