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
    QString hauptdatei() const { return pfad(QStringLiteral("daten/ZumoVarelo.db")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_alt[4];
};

// A SQLite file built from a fixture script of statements separated by ";".
void FixtureLaden(const QString& skript, const QString& zieldatei);
