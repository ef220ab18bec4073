#pragma once

#include <functional>

// SIGTERM (what the system sends at a shutdown), SIGINT and SIGHUP end the application as closing its window
// does. The signal handler only writes the signal's number into a pipe; the GUI thread reads it and runs
// `quit` there. Each handler runs once: the same signal again ends the process the system's way.
class QuitSignals {
public:
    // Needs the application object; false (logged) when the pipe cannot be made.
    // Installed before the start, so that a signal during it ends the application after the start's step
    // under way (see `received`) instead of killing it half-way.
    static bool install(std::function<void(int signal)> quit);
    // Whether one of these signals came since `install` (read between the start's steps, before any event
    // loop runs `quit`).
    static bool received();
};
