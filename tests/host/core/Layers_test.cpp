// The host's layers point one way: core <- db <- concurrent, core <- db <- records <- transaction, and
// core <- ui <- app. A lower layer including a higher one ties it to everything above and makes the order of
// start-up matter.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The source tree, found upwards from the test program (build/tests/... inside the work tree). The
// program's environment makes the application object.
QString hostSourceFolder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 8; ++i) {
        if (dir.exists(QStringLiteral("src/host/core")))
            return dir.filePath(QStringLiteral("src/host"));
        if (!dir.cdUp())
            break;
    }
    return {};
}

// "layer: file" for every include of a forbidden layer by a file of `layer`.
QStringList includesOf(const QString& root, const QString& layer, const QStringList& forbidden)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z]+)/"),
                                            QRegularExpression::MultilineOption);
    QStringList out;
    QDirIterator it(root + QLatin1Char('/') + layer, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        auto matches = include.globalMatch(QString::fromUtf8(f.readAll()));
        while (matches.hasNext()) {
            const QString target = matches.next().captured(1);
            if (forbidden.contains(target))
                out << QDir(root).relativeFilePath(path) + QStringLiteral(" -> ") + target;
        }
    }
    return out;
}

} // namespace

TEST(HostLayers, LowerLayersDoNotIncludeHigherOnes)
{
    const QString root = hostSourceFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "source tree not found next to the test program";
    struct Rule {
        const char* layer;
        QStringList forbidden;
    } rules[] = {
        {"core", {"db", "concurrent", "records", "transaction", "ui", "app", "sync"}},
        {"db", {"concurrent", "records", "transaction", "ui", "app", "sync"}},
        {"concurrent", {"records", "transaction", "ui", "app", "sync"}},
        {"records", {"transaction", "ui", "app", "sync"}},
        {"ui", {"app"}},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.layer);
        EXPECT_EQ(includesOf(root, QString::fromLatin1(r.layer), r.forbidden), QStringList());
    }
}
