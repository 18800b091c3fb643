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
};
