#pragma once

class QCoreApplication;

// The application object of a test program without widgets, made on first use.
class CoreTestApplication {
public:
    static QCoreApplication* ensure();
};
