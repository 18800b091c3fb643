#pragma once

#include <QByteArray>

// The control panel's answer file that sets Czech regional settings for the current user;
// with czechCodePages false it also sets the system locale.
QByteArray CulturecsCZAnswerFile(bool czechCodePages);
