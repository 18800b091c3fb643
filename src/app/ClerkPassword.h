#pragma once

#include <QString>

// The clerk's own database password for a per-clerk login: the file Korval/Ledvora-heslo in the
// user's configuration folder, one line DatabasePassword=…, owned by the user and closed to others.
// Never a shared file; without one the program asks for the password once per run.
class ClerkPassword
{
public:
    static QString filePath();
    // The password of the file; empty when there is no file. Throws Exception with a Czech message
    // when the file belongs to another account, others may read or change it, or a line is wrong.
    static QString read(const QString &path = filePath());
    // The password of the clerk's own role for this run: from the file, else asked once through
    // dialogs(). Cancelling the prompt ends the program (ETerminateProgram).
    static QString forRun(const QString &account, const QString &server);
};
