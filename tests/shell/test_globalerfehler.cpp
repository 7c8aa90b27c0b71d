/*
 * Checks the application-wide error handling: fehlertext builds the text shown for an exception,
 * and an exception thrown from a timer slot does not end the event loop.
 */
#include "basis/Fehler.h"
#include "shell/KassenAnwendung.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace basis;
using namespace shell;

TEST(GlobalerFehler, TextUndDruckerhinweis) {
    EXPECT_EQ(KassenAnwendung::fehlertext(Fehler("kaputt")), "Fehler\rkaputt");
    EXPECT_EQ(KassenAnwendung::fehlertext(DatenbankFehler("weg")), "DatenbankFehler\rweg");
    // A printer failure says where to look, then what happened.
    const QString drucker = KassenAnwendung::fehlertext(DruckFehler("Drucker BON01 ist offline"));
    // Only the start and end are compared, because a hint text is placed before the printer's own
    // message.
    EXPECT_TRUE(drucker.startsWith("Damit das Programm korrekt funktioniert\rlegen Sie bitte")) << qPrintable(drucker);
    EXPECT_TRUE(drucker.endsWith("Drucker BON01 ist offline"));
    EXPECT_EQ(KassenAnwendung::fehlertext(Fehler("Canvas does not allow drawing")), "Fehler\rCanvas does not allow drawing");
}

TEST(GlobalerFehler, ProgrammLaeuftNachUnbehandeltemFehlerWeiter) {
    // The variable sends the handler's report to standard error, where the process tests also read
    // messages, so nothing waits for an answer while the loop runs.
    qputenv("ORVENPOS_MELDUNGEN", "stderr");
    bool danach = false;
    QTimer::singleShot(0, [] { throw Fehler("unbehandelt"); });
    QTimer::singleShot(10, [&danach] {
        danach = true;
        QCoreApplication::exit(0);
    });
    // exec returns 0 only through the second timer's exit(0); if the throw in the first timer had
    // ended the loop, danach would still be false.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(danach);
    qunsetenv("ORVENPOS_MELDUNGEN");
}
