#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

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

private:
    void pruefen();
    QTimer m_timer;
};
