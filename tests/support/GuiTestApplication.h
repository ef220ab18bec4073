#pragma once

class QApplication;

// The QApplication of a widget test program, made on first use (offscreen unless a platform is set).
// The program's settings go to a temporary folder, never to the user's own.
class GuiTestApplication {
public:
    static QApplication* ensure();
    // Runs what is queued (deferred deletions, "did appear" hooks, queued notifications).
    static void processEvents();
};
