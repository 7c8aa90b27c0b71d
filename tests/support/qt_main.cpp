// Screen tests run inside the register's own application object.
#include "basis/Regional.h"
#include "shell/KassenAnwendung.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Offscreen always; a test may bring its own screens ("offscreen:configfile=...").
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    shell::KassenAnwendung app(argc, argv);
    basis::Regional::setzen(QLocale(QLocale::German, QLocale::Germany));
    return RUN_ALL_TESTS();
}
