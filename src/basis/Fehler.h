#pragma once
#include <QString>
#include <stdexcept>

namespace basis {

// The one error type of the register: carries the text the user sees.
// Core code throws it; forms and the global handler show it.
class Fehler : public std::runtime_error {
public:
    explicit Fehler(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// Database errors keep the driver's own wording after our text.
class DatenbankFehler : public Fehler {
public:
    using Fehler::Fehler;
};

// The connection to the database server is gone: the running transaction is
// lost on the server, nothing of it was stored.
class VerbindungVerloren : public DatenbankFehler {
public:
    VerbindungVerloren(const QString& text, const QString& server, const QString& grund)
        : DatenbankFehler(text), m_server(server), m_grund(grund) {}
    const QString& server() const noexcept { return m_server; }
    const QString& grund() const noexcept { return m_grund; }

private:
    QString m_server, m_grund;
};

// The connection broke while the server was committing: the transaction may
// be stored or not. Whoever repeats the work must look first.
class SpeichernUngewiss : public DatenbankFehler {
public:
    using DatenbankFehler::DatenbankFehler;
};

// The printer or the print file failed (job not delivered, folder not writable).
// Callers tell it apart from other errors by type, never by its text.
class DruckFehler : public Fehler {
public:
    using Fehler::Fehler;
};

// The text a user reads for any exception: ours carry it, others their what().
inline QString FehlerText(const std::exception& e) {
    if (const auto* f = dynamic_cast<const Fehler*>(&e)) return f->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace basis
