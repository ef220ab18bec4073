#pragma once

#include <QDate>

// The demo's steps in the application's start: a fresh demo device's printers and documents after its packet
// (their week ending on `today`, the device clock's day when not given), and a demo device's printer after an
// upgrade. The module's registration installs them, as does a program that makes a demo device without it.
class DemoDeviceStart {
public:
    static void install(const QDate& today = QDate());
};
