/*
 * Reads report output back with external command-line tools (pdftotext, pdfinfo, unrtf), so tests
 * check what an independent reader sees, and compares text against checked-in expected files. Each
 * reader writes the bytes to a file in a fresh temporary folder and runs the tool with that path
 * substituted for %DATEI%. It then takes the tool's standard output. A failed or timed-out tool
 * records a non-fatal test failure and yields empty output.
 */
#include "Rueckleser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace lesen {

namespace {
QByteArray ausfuehren(const QString& programm, QStringList argumente, const QByteArray& eingabe,
                      const QString& endung) {
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("ein") + endung);
    QFile f(datei);
    f.open(QIODevice::WriteOnly);
    f.write(eingabe);
    f.close();
    // Every argument containing %DATEI% gets the real path, so callers can place the input
    // anywhere in the argument list.
    argumente.replaceInStrings(QStringLiteral("%DATEI%"), datei);
    QProcess p;
    p.setWorkingDirectory(dir.path()); // unrtf writes embedded pictures beside itself
    p.start(programm, argumente);
    // Waits at most 30 seconds; the input file and its folder are removed when dir goes out of
    // scope, after the process is done.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << programm.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}
} // namespace

QString pdfText(const QByteArray& pdf, bool spalten) {
    QStringList a{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (spalten) a << QStringLiteral("-layout");
    a << QStringLiteral("%DATEI%") << QStringLiteral("-");
    return QString::fromUtf8(ausfuehren(QStringLiteral("pdftotext"), a, pdf, QStringLiteral(".pdf")));
}

int pdfSeiten(const QByteArray& pdf) {
    const QString info = QString::fromUtf8(
        ausfuehren(QStringLiteral("pdfinfo"), {QStringLiteral("%DATEI%")}, pdf, QStringLiteral(".pdf")));
    for (const QString& z : info.split(QLatin1Char('\n')))
        if (z.startsWith(QLatin1String("Pages:"))) return z.mid(6).trimmed().toInt();
    return -1;
}

QString rtfText(const QByteArray& rtf) {
    // unrtf's HTML output keeps every character; the HTML is read as plain text.
    QTextDocument d;
    d.setHtml(QString::fromUtf8(ausfuehren(QStringLiteral("unrtf"),
                                           {QStringLiteral("--html"), QStringLiteral("%DATEI%")}, rtf,
                                           QStringLiteral(".rtf"))));
    return d.toPlainText();
}

} // namespace lesen

void mitErwartetVergleichen(const QString& name, const QString& text) {
    const QString datei = QStringLiteral(ORVENPOS_SOURCE_DIR "/tests/report/erwartet/") + name;
    // Only the value 1 rewrites the file; the text is stored and no comparison is made, so such a
    // run passes this check.
    if (qEnvironmentVariableIntValue("ORVENPOS_ERWARTET_NEU") == 1) {
        QDir().mkpath(QFileInfo(datei).absolutePath());
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return;
    }
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << datei.toStdString() << " fehlt (ORVENPOS_ERWARTET_NEU=1 erzeugt sie)";
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString())
        << "Vergleich mit " << datei.toStdString();
}
