/*
 * Gives each test its own temporary directory and points the register's environment variables at
 * folders inside it, saving the old values and restoring them on destruction. With
 * ORVENPOS_TEST_PG set, each instance creates its own database on that server and names it in
 * ORVENPOS_DATENBANK; otherwise that variable is cleared. serverAnweisung runs the create and drop
 * statements on the server's "postgres" database, and FixtureLaden fills a SQLite file from a
 * script.
 */
#include "Testumgebung.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <QUrlQuery>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>


namespace {
// m_alt is indexed in this order, and both loops run over these five.
const char* const kVariablen[5] = {"ORVENPOS_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME",
                                   "ORVENPOS_DATENBANK"};

// Runs one statement on the server's maintenance database.
bool serverAnweisung(const QString& adresse, const QString& sql) {
    // A fixed connection name, removed after each statement so the next call can add it again.
    const QString name = QStringLiteral("testserver");
    bool ok = false;
    {
        QUrl url(adresse);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // A "host" query item replaces the URL's host for the connection; the port defaults to
        // 5432.
        const QString socket = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
        db.setHostName(socket.isEmpty() ? url.host() : socket);
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setDatabaseName(QStringLiteral("postgres"));
        EXPECT_TRUE(db.open()) << qPrintable(db.lastError().text());
        QSqlQuery q(db);
        ok = q.exec(sql);
        EXPECT_TRUE(ok) << qPrintable(q.lastError().text()) << "\n" << qPrintable(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

Testumgebung::Testumgebung() {
    EXPECT_TRUE(m_dir.isValid());
    // Saved before any variable is overwritten.
    for (int i = 0; i < 5; ++i) m_alt[i] = qgetenv(kVariablen[i]);
    QDir().mkpath(pfad(QStringLiteral("daten")));
    QDir().mkpath(pfad(QStringLiteral("config/orvenpos")));
    QDir().mkpath(pfad(QStringLiteral("run")));
    qputenv("ORVENPOS_HOME", pfad(QStringLiteral("daten")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", pfad(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", pfad(QStringLiteral("run")).toLocal8Bit());
    // The xdgdata folder is not created; only the variable points at it.
    qputenv("XDG_DATA_HOME", pfad(QStringLiteral("xdgdata")).toLocal8Bit());
    const QString server = qEnvironmentVariable("ORVENPOS_TEST_PG");
    if (!server.isEmpty()) {
        static int nummer = 0;
        // Process id plus a per-process counter keep names apart across parallel test processes
        // and across instances in one process: the second in process 4711 is test_4711_2.
        m_serverDb = QStringLiteral("test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++nummer);
        // If the create fails m_server stays empty, so hauptdatei falls back to the file, while
        // m_serverDb stays set for the drop.
        if (serverAnweisung(server, QStringLiteral("CREATE DATABASE %1").arg(m_serverDb))) {
            QUrl url(server);
            url.setPath(QLatin1Char('/') + m_serverDb);
            m_server = url.toString();
            // The register, its tools and the processes a test starts all open this one.
            qputenv("ORVENPOS_DATENBANK", m_server.toUtf8());
        }
    } else {
        qunsetenv("ORVENPOS_DATENBANK"); // a developer's own choice must not move the test's database
    }
}

Testumgebung::~Testumgebung() {
    if (!m_serverDb.isEmpty())
        serverAnweisung(qEnvironmentVariable("ORVENPOS_TEST_PG"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDb));
    for (int i = 0; i < 5; ++i) {
        // An empty saved value counts as unset, so a variable that was set but empty ends up
        // unset.
        if (m_alt[i].isEmpty()) qunsetenv(kVariablen[i]);
        else qputenv(kVariablen[i], m_alt[i]);
    }
}

QString Testumgebung::pfad(const QString& relativ) const {
    // An empty path gives the temporary directory itself.
    return relativ.isEmpty() ? m_dir.path() : QDir(m_dir.path()).filePath(relativ);
}

void FixtureLaden(const QString& skript, const QString& zieldatei) {
    QFile f(skript);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(skript);
    const QString text = QString::fromUtf8(f.readAll());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(zieldatei);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Each ';'-separated part runs as one statement once its "--" comment lines are removed;
        // parts left blank are skipped.
        for (const QString& teil : text.split(QLatin1Char(';'))) {
            QString sql;
            for (const QString& zeile : teil.split(QLatin1Char('\n')))
                if (!zeile.trimmed().startsWith(QLatin1String("--"))) sql += zeile + QLatin1Char('\n');
            if (sql.trimmed().isEmpty()) continue;
            ASSERT_TRUE(q.exec(sql)) << qPrintable(q.lastError().text()) << "\n" << qPrintable(sql);
        }
        db.close();
    }
    // Runs after the scope has destroyed the query and handle, as in serverAnweisung.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}
