#pragma once
#include <QString>
#include <array>
#include <optional>

namespace peripherals {

// One entry of the scanner's keystroke buffer: a key text and when it was typed (ms).
struct TBarcodeDaten {
    QString text;
    qint64 zeit = 0;
};

// Tells a scanner from a person: a scanner types the digits of a code faster
// than anybody can. Entries 0 to 49 are a ring of the last digits with their
// times; entry 50 holds the slot written last, as text.
class Barcodepuffer {
  public:
    static constexpr int kSlots = 50;

    Barcodepuffer() { zuruecksetzen(); }
    // Counter "0", every slot empty and timed in the far past (slot i at i).
    void zuruecksetzen();

    // A key-down with its key text ("0" … "9", or "\r" for Enter) at time zeit.
    // When Enter ends a run of more than 7 digits, each typed within `intervall`
    // ms of the one before, the digits come back in typing order and the buffer
    // starts over; shorter runs stay in the ring.
    std::optional<QString> taste(const QString& text, qint64 zeit, int intervall);

    const std::array<TBarcodeDaten, kSlots + 1>& daten() const { return m_daten; }

  private:
    int zaehler() const;
    std::array<TBarcodeDaten, kSlots + 1> m_daten;
};

} // namespace peripherals
