#pragma once

#include <exception>

class ProgressWindow;

// The application-wide handler of errors nobody caught: hides the wait window and shows the error.
// EAbort shows nothing. Returns the exit code when the error ends the program, else -1.
class AppErrorHandler
{
public:
    static void setProgressWindow(ProgressWindow *w);
    static ProgressWindow *progressWindow();
    static int handle(std::exception_ptr error);
};
