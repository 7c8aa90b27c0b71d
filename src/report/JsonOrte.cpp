/*
 * Records the byte offset of every key and value of a JSON text, stored by slash path, in one
 * recursive scan. The scan assumes the text is already valid JSON and checks nothing itself. The
 * two lookups fall back to each other's map, and zeileSpalte() turns an offset into a line and a
 * character column for error messages.
 */
#include "report/JsonOrte.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace report {

// The root value is stored under the empty path, and its children under "/name" or "/0".
JsonOrte::JsonOrte(const QByteArray& text) : m_text(text) {
    int i = 0;
    wertLesen(i, QString());
}

int JsonOrte::schluessel(const QString& pfad) const {
    // The key's offset is preferred. Array items and the root have no key, so their value's offset
    // is returned instead.
    return m_schluessel.value(pfad, m_wert.value(pfad, -1));
}
int JsonOrte::wert(const QString& pfad) const {
    return m_wert.value(pfad, m_schluessel.value(pfad, -1));
}

void JsonOrte::zeileSpalte(const QByteArray& text, int offset, int& zeile, int& spalte) {
    offset = std::clamp(offset, 0, int(text.size()));
    zeile = 1;
    int anfang = 0;
    for (int i = 0; i < offset; ++i) {
        if (text.at(i) == '\n') {
            ++zeile;
            anfang = i + 1;
        }
    }
    // The column counts decoded characters, not bytes: an offset just after "äb" at the start of a
    // line gives column 3.
    spalte = int(QString::fromUtf8(text.constData() + anfang, offset - anfang).size()) + 1;
}

void JsonOrte::leerraum(int& i) const {
    while (i < m_text.size() &&
           (m_text.at(i) == ' ' || m_text.at(i) == '\t' || m_text.at(i) == '\n' || m_text.at(i) == '\r'))
        ++i;
}

QString JsonOrte::zeichenkette(int& i) const {
    const int anfang = i++;
    bool escape = false;
    while (i < m_text.size()) {
        const char c = m_text.at(i++);
        if (escape)
            escape = false;
        else if (c == '\\')
            escape = true;
        else if (c == '"')
            break;
    }
    const QByteArray roh = m_text.mid(anfang, i - anfang);
    // Without escapes, the quotes are simply cut off. Otherwise the raw string is wrapped in an
    // array so QJsonDocument can decode the escapes.
    if (!roh.contains('\\')) return QString::fromUtf8(roh.mid(1, roh.size() - 2));
    return QJsonDocument::fromJson("[" + roh + "]").array().at(0).toString();
}

void JsonOrte::wertLesen(int& i, const QString& pfad) {
    leerraum(i);
    if (i >= m_text.size()) return;
    // Every value is recorded, objects and arrays included. A key's recorded offset is its opening
    // quote.
    m_wert.insert(pfad, i);
    const char c = m_text.at(i);
    if (c == '{') {
        ++i;
        for (;;) {
            leerraum(i);
            if (i >= m_text.size() || m_text.at(i) == '}') break;
            const int start = i;
            const QString name = pfad + QLatin1Char('/') + zeichenkette(i);
            m_schluessel.insert(name, start);
            leerraum(i);
            // The colon is skipped without checking, which relies on the text being valid JSON.
            ++i; // ':'
            wertLesen(i, name);
            leerraum(i);
            if (i < m_text.size() && m_text.at(i) == ',') ++i;
        }
        ++i;
    } else if (c == '[') {
        ++i;
        for (int n = 0;; ++n) {
            leerraum(i);
            if (i >= m_text.size() || m_text.at(i) == ']') break;
            wertLesen(i, pfad + QLatin1Char('/') + QString::number(n));
            leerraum(i);
            if (i < m_text.size() && m_text.at(i) == ',') ++i;
        }
        ++i;
    } else if (c == '"') {
        zeichenkette(i);
    } else {
        // Numbers, true, false and null run up to the next delimiter or whitespace.
        while (i < m_text.size() && !QByteArrayView(",]} \t\r\n").contains(m_text.at(i)))
            ++i;
    }
}

} // namespace report
