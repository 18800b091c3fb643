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

    // Runs f; an error it throws goes to handle(). True when f ran through.
    template <typename F>
    static bool guard(F &&f)
    {
        try {
            f();
            return true;
        } catch (...) {
            handle(std::current_exception());
            return false;
        }
    }
};
