#pragma once
#include <QString>
#include <QtGlobal>

namespace rksv {

// The signature-card program beside the register ("ATrustRegistrierkasseExe").
// Every command is one run of the program; results come back as its exit code
// and as a text file in the data folder's "RKSV" folder. That folder is the
// owner's alone (the AES key passes through it) and is no part of "Sicherungen",
// which is copied to sticks and mailed.
class Kartenprogramm {
  public:
    // The program lies in `programmordner`; result files go to `datenordner`/RKSV.
    Kartenprogramm(const QString& programmordner, const QString& datenordner);

    const QString& programm() const { return m_programm; }
    // Another program file with the same command lines (a wrapper that logs or plays failures).
    void programmSetzen(const QString& datei) { m_programm = datei; }
    // A result file: "RKSV/" + name.
    QString ergebnisdatei(const QString& name) const;
    // " --outfile " and the result file, as the command lines end.
    QString ausgabe(const QString& name) const;

    // Runs one command line; the named result file is removed first, so a file
    // left by an earlier run is never taken for this one's result. The exit
    // code, or -1 when the program could not run.
    int ausfuehren(const QString& parameter, const QString& ergebnis = {});
    // The trimmed first line of a result file; throws basis::Fehler when it is missing.
    QString ersteZeile(const QString& name) const;
    // The whole result file; throws basis::Fehler when it is missing.
    QString inhalt(const QString& name) const;

    // Calls and time spent waiting for the program, for measurements.
    struct Messung {
        int aufrufe = 0;
        qint64 nanosekunden = 0;
    };
    const Messung& messung() const { return m_messung; }
    void messungZuruecksetzen() { m_messung = {}; }

  private:
    QString m_programm;
    QString m_arbeitsordner;
    Messung m_messung;
};

} // namespace rksv
