#pragma once
#include "TseChecks.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A TSE device folder as a USB stick presents it: the marker file, and the
// control file through which a test makes calls fail.
class TseGeraet {
  public:
    TseGeraet() {
        EXPECT_TRUE(m_dir.isValid());
        QDir().mkpath(mount());
        QFile marker(QDir(mount()).filePath(QStringLiteral("TSE_COMM.DAT")));
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    QString pfad(const QString& relativ) const { return m_dir.filePath(relativ); }
    QString mount() const { return m_dir.filePath(QStringLiteral("stick")); }
    void steuern(const QByteArray& text) const {
        QFile f(QDir(mount()).filePath(QStringLiteral("TSE_CONTROL.TXT")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray steuerung() const {
        QFile f(QDir(mount()).filePath(QStringLiteral("TSE_CONTROL.TXT")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString bibliothek() { return QStringLiteral(ORVENPOS_BIN_DIR "/libWormAPI.so"); }

  private:
    QTemporaryDir m_dir;
};

inline tsecheck::Bytes bytes(const QByteArray& b) {
    return tsecheck::Bytes(b.begin(), b.end());
}
inline tsecheck::Bytes ausBase64(const QString& s) {
    return bytes(QByteArray::fromBase64(s.toLatin1()));
}
inline tsecheck::Bytes ausHex(const QString& s) {
    return bytes(QByteArray::fromHex(s.toLatin1()));
}

// Unpacks a tar archive with the system's tar into a new folder beside it.
inline QString auspacken(const QString& tar) {
    const QString ziel = tar + QStringLiteral(".d");
    QDir().mkpath(ziel);
    QProcess p;
    p.start(QStringLiteral("tar"), {QStringLiteral("-xf"), tar, QStringLiteral("-C"), ziel});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return ziel;
}
