#pragma once

#include "support/GuiTestApplication.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNViewController.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A window to present over, and nothing left on screen between tests.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        window->show();
        TopContainerViewController::setMainWindow(window.get());
    }
    void TearDown() override
    {
        for (AlertControllerMethods* a : AlertControllerMethods::visibleAlertObjects())
            a->dismissWithoutAnswer();
        AlertControllerMethods::setDefaultDelegate(nullptr);
        TopContainerViewController::setMainWindow(nullptr);
        window.reset();
        GuiTestApplication::processEvents();
    }
    std::unique_ptr<QWidget> window;
};

// Records what a container tells its listeners.
struct DismissRecorder : TopContainerViewControllerDelegate {
    int calls = 0;
    TopContainerViewController* container = nullptr;
    XLNViewController* vc = nullptr;
    QVariant returned;
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* c, XLNViewController* v, const QVariant& r) override
    {
        ++calls;
        container = c;
        vc = v;
        returned = r;
    }
};
