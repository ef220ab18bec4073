#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A name laid out on lines reads from its start: its lines joined are the name's beginning, and any "…" is the
// last character (never inside a line, never before the name's end).
inline void expectReadsFromItsStart(const QString& shown, const QString& name)
{
    SCOPED_TRACE(shown.toStdString());
    const QString simplifiedName = name.simplified();
    QString joined = shown;
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qsizetype ellipsis = joined.indexOf(QStringLiteral("…"));
    if (ellipsis < 0) {
        EXPECT_EQ(joined.simplified(), simplifiedName);
        return;
    }
    EXPECT_EQ(ellipsis, joined.size() - 1) << "given way inside, not at its end";
    const QString head = joined.left(ellipsis).simplified();
    EXPECT_FALSE(head.isEmpty());
    EXPECT_TRUE(simplifiedName.startsWith(head)) << "not the name's beginning";
}
