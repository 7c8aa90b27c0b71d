/*
 * Keeps the signature-card outage in a small JSON file so it survives restarts. The constructor
 * reads the file, beginnen and meldungVermerken rewrite it through speichern, and beenden deletes
 * it. A missing or unreadable file leaves the start time invalid, so the outage counts as
 * inactive.
 */
#include "fiscal/rksv/Ausfall.h"

#include "basis/Fehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace rksv {

Ausfall::Ausfall(const QString& datei) : m_datei(datei) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    m_seit = QDateTime::fromString(o.value(QStringLiteral("seit")).toString(), Qt::ISODateWithMs);
    m_grund = o.value(QStringLiteral("grund")).toString();
    m_gemeldet = o.value(QStringLiteral("gemeldet")).toBool();
}

bool Ausfall::meldepflichtig(const QDateTime& seit, const QDateTime& jetzt) {
    // The limit is strictly more than 48 hours, so exactly 172800 seconds is not yet reportable.
    // An invalid start is never reportable.
    return seit.isValid() && seit.secsTo(jetzt) > 48 * 3600;
}

void Ausfall::beginnen(const QDateTime& zeit, const QString& grund) {
    // While an outage is active, a new failure changes neither the file nor the start time.
    if (aktiv()) return;
    m_seit = zeit;
    m_grund = grund;
    m_gemeldet = false;
    speichern();
}

void Ausfall::meldungVermerken() {
    m_gemeldet = true;
    speichern();
}

void Ausfall::beenden() {
    m_seit = {};
    m_grund.clear();
    m_gemeldet = false;
    QFile::remove(m_datei);
}

void Ausfall::speichern() const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old state in place and throws.
    QDir().mkpath(QFileInfo(m_datei).absolutePath());
    QSaveFile f(m_datei);
    const QJsonObject o{{QStringLiteral("seit"), m_seit.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("grund"), m_grund},
                        {QStringLiteral("gemeldet"), m_gemeldet}};
    // Lost, the outage would still be in the audit log and on every receipt since.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw basis::Fehler(QStringLiteral("Ausfall der Signaturkarte kann nicht vermerkt werden: ") + m_datei);
}

} // namespace rksv
