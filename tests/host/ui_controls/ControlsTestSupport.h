#pragma once

#include "support/FitCheck.h"
#include "support/ScreenTest.h"
#include "ui/TopContainerViewController.h"

#include <QString>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using ControlsTest = ScreenTest;

// Every text of what `show` puts over the window reads whole in both languages and sizes.
inline void expectFitsEverywhere(QWidget* window, const QString& name, const std::function<QWidget*()>& show)
{
    // What `show` answers, else the sheet it put over the window last: none is a failure, not a pass.
    const auto shownOrTopSheet = [&show]() -> QWidget* {
        if (QWidget* shown = show())
            return shown;
        const auto containers = TopContainerViewController::visibleContainers();
        return containers.isEmpty() ? nullptr : containers.last();
    };
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(window, name, shownOrTopSheet, [] {
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
