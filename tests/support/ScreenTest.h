/*
 * Gives each test a fresh, shown main window and clears the screen after it: alerts first, then
 * containers, then the window itself. Derived fixtures call both methods and add their own state
 * around them.
 */
#pragma once

#include "support/GuiTestApplication.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A window to present over; whatever a test left on screen goes away after it.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A QApplication has to exist before the first QWidget is constructed.
        GuiTestApplication::ensure();
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        window->show();
        TopContainerViewController::setMainWindow(window.get());
    }
    void TearDown() override
    {
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        AlertControllerMethods::setDefaultDelegate(nullptr);
        // Cleared before the window is destroyed, so the static setting never points at a dead
        // widget.
        TopContainerViewController::setMainWindow(nullptr);
        window.reset();
        // Runs the deletions and notifications queued by the steps above now, so they do not spill
        // into the next test.
        GuiTestApplication::processEvents();
    }
    std::unique_ptr<QWidget> window;
};
