#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers the modal dialogs the register opens while a test drives it: PIN
// prompts get the given PIN (or are cancelled), message boxes are confirmed,
// questions get the given answer. Every text shown is recorded.
class Dialogbeantworter : public QObject {
public:
    Dialogbeantworter();
    QString pin; // empty: cancel the PIN prompt
    bool antwortJa = false;
    QStringList texte; // every message text, in order
    int pinAbfragen = 0;
    // Sees every modal window before it is answered (a test looks at it, or closes one of its own).
    std::function<void(QWidget*)> gesehen;

private:
    void pruefen();
    QTimer m_timer;
};
