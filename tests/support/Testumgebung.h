#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private data folder, config folder and runtime folder for one test: the
// register's environment variables point into a fresh temporary directory.
class Testumgebung {
public:
    Testumgebung();
    ~Testumgebung();
    QString pfad(const QString& relativ = {}) const;
    QString datenordner() const { return pfad(QStringLiteral("daten")); }
    QString iniDatei() const { return pfad(QStringLiteral("config/orvenpos/orvenpos.ini")); }
    // The main database: the file in the data folder, or with $ORVENPOS_TEST_PG
    // (a server's address) a fresh database of its own on that server.
    QString hauptdatei() const { return m_server.isEmpty() ? pfad(QStringLiteral("daten/ZumoVarelo.db")) : m_server; }
    bool aufServer() const { return !m_server.isEmpty(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_alt[5];
    QString m_server, m_serverDb;
};

// A test that needs the main database to be a file skips itself on a server.
#define NUR_SQLITE(u)                                                                                                  \
    if ((u).aufServer()) GTEST_SKIP() << "nur auf einer SQLite-Datei"

// A SQLite file built from a fixture script of statements separated by ";".
void FixtureLaden(const QString& skript, const QString& zieldatei);
