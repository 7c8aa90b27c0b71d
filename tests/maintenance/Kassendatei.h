#pragma once
// Small register databases on real files for the maintenance tests, read and
// written through SQLite itself.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt strings in gtest.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

namespace testhilfe {

// A main database with the tables a restore looks for, in WAL mode as the
// register runs it, with `verkaeufe` sales of three rows each (numbers 1..verkaeufe).
void kassendateiAnlegen(const QString& datei, int verkaeufe = 20, int userVersion = 0);
// Appends sales with the next numbers, each in its own transaction.
void verkaeufeAnhaengen(const QString& datei, int anzahl);
// Runs statements on the file (one connection, closed afterwards).
void ausfuehren(const QString& datei, const QString& sql);
// First column of the first row.
QString wert(const QString& datei, const QString& sql);
// Every table with every row, as text: equal texts mean equal content.
QString inhalt(const QString& datei);
// The same, read from a copy of the file with its WAL, so the original stays exactly as it is.
QString inhaltUnberuehrt(const QString& datei);
QString integritaet(const QString& datei);
// The database's sales as the writer stores them: number -> rows, for the concurrency checks.
QMap<int, int> zeilenJeVerkauf(const QString& datei);

QByteArray dateiBytes(const QString& pfad);
// Sorted names in a folder (files and folders, hidden ones too).
QStringList eintraege(const QString& ordner);
void schreiben(const QString& pfad, const QByteArray& bytes);

// Runs a program and returns its exit code (-1 when it does not start or crashes).
int starten(const QString& programm, const QStringList& argumente, QString* ausgabe = nullptr,
            const QString& arbeitsordner = QString());

// Where the helper programs of the tests lie.
QString testprogramm(const QString& name);
QString jetcomp();

// Sets an environment variable for one scope.
class Umgebung {
  public:
    Umgebung(const char* name, const QByteArray& wert);
    ~Umgebung();

  private:
    const char* m_name;
    QByteArray m_alt;
    bool m_hatteWert;
};

} // namespace testhilfe
