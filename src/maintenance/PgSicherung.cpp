#include "maintenance/PgSicherung.h"
#include "basis/Fehler.h"
#include "maintenance/SqliteDatei.h"
#include "maintenance/Wiederherstellung.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

using basis::Fehler;

namespace maintenance {

namespace {

struct Lauf {
    bool ok = false;
    QByteArray ausgabe;
    QString fehler; // the tool's own words
};

QUrl adresseLesen(const QString& adresse) {
    const QUrl url(adresse);
    if (!url.isValid() || url.path().size() < 2)
        throw Fehler(QStringLiteral("Ungültige Datenbankadresse: ") + url.toString(QUrl::RemovePassword));
    return url;
}

// Host, port, user and database as arguments; the password only in the environment.
QStringList verbindung(const QUrl& url) {
    QStringList a;
    const QString socket = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    const QString host = socket.isEmpty() ? url.host() : socket;
    if (!host.isEmpty()) a << QStringLiteral("--host") << host;
    a << QStringLiteral("--port") << QString::number(url.port(5432));
    if (!url.userName().isEmpty()) a << QStringLiteral("--username") << url.userName();
    // "dbname=" keeps a database name that looks like a connection string from being read as one.
    a << QStringLiteral("--dbname")
      << QStringLiteral("dbname='%1'")
             .arg(url.path(QUrl::FullyDecoded)
                      .mid(1)
                      .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                      .replace(QLatin1Char('\''), QStringLiteral("\\'")));
    // Never a prompt on a terminal nobody watches.
    a << QStringLiteral("--no-password");
    return a;
}

QProcessEnvironment umgebung(const QUrl* url) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (url && !url->password().isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), url->password());
    // An unreachable server is said within seconds, not after the system's TCP timeout.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return env;
}

Lauf ausfuehren(const QString& name, const QStringList& argumente, const QProcessEnvironment& env) {
    const QString programm = pgProgramm(name);
    if (programm.isEmpty())
        throw Fehler(QStringLiteral("Das Programm %1 des Datenbankservers ist nicht installiert "
                                    "(Paket postgresql-client).")
                         .arg(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programm, argumente);
    if (!p.waitForStarted(30000))
        throw Fehler(QStringLiteral("Das Programm %1 lässt sich nicht starten: %2").arg(programm, p.errorString()));
    // A large shop takes minutes; the tools end by themselves when the server goes away.
    p.waitForFinished(-1);
    Lauf l;
    l.ausgabe = p.readAllStandardOutput();
    l.fehler = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    l.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!l.ok && l.fehler.isEmpty())
        l.fehler = p.exitStatus() == QProcess::NormalExit ? QStringLiteral("Ende mit Code %1").arg(p.exitCode())
                                                          : QStringLiteral("abgebrochen");
    return l;
}

// The tool's message, at most a few lines of it.
QString kurz(const QString& text) {
    QStringList zeilen = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (zeilen.size() > 4) zeilen = zeilen.mid(0, 4);
    return zeilen.join(QLatin1Char(' ')).simplified();
}

QString abgelehnt(const QString& archiv, const QString& grund) {
    return QStringLiteral("Die Sicherung %1 kann nicht wiederhergestellt werden: %2")
        .arg(QFileInfo(archiv).fileName(), grund);
}

// The archive's schema, read by pg_restore without a database: it must be a
// pg_dump archive holding the register's tables in a version this program knows.
void inhaltPruefen(const QString& archiv, int hoechsteVersion) {
    if (!QFileInfo(archiv).isFile()) throw Fehler(QStringLiteral("Die Datei ist nicht vorhanden."));
    const Lauf l = ausfuehren(QStringLiteral("pg_restore"),
                              {QStringLiteral("--schema-only"), QStringLiteral("--file=-"), archiv}, umgebung(nullptr));
    if (!l.ok)
        throw Fehler(
            QStringLiteral("Die Datei ist keine lesbare Sicherung des Datenbankservers (%1).").arg(kurz(l.fehler)));
    const QString skript = QString::fromUtf8(l.ausgabe);
    QStringList fehlend;
    for (const QString& t : pflichttabellen()) {
        const QRegularExpression anlegen(QStringLiteral("^CREATE TABLE (\\w+\\.)?\"?%1\"? \\(").arg(t.toLower()),
                                         QRegularExpression::MultilineOption |
                                             QRegularExpression::CaseInsensitiveOption);
        if (!anlegen.match(skript).hasMatch()) fehlend << t;
    }
    if (!fehlend.isEmpty())
        throw Fehler(QStringLiteral("Das Archiv enthält keine Kassendatenbank (es fehlt %1).")
                         .arg(fehlend.join(QStringLiteral(", "))));
    // The version the tables were made for rides along as the settings table's comment.
    static const QRegularExpression kommentar(
        QStringLiteral("^COMMENT ON TABLE (\\w+\\.)?einstellungen IS 'orvenpos-schema (\\d+)'"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kommentar.match(skript);
    const int version = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (version > hoechsteVersion)
        throw Fehler(QStringLiteral("Die Datenbank im Archiv stammt von einer neueren Programmversion "
                                    "(Version %1, dieses Programm kennt höchstens %2).")
                         .arg(version)
                         .arg(hoechsteVersion));
}

QString ablageName(const QString& ordner, const QDateTime& zeitpunkt) {
    const QString basis =
        QStringLiteral("ZumoVarelo_vor_Wiederherstellung_") + zeitpunkt.toString(QStringLiteral("ddMMyyyyHHmm"));
    QString name = QDir(ordner).filePath(basis + kPgEndung);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QDir(ordner).filePath(basis + QStringLiteral("_%1").arg(n) + kPgEndung);
    return name;
}

} // namespace

bool istServeradresse(const QString& datenbank) {
    return datenbank.startsWith(QLatin1String("postgresql://")) || datenbank.startsWith(QLatin1String("postgres://"));
}

QString pgArchivName(const QDateTime& zeitpunkt) {
    return QStringLiteral("ZumoVarelo") + zeitpunkt.toString(QStringLiteral("ddMMyyyyHHmm")) + kPgEndung;
}

bool istPgArchivName(const QString& datei) {
    return datei.endsWith(kPgEndung, Qt::CaseInsensitive);
}

QString pgProgramm(const QString& name) {
    QStringList versionen = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator zahlen;
    zahlen.setNumericMode(true);
    std::sort(versionen.begin(), versionen.end(),
              [&](const QString& a, const QString& b) { return zahlen.compare(a, b) > 0; });
    for (const QString& v : versionen) {
        const QString pfad = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
        if (QFileInfo(pfad).isExecutable()) return pfad;
    }
    return QStandardPaths::findExecutable(name);
}

void pgArchivSchreiben(const QString& adresse, const QString& datei) {
    const QUrl url = adresseLesen(adresse);
    QFile::remove(datei);
    const Lauf l =
        ausfuehren(QStringLiteral("pg_dump"),
                   QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file=") + datei} + verbindung(url),
                   umgebung(&url));
    if (!l.ok) {
        QFile::remove(datei);
        throw Fehler(QStringLiteral("Sicherung vom Datenbankserver gescheitert: ") + kurz(l.fehler));
    }
    // The table of contents sits at the start and each table's data behind it:
    // a file pg_restore lists whole is one it can read back.
    const Lauf liste = ausfuehren(QStringLiteral("pg_restore"), {QStringLiteral("--list"), datei}, umgebung(nullptr));
    if (!liste.ok) {
        QFile::remove(datei);
        throw Fehler(QStringLiteral("Sicherungskopie ist fehlerhaft: ") + kurz(liste.fehler));
    }
}

Ergebnis pgArchivPruefen(const QString& archiv, int hoechsteVersion) {
    try {
        inhaltPruefen(archiv, hoechsteVersion);
        return {true, QStringLiteral("Die Sicherung %1 ist in Ordnung.").arg(QFileInfo(archiv).fileName()), {}};
    } catch (const Fehler& f) {
        return {false, abgelehnt(archiv, f.text()), {}};
    }
}

Ergebnis pgWiederherstellen(const QString& archiv, const QString& adresse, int hoechsteVersion,
                            const QString& ablageordner, const QDateTime& zeitpunkt) {
    QString abgelegt;
    try {
        const QUrl url = adresseLesen(adresse);
        inhaltPruefen(archiv, hoechsteVersion);

        // The current state first, as the file restore keeps the replaced file.
        if (!QDir().mkpath(ablageordner))
            throw Fehler(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(ablageordner));
        const QString ablage = ablageName(ablageordner, zeitpunkt);
        const QString teil =
            QDir(ablageordner).filePath(QLatin1Char('.') + QFileInfo(ablage).fileName() + QStringLiteral(".teil"));
        try {
            pgArchivSchreiben(adresse, teil);
        } catch (const Fehler& f) {
            throw Fehler(QStringLiteral("Die aktuelle Datenbank lässt sich nicht aufbewahren (%1).").arg(f.text()));
        }
        aufPlatteSchreiben(teil);
        if (!QFile::rename(teil, ablage)) {
            QFile::remove(teil);
            throw Fehler(QStringLiteral("Die aktuelle Datenbank kann nicht als %1 aufbewahrt werden.")
                             .arg(QFileInfo(ablage).fileName()));
        }
        aufPlatteSchreiben(ablageordner);
        abgelegt = ablage;

        // One transaction: dropped tables come back unless everything is restored.
        QProcessEnvironment env = umgebung(&url);
        // Another register inside a long transaction makes the restore give up rather than hang.
        env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=30000"));
        const Lauf l = ausfuehren(QStringLiteral("pg_restore"),
                                  QStringList{QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                              QStringLiteral("--single-transaction"), QStringLiteral("--no-owner")} +
                                      verbindung(url) + QStringList{archiv},
                                  env);
        if (!l.ok)
            throw Fehler(QStringLiteral("Der Datenbankserver hat sie nicht übernommen, die Datenbank ist unverändert "
                                        "(%1).")
                             .arg(kurz(l.fehler)));
        return {true,
                QStringLiteral("Datenbank aus %1 wiederhergestellt. Die bisherige Datenbank liegt unter %2.")
                    .arg(QFileInfo(archiv).fileName(), ablage),
                ablage};
    } catch (const Fehler& f) {
        // The database did not change: its copy would only mislead.
        if (!abgelegt.isEmpty()) QFile::remove(abgelegt);
        return {false, abgelehnt(archiv, f.text()), {}};
    }
}

} // namespace maintenance
