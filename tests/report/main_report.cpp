// The engine tests need fonts and images, not widgets: a plain GUI application.
#include "basis/Regional.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    basis::Regional::setzen(QLocale(QLocale::German, QLocale::Germany));
    return RUN_ALL_TESTS();
}
