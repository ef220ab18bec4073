/*
 * Follows printer entries from a picked object to a map, into a working list, and through the
 * saved file to the lookup by form code. Adding and editing change only the list the caller passes
 * in; updatePlistWithPrintersArray has to store it before getPrintersForPrintFormCode can see the
 * change. The remaining tests cover unreadable files and the checks on single entries.
 */
#include "PrintFixture.h"

#include "retail/print/SetupPrinters.h"

#include "core/PropertyList.h"
#include "core/SettingsBundle.h"

#include <QDir>
#include <QFile>

namespace {

// Origin is fixed at 1, which also decides the URL schemes accepted later: the validity test
// overrides it to 0 for its ipp entry.
QVariantMap web(const QString& url, const QString& printerName, const QString& displayName)
{
    return {{"URLString", url}, {"printerName", printerName}, {"displayName", displayName}, {"origin", 1}};
}

QStringList displayNames(const QVariantList& printers)
{
    QStringList out;
    for (const QVariant& p : printers)
        out << p.toMap().value("displayName").toString();
    return out;
}

} // namespace

TEST_F(PrintTest, EntriesAreBuiltFromPickedPrintersAccessoriesAndEntries)
{
    // Must be set before the accessory is converted, since an accessory has no URL of its own and
    // its entry takes this one.
    SettingsBundle::writeToSettingsValueForKey("http://127.0.0.1:9/assistant", "PrintAssistantURL");
    const auto air = SetupPrinters::getPrinterDictionaryFromPrinterObject(
        NetworkPrinter{QUrl("ipp://localhost:631/ipp/print"), "Office"});
    EXPECT_EQ(air, QVariantMap({{"URLString", "ipp://localhost:631/ipp/print"},
                                {"printerName", "Office"},
                                {"displayName", "(AIR) Office"},
                                {"origin", 0}}));
    const auto bt = SetupPrinters::getPrinterDictionaryFromPrinterObject(ExternalAccessory{"EPSON", "TM-1"});
    EXPECT_EQ(bt.value("displayName"), "(BT) TM-1");
    EXPECT_EQ(bt.value("URLString"), "http://127.0.0.1:9/assistant");
    EXPECT_EQ(bt.value("origin"), 2);
    // Another maker, the right maker in other letter case, or a nameless printer give no entry.
    EXPECT_TRUE(SetupPrinters::getPrinterDictionaryFromPrinterObject(ExternalAccessory{"Epson", "TM-1"}).isEmpty());
    EXPECT_TRUE(SetupPrinters::getPrinterDictionaryFromPrinterObject(ExternalAccessory{"ACME", "P"}).isEmpty());
    EXPECT_TRUE(SetupPrinters::getPrinterDictionaryFromPrinterObject(NetworkPrinter{QUrl("ipp://h/p"), ""}).isEmpty());
    // A map that is already an entry passes through unchanged.
    const QVariantMap entry = web("http://h/print", "P", "Web P");
    EXPECT_EQ(SetupPrinters::getPrinterDictionaryFromPrinterObject(entry), entry);

    QVariantList list;
    // A refused object returns false and leaves the list untouched.
    EXPECT_FALSE(SetupPrinters::addNewPrinterObject(ExternalAccessory{"ACME", "P"}, nullptr, list));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(PrintTest, AddingRefusesTheSamePrinterAndEditingMovesItToTheEnd)
{
    QVariantList list;
    const NetworkPrinter office{QUrl("ipp://localhost:631/ipp/print"), "Office"};
    EXPECT_TRUE(SetupPrinters::addNewPrinterObject(office, nullptr, list));
    EXPECT_FALSE(SetupPrinters::addNewPrinterObject(office, nullptr, list)); // picked twice
    EXPECT_TRUE(SetupPrinters::addNewPrinterObject(web("http://h/print", "P", "Web A"), nullptr, list));
    // Same URL, another display name, same printer name: the same printer.
    EXPECT_FALSE(SetupPrinters::addNewPrinterObject(web("http://h/print", "P", "Web B"), nullptr, list));
    // URL and printer name together identify a printer, so Q at the same URL as P is accepted as a
    // second one.
    EXPECT_TRUE(SetupPrinters::addNewPrinterObject(web("http://h/print", "Q", "Web C"), nullptr, list));
    ASSERT_EQ(displayNames(list), QStringList({"(AIR) Office", "Web A", "Web C"}));
    EXPECT_EQ(list.at(0).toMap().value("active"), true);

    // Switched off, then edited: back on, at the end, with its forms carried by the caller.
    const QVariantMap webA = list.at(1).toMap();
    // webA was copied before this switch-off, so its active flag no longer agrees with the list.
    // The edit below still finds and replaces the old entry, which shows that matching does not
    // depend on that flag.
    ASSERT_TRUE(SetupPrinters::editPrinter(webA, false, list));
    QVariantMap edited = web("http://h/print2", "P", "Web A2");
    edited.insert("printForms", QVariantList{"RCP79"});
    EXPECT_TRUE(SetupPrinters::addNewPrinterObject(edited, &webA, list));
    ASSERT_EQ(displayNames(list), QStringList({"(AIR) Office", "Web C", "Web A2"}));
    EXPECT_EQ(list.at(2).toMap().value("active"), true);
    EXPECT_EQ(list.at(2).toMap().value("printForms"), QVariantList{"RCP79"});

    // Forms and the active flag by the kind of value; other kinds or unknown printers change nothing.
    EXPECT_TRUE(SetupPrinters::editPrinter(list.at(1).toMap(), QVariantList{"INVA4", "CARD"}, list));
    EXPECT_EQ(list.at(1).toMap().value("printForms"), QVariantList({"INVA4", "CARD"}));
    EXPECT_FALSE(SetupPrinters::editPrinter(list.at(1).toMap(), QString("x"), list));
    EXPECT_FALSE(SetupPrinters::editPrinter(web("http://else", "Z", "Z1"), true, list));
}

TEST_F(PrintTest, PrintersOfAFormAreTheActiveOnesOfTheSavedFileInOrder)
{
    QVariantList list;
    // An invalid QVariant leaves the "active" key out altogether, which is a different case from
    // storing false.
    auto add = [&](const QString& name, const QVariant& active, const QVariantList& forms) {
        QVariantMap e = web("http://h/" + name, name, "W " + name);
        if (active.isValid())
            e.insert("active", active);
        e.insert("printForms", forms);
        list << e;
    };
    add("a", true, {"RCP79", "CARD"});
    // The flag may also be an integer: 1 counts as active here, and 0 for "d" as inactive.
    add("b", qlonglong(1), {"RCP79"});
    add("c", false, {"RCP79"});
    add("d", qlonglong(0), {"RCP79"});
    add("e", {}, {"RCP79"});
    add("f", true, {"INVA4"});
    add("g", true, {"RCP79"});
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray(list));
    // For RCP79, "c" and "d" are switched off, "e" has no flag and so counts as inactive, and "f"
    // carries another form. That leaves a, b and g in saved order.
    EXPECT_EQ(displayNames(SetupPrinters::getPrintersForPrintFormCode("RCP79")), QStringList({"W a", "W b", "W g"}));
    EXPECT_EQ(displayNames(SetupPrinters::getPrintersForPrintFormCode("CARD")), QStringList({"W a"}));
    EXPECT_TRUE(SetupPrinters::getPrintersForPrintFormCode("VCH").isEmpty());

    // A working copy not yet saved is not what printing sees.
    list.removeFirst();
    // The entry just removed from the list was the only one with CARD, so finding it still proves
    // that the lookup reads the file.
    EXPECT_EQ(SetupPrinters::getPrintersForPrintFormCode("CARD").size(), 1);

    QVariantList reread;
    ASSERT_TRUE(SetupPrinters::getPrintersMutableArray(&reread));
    EXPECT_EQ(reread.size(), 7);
}

TEST_F(PrintTest, AFileThatIsNotAListIsAnEmptyListWithAnErrorAndTheNextSaveReplacesIt)
{
    // QFile does not create missing folders, so the parent must exist before the file is opened
    // for writing.
    QDir().mkpath(QFileInfo(SetupPrinters::setupPrintersPath()).path());
    // A well-formed property list whose root is a dictionary, so it parses but still has the wrong
    // shape.
    const QByteArray dictPlist = PropertyList::toXml(QVariantMap{{"a", 1}});
    for (const QByteArray& content : {dictPlist, QByteArray("garbage \x01\x02"), QByteArray()}) {
        QFile f(SetupPrinters::setupPrintersPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        // The leftover element shows that the output list is cleared even when reading fails.
        QVariantList printers{QVariant("stale")};
        Error error;
        EXPECT_FALSE(SetupPrinters::getPrintersMutableArray(&printers, &error)) << content.constData();
        EXPECT_TRUE(printers.isEmpty());
        EXPECT_FALSE(error.isNull());
        EXPECT_TRUE(SetupPrinters::getPrintersForPrintFormCode("RCP79").isEmpty());
    }
    ASSERT_TRUE(SetupPrinters::updatePlistWithPrintersArray({web("http://h/p", "P", "W")}));
    EXPECT_EQ(SetupPrinters::getPrintersMutableArray().size(), 1);

    // A missing file is not an error, unlike an empty one: the read succeeds with an empty list.
    QFile::remove(SetupPrinters::setupPrintersPath());
    QVariantList none;
    EXPECT_TRUE(SetupPrinters::getPrintersMutableArray(&none));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(PrintTest, ReceivedEntriesAreCheckedOneByOne)
{
    struct Case {
        QVariant entry;
        bool valid;
    };
    QVariantMap badOrigin = web("http://h/p", "P", "W");
    badOrigin.insert("origin", 7);
    QVariantMap numberUrl = web("http://h/p", "P", "W");
    numberUrl.insert("URLString", 42);
    QVariantMap ipp = web("ipp://localhost:631/ipp/print", "P", "(AIR) P");
    ipp.insert("origin", 0);
    const Case cases[] = {{web("http://h/p", "P", "W"), true},
                          {web("https://h/p", "P", "W"), true},
                          {ipp, true},
                          {web("ipp://localhost/ipp/print", "P", "W"), false},
                          {web("file:///x", "P", "W"), false},
                          {web("javascript:x", "P", "W"), false},
                          {web("http://", "P", "W"), false},
                          {web("http://h/p", "", "W"), false},
                          {badOrigin, false},
                          {numberUrl, false},
                          {QVariant("text"), false}};
    for (const Case& c : cases)
        EXPECT_EQ(SetupPrinters::isValidPrinterEntry(c.entry), c.valid) << c.entry.toMap().value("URLString").toString().toStdString();
    // The right scheme for the origin is not enough; without a host the URL is still refused.
    EXPECT_FALSE(SetupPrinters::isAcceptableURL("ipp://", SetupPrinters::OriginAirPrint));
}
