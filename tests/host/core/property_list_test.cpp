/*
 * Takes property lists through real files in a temporary folder: a write and read back, files that
 * cannot be parsed, and a path that cannot be written. Both calls return whether they succeeded
 * and describe a failure through the Error they are given, which the tests identify by its
 * translation key. A missing file counts as success with no value, while a file that is there but
 * unreadable is a failure.
 */
#include "core/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An ASSERT leaves just the function it stands in, so after a failed open the calling test still
// goes on. The file is closed when f goes out of scope, so the bytes are on disk before a test
// reads them back.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(PropertyList, aWrittenListReadsBackWithEveryKeyAndValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setupPos.plist"));
    const QDateTime when = QDateTime::fromString(QStringLiteral("2024-03-15T10:42:07"), Qt::ISODate);
    // One value for each type to be kept, plus text that breaks XML unless "&", "<" and ">" are
    // escaped. The byte array is given its length, 3, because it holds a zero byte that would
    // otherwise end it after nothing.
    const QVariantList terminals = {
        QVariantMap{{QStringLiteral("descr"), QStringLiteral("Τερματικός 1 & <δοκιμή>")},
                    {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                    {QStringLiteral("port"), QStringLiteral("18490")},
                    {QStringLiteral("status"), 1},
                    {QStringLiteral("negative"), -7},
                    {QStringLiteral("active"), true},
                    {QStringLiteral("timeout"), 2.5},
                    {QStringLiteral("when"), when},
                    {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3)},
                    {QStringLiteral("forms"), QVariantList{QStringLiteral("ALP"), QStringLiteral("TPY")}}},
        QVariantMap{{QStringLiteral("active"), false}, {QStringLiteral("empty"), QVariantMap{}}}};

    Error error;
    ASSERT_TRUE(PropertyList::writeFile(path, terminals, &error)) << error.errorMessage().toStdString();
    QVariant read;
    ASSERT_TRUE(PropertyList::readFile(path, &read, &error));
    const QVariantList list = read.toList();
    ASSERT_EQ(list.size(), 2);
    const QVariantMap first = list.at(0).toMap();
    EXPECT_EQ(first.value(QStringLiteral("descr")).toString(), QStringLiteral("Τερματικός 1 & <δοκιμή>"));
    // Text made of digits must stay text and not come back as a number.
    EXPECT_EQ(first.value(QStringLiteral("port")).typeId(), QMetaType::QString);
    EXPECT_EQ(first.value(QStringLiteral("status")).toLongLong(), 1);
    EXPECT_EQ(first.value(QStringLiteral("negative")).toLongLong(), -7);
    // The type is checked before the value, since a number 1 would also give true from toBool().
    EXPECT_EQ(first.value(QStringLiteral("active")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(first.value(QStringLiteral("active")).toBool());
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("timeout")).toDouble(), 2.5);
    EXPECT_EQ(first.value(QStringLiteral("when")).toDateTime(), when);
    EXPECT_EQ(first.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(first.value(QStringLiteral("forms")).toList().size(), 2);
    EXPECT_FALSE(list.at(1).toMap().value(QStringLiteral("active")).toBool());
    EXPECT_TRUE(list.at(1).toMap().contains(QStringLiteral("empty")));

    // The file is an XML property list that other tools can read.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("<plist version=\"1.0\">"));
    EXPECT_TRUE(text.contains("<true/>"));
}

TEST(PropertyList, unreadableFilesAreReportedAndLeftAlone)
{
    QTemporaryDir dir;
    QVariant value;
    Error error;
    // No file yet is not an error: the call succeeds, the value stays null and the error stays
    // unset.
    EXPECT_TRUE(PropertyList::readFile(dir.filePath(QStringLiteral("missing.plist")), &value, &error));
    EXPECT_TRUE(value.isNull());
    EXPECT_TRUE(error.isNull());

    // In turn: an empty file, binary bytes (12, counted because of the zero among them), XML cut
    // off before its closing tags, and valid JSON, which is the wrong format.
    const QByteArray junk[] = {QByteArray(), QByteArray("\x13\x37\x00\xfe garbage", 12), QByteArray("<plist><array>"),
                               QByteArray("{\"a\":1}")};
    for (const QByteArray& bytes : junk) {
        const QString path = dir.filePath(QStringLiteral("bad.plist"));
        writeBytes(path, bytes);
        // A new Error each round, so that a key left by the round before cannot pass for this
        // one's.
        Error e;
        EXPECT_FALSE(PropertyList::readFile(path, &value, &e)) << bytes.toHex().toStdString();
        EXPECT_EQ(e.messageTranslationKey(), QStringLiteral("alertMessagePropertyListUnreadable"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A failed read must not rewrite or empty the file; its bytes are compared with what was
        // put there.
        EXPECT_EQ(f.readAll(), bytes);
    }
}

TEST(PropertyList, aWriteThatCannotHappenIsReported)
{
    QTemporaryDir dir;
    // A plain file takes the name of the parent folder, so the folder can be neither used nor
    // created, whatever rights the user running the test has.
    const QString blocker = dir.filePath(QStringLiteral("Library"));
    writeBytes(blocker, "a file where the folder should be");
    Error error;
    EXPECT_FALSE(PropertyList::writeFile(blocker + QStringLiteral("/setupPrinters.plist"), QVariantList{}, &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessagePropertyListNotSaved"));
    EXPECT_TRUE(error.errorMessage().contains(QStringLiteral("setupPrinters.plist")));
}
