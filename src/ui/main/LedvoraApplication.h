#pragma once

#include <QApplication>

// The application whose event delivery ends in the program-wide error handler. It speaks Czech
// from its construction on (installProgramLanguage).
class LedvoraApplication final : public QApplication
{
    Q_OBJECT
public:
    LedvoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The program's organisation, name and version (the settings' key and the title "Ledvora").
    // No display name is set: Qt would append it to every window's caption.
    static void SetIdentity();
};
