#pragma once

#include "support/GuiTestApplication.h"
#include "support/ScreenTest.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNViewController.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A window to present over, and nothing left on screen between tests.
using UiTest = ScreenTest;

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
