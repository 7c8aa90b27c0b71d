#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace peripherals {

// The on-screen keyboard: a German QWERTZ keyboard for texts and PINs typed by
// touch. The caller sets the shared result to "-1", shows the form, and reads
// the result: "-1" is cancelled, anything else the text taken over.
class Tfrm_tastatur : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrm_tastatur(QWidget* eltern = nullptr);

    // The result shared with the caller.
    static QString& Ergebnis();
    // Result "-1", empty text, shown modally; empty when cancelled (a typed "-1" too).
    // A hidden entry (PIN) shows dots.
    static std::optional<QString> eingeben(QWidget* eltern, const QString& titel, const QString& hinweis = {},
                                           bool verdeckt = false);

    QLineEdit* text() const { return m_text; }
    void hinweisSetzen(const QString& hinweis);
    void verdecktSetzen(bool verdeckt);
    // Upper or lower case captions on every character key.
    void grossSchalten(bool gross);

  protected:
    void showEvent(QShowEvent* ereignis) override;

  private:
    QPushButton* taste(const QString& name, const QString& text);
    void zeichenKnopf(const QString& name, QChar klein, QChar gross);

    QLabel* m_hinweis;
    QLineEdit* m_text;
    struct Zeichentaste {
        QPushButton* knopf;
        QChar klein, gross;
    };
    QList<Zeichentaste> m_zeichen;
};

} // namespace peripherals
