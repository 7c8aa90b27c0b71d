#pragma once
#include "report/Daten.h"
#include "report/Layout.h"
#include "report/Seiten.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace report {

// The layout designer: the layout file as text beside a live preview filled
// with sample data. A broken layout shows its error (with line and column)
// and keeps the last good preview. Saving refuses a broken layout; a saved
// layout is announced so the running program uses it from then on.
class Designer : public QWidget {
    Q_OBJECT
public:
    Designer(const QString& datei, Bindung beispiel, QWidget* eltern = nullptr);

    const QString& datei() const { return m_datei; }
    QString text() const;
    void setText(const QString& text);
    QString fehler() const { return m_fehler; } // empty when the text is a valid layout
    const Seiten& vorschau() const { return m_vorschau; }

    void aktualisieren(); // lays the text out now (otherwise shortly after each change)
    bool speichern();     // false when broken or not writable; the reason is shown
    void neuLaden();      // the file's content replaces the text

signals:
    void gespeichert(const QString& datei, const report::Layout& layout);

private:
    void bildZeigen();
    void fehlerZeigen(const QString& text, int zeile);

    QString m_datei;
    Bindung m_beispiel;
    QString m_fehler;
    Seiten m_vorschau;
    QPlainTextEdit* m_editor;
    QLabel* m_bild;
    QLabel* m_meldung;
    QSpinBox* m_seite;
    QTimer m_timer;
};

} // namespace report
