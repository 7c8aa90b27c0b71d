#pragma once
// Our card-terminal driver as the project builds it, seen from a test: its
// installation, the control file that tells the simulated terminal how to
// answer, its job log and the key shared with the register.
#include "Testumgebung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QVariant>
#include <gtest/gtest.h>

struct Zvttreiber {
    const Testumgebung& u;

    static QString programm() { return QStringLiteral(ORVENPOS_BIN_DIR "/orvenpos-zvt"); }
    // QSettings' user INI of "GUB"/"ZVT" in the test's configuration folder.
    QString schluessel() const { return u.pfad(QStringLiteral("config/GUB/ZVT.ini")); }
    QString steuerdatei() const { return QDir(u.datenordner()).filePath(QStringLiteral("ZVT_TERMINAL.TXT")); }
    QString journaldatei() const { return QDir(u.datenordner()).filePath(QStringLiteral("ZVT_JOURNAL.TXT")); }

    void installieren() const {
        QProcess p;
        p.start(programm(), {QStringLiteral("--installieren")});
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        ASSERT_TRUE(QFileInfo::exists(schluessel()));
    }
    // How the terminal answers the next jobs (see the driver's README).
    void steuerung(const QByteArray& text) const {
        QFile f(steuerdatei());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QVariant wert(const QString& name) const { return QSettings(schluessel(), QSettings::IniFormat).value(name); }
    void setzen(const QString& name, const QVariant& wert) const {
        QSettings s(schluessel(), QSettings::IniFormat);
        s.setValue(name, wert);
    }
    // Job log lines without their time: "job;cents;connection;KasseNr;Kassedruck;Dialog;code;text".
    QStringList journal() const {
        QFile f(journaldatei());
        QStringList zeilen;
        if (!f.open(QIODevice::ReadOnly)) return zeilen;
        for (const QString& z : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            zeilen << z.section(QLatin1Char(';'), 1);
        return zeilen;
    }
    // The charges the terminal made.
    int belastungen() const {
        int n = 0;
        for (const QString& z : journal())
            if (z.startsWith(QLatin1String("Zahlung;")) && z.section(QLatin1Char(';'), 6, 6) == QLatin1String("0")) ++n;
        return n;
    }
};
