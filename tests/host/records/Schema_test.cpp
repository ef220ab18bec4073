/*
 * Checks the schema scripts and the demo packet against each other and against outside rules. Some
 * tests read the packet as JSON and never load it, so that every bad entry is reported by name;
 * others load it and look through SQL or the record classes. The helpers above the tests find the
 * tables declared as logged, verify barcodes and recompute password digests. Several tests first
 * make sure that there is something to check, since a loop over nothing would pass.
 */
#include "DemoPacket.h"
#include "Fixture.h"

#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPasswordDigestor>
#include <QRegularExpression>

namespace {

// The order counts: the first seven columns of a log table are compared with this list one by one.
const QStringList kLogColumns = {"log_id", "log_action", "log_date", "log_transfer", "log_transfer_date",
                                 "log_transfer2", "log_transfer2_date"};

// Collects the table names from marker comments in the schema scripts, over all libraries. A line
// "-- @log ct" gives "ct"; a line with further words after the name does not match.
QStringList loggedTablesDeclared()
{
    QStringList out;
    // Without the multiline option ^ and $ would match only at the ends of the whole file, not at
    // each line.
    static const QRegularExpression re(QStringLiteral("^--\\s*@log\\s+(\\w+)\\s*$"), QRegularExpression::MultilineOption);
    for (const QString& lib : Schema::libraries()) {
        const QString folder = QStringLiteral(":/schema/") + lib;
        for (const QString& f : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files)) {
            QFile file(folder + QLatin1Char('/') + f);
            file.open(QIODevice::ReadOnly);
            auto it = re.globalMatch(QString::fromUtf8(file.readAll()));
            while (it.hasNext())
                out << it.next().captured(1);
        }
    }
    return out;
}

// Checks the length, the digits and the check digit of an EAN-13 code.
bool validEan13(const QString& code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!code.at(i).isDigit())
            return false;
        // Positions count from 0, so the 1st, 3rd, 5th digit weigh 1 and the 2nd, 4th, 6th weigh
        // 3.
        sum += code.at(i).digitValue() * (i % 2 ? 3 : 1);
    }
    // For 5201234000018 the digits of weight 1 add up to 11 and the others to 7, so the sum is 11
    // + 21 = 32 and the check digit 10 - 2 = 8. The outer % 10 turns 10 into 0 when the sum ends
    // in 0. A character that is no digit has the value -1 and never matches.
    return code.at(12).digitValue() == (10 - sum % 10) % 10;
}

// "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>" checked with Qt's own PBKDF2.
bool digestMatches(const QString& stored, const QString& secret)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2-sha256"))
        return false;
    // fromHex skips characters that are not hex, so damaged text shows up as a wrong length in the
    // size checks below.
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray key = QByteArray::fromHex(parts.at(3).toLatin1());
    return salt.size() == 16 && key.size() == 32
        && QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, parts.at(1).toInt(), 32)
               == key;
}

} // namespace

using SchemaTest = RecordsTest;

// The fixture's database already has its tables, as the insert before apply shows. Applying the
// schema again must therefore neither fail, nor add or drop objects, nor lose rows.
TEST_F(SchemaTest, appliesAgainOnAnExistingDatabaseWithoutChange)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // Counts tables, indexes, triggers and views alike.
    const qint64 objects = m_db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    m_db->exec(QStringLiteral("INSERT INTO store (code, descr) VALUES ('S9', 'kept')"));
    Error error;
    EXPECT_TRUE(Schema::apply(db, &error)) << error.detail().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")), objects);
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM store WHERE code = 'S9'")), 1);
}

TEST_F(SchemaTest, everyLoggedTableHasItsTwinWithTheLogColumnsFirst)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QStringList logged = loggedTablesDeclared();
    // These names are fixed so that a marker lost from a script, or a pattern that finds nothing,
    // fails here instead of leaving the loop below with less to check.
    for (const char* t : {"pos_tran_master", "pos_tran_detail", "pos_tran_master_signature", "ct", "document_sequence",
                          "mydata_document_trace"})
        EXPECT_TRUE(logged.contains(QString::fromLatin1(t))) << t;
    for (const QString& table : logged) {
        const QStringList twin = db.columnsOfTable(table + QStringLiteral("_log"));
        // A missing twin has too few columns and stops the test here, with the name of the table.
        ASSERT_GE(twin.size(), kLogColumns.size()) << table.toStdString();
        EXPECT_EQ(twin.mid(0, kLogColumns.size()), kLogColumns) << table.toStdString();
        // After the log columns the twin repeats the table's own columns in the same order: a
        // table (a, b) needs the seven log columns, then a, b. A column added to one must be added
        // to the other at the same place.
        EXPECT_EQ(twin.mid(kLogColumns.size()), db.columnsOfTable(table)) << table.toStdString();
    }
}

// The loader stops at the first unknown column; this test goes through the whole packet and names
// each one.
TEST_F(SchemaTest, demoPacketNamesOnlyTablesAndColumnsOfTheSchema)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QJsonObject tables = demoPacketTables();
    // An unreadable resource gives an empty object, which the loop below would pass without a
    // single check.
    ASSERT_FALSE(tables.isEmpty());
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        const QStringList columns = db.columnsOfTable(t.key());
        EXPECT_FALSE(columns.isEmpty()) << "no table " << t.key().toStdString();
        EXPECT_FALSE(t.value().toArray().isEmpty()) << t.key().toStdString();
        for (const QJsonValue& row : t.value().toArray()) {
            for (const QString& c : row.toObject().keys())
                EXPECT_TRUE(columns.contains(c)) << t.key().toStdString() << "." << c.toStdString();
        }
    }
}

TEST_F(SchemaTest, demoPacketLoadsIntoTheSchemaInOneTransaction)
{
    loadDemo();
    // Exact on purpose, while the item count below is a lower bound that lets the demo grow.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM pos_per_store WHERE is_main = 1")), 2);
    EXPECT_GE(m_db->scalar(QStringLiteral("SELECT count(*) FROM item")), 180);
}

TEST_F(SchemaTest, demoBarcodesAreValidAndUnique)
{
    QSet<QString> seen;
    for (const QJsonValue& item : demoPacketTables().value(QStringLiteral("item")).toArray()) {
        // An item without a barcode gives empty text, which fails the length check, so every demo
        // item needs one.
        const QString barcode = item.toObject().value(QStringLiteral("barcode")).toString();
        EXPECT_TRUE(validEan13(barcode)) << barcode.toStdString();
        EXPECT_FALSE(seen.contains(barcode)) << barcode.toStdString();
        seen.insert(barcode);
    }
}

TEST_F(SchemaTest, demoSecretsAreDigestsThatVerify)
{
    // Indexed by user code; the cases below pick a user and a column from it.
    QHash<QString, QJsonObject> users;
    for (const QJsonValue& u : demoPacketTables().value(QStringLiteral("iuser")).toArray())
        users.insert(u.toObject().value(QStringLiteral("code")).toString(), u.toObject());
    const struct {
        const char* user;
        const char* column;
        const char* secret;
    } cases[] = {{"cashier", "password", "1234"}, {"cashier", "pin", "1234"}, {"salesman", "password", "1234"},
                 {"manager", "password", "admin"}};
    for (const auto& c : cases) {
        // An unknown user or column gives empty text, which does not split into four parts and so
        // fails the match.
        const QString stored = users.value(c.user).value(c.column).toString();
        EXPECT_TRUE(digestMatches(stored, c.secret)) << c.user << " " << c.column;
        // The counter-check shows that the result depends on the secret and not just on a
        // well-formed digest.
        EXPECT_FALSE(digestMatches(stored, QStringLiteral("wrong"))) << c.user << " " << c.column;
    }
}

// What the demo shows a shop must be true of a real one: each store prints its own phone, and the company
// the stores print is the one the e-invoices name, with one VAT number.
TEST_F(SchemaTest, demoStoresPrintTheirPhoneAndOneCompanyVatNumber)
{
    const QJsonObject tables = demoPacketTables();
    QHash<QString, QString> afmOfCompany;
    for (const QJsonValue& c : tables.value(QStringLiteral("company")).toArray())
        afmOfCompany.insert(c.toObject().value(QStringLiteral("code")).toString(),
                            c.toObject().value(QStringLiteral("afm")).toString());
    // A set, so stores that share a number add one entry: a size of 1 means that all of them print
    // the same.
    QSet<QString> printed;
    for (const QJsonValue& s : tables.value(QStringLiteral("store")).toArray()) {
        const QJsonObject store = s.toObject();
        const QString code = store.value(QStringLiteral("code")).toString();
        EXPECT_TRUE(store.value(QStringLiteral("phone")).toString().contains(QRegularExpression(QStringLiteral("^\\d{10}$"))))
            << code.toStdString();
        const QString company = store.value(QStringLiteral("company")).toString();
        EXPECT_TRUE(afmOfCompany.contains(company)) << code.toStdString();
        // A store with an unknown company adds an empty entry here, besides failing the check
        // above.
        printed.insert(afmOfCompany.value(company));
    }
    // Fatal, because the loop below reads the first element of the set.
    ASSERT_EQ(printed.size(), 1) << "one company, one VAT number";
    for (const QJsonValue& service : tables.value(QStringLiteral("mydata_service")).toArray())
        EXPECT_EQ(service.toObject().value(QStringLiteral("vatnumber")).toString(), *printed.begin());
}

// A demo receipt the provider accepted may be cancelled, as a real shop's: otherwise cancelling never works
// in the demo. Every document sent for e-invoicing and cancelled by another says so.
TEST_F(SchemaTest, demoFiscalDocumentsMayBeCancelledOnceAccepted)
{
    const QJsonObject tables = demoPacketTables();
    // Holds the documents that some relation of type 2 starts from, by their code.
    QSet<QString> cancelled;
    for (const QJsonValue& r : tables.value(QStringLiteral("document_relative")).toArray())
        if (r.toObject().value(QStringLiteral("type")).toInt() == 2)
            cancelled.insert(r.toObject().value(QStringLiteral("doccode_from")).toString());
    int checked = 0;
    for (const QJsonValue& d : tables.value(QStringLiteral("document")).toArray()) {
        const QJsonObject document = d.toObject();
        const QString code = document.value(QStringLiteral("code")).toString();
        // Only a document with both a mydata code and a cancelling relation is bound by the rule;
        // the others are passed over.
        if (document.value(QStringLiteral("mydata_code")).toString().isEmpty() || !cancelled.contains(code))
            continue;
        ++checked;
        EXPECT_EQ(document.value(QStringLiteral("mydata_cancel_doc_success")).toInt(), 1) << code.toStdString();
    }
    // Guards the filter above: if a renamed key made it skip every document, the loop would pass
    // unnoticed.
    EXPECT_GE(checked, 2);
}

// Payment ways and payment document types (cash movement titles) carry their English texts.
TEST_F(SchemaTest, demoPaymentTextsComeInBothLanguages)
{
    const QJsonObject tables = demoPacketTables();
    const struct {
        const char* table;
        const char* texts;
    } cases[] = {{"payway", "payway_lang_descr"}, {"payway_doctype", "payway_doctype_lang_descr"}};
    for (const auto& c : cases) {
        // Holds the codes with a real English text; a row whose text is empty counts as missing.
        QSet<QString> english;
        for (const QJsonValue& t : tables.value(QString::fromLatin1(c.texts)).toArray())
            if (t.toObject().value(QStringLiteral("language")).toString() == QLatin1String("en")
                && !t.toObject().value(QStringLiteral("descr")).toString().isEmpty())
                english.insert(t.toObject().value(QStringLiteral("code")).toString());
        for (const QJsonValue& r : tables.value(QString::fromLatin1(c.table)).toArray()) {
            const QString code = r.toObject().value(QStringLiteral("code")).toString();
            // The check runs from the records to the texts, so a text without a record goes
            // unnoticed here.
            EXPECT_TRUE(english.contains(code)) << c.table << " " << code.toStdString();
        }
    }
}

// With the screen in English the demo's payment ways and cash movement types read in English; a text
// missing in a language falls back to the record's own.
TEST_F(SchemaTest, demoPaymentWaysAndMovementTypesReadInTheScreensLanguage)
{
    loadDemo();
    const struct {
        const char* language;
        const char* payway;
        QString paywayText;
        const char* doctype;
        QString doctypeText;
    } cases[] = {
        {"en", "01", QStringLiteral("Cash"), "COUT", QStringLiteral("Cash out")},
        {"el", "01", QStringLiteral("Μετρητά"), "COUT", QStringLiteral("Ανάληψη από το ταμείο")},
        {"en", "30", QStringLiteral("Bank transfer"), "CIN", QStringLiteral("Cash in")},
    };
    for (const auto& c : cases) {
        // The language changes between the rounds and no cache is emptied, so the texts must
        // follow the setting at each call.
        SettingsBundle::writeToSettingsValueForKey(QString::fromLatin1(c.language), QStringLiteral("LanguageSelection"));
        EXPECT_EQ(Payway::getDescrForPayway(Payway::cachedPaywayForCode(QString::fromLatin1(c.payway))), c.paywayText)
            << c.language;
        EXPECT_EQ(PaywayDoctype::getDescrForPaywayDoctype(
                      PaywayDoctype::cachedPaywayDoctypeForCode(QString::fromLatin1(c.doctype))),
                  c.doctypeText)
            << c.language;
    }
    // The first round has already read this very text, so the check below also shows that it is
    // not kept from the earlier lookup.
    m_db->exec(QStringLiteral("DELETE FROM payway_lang_descr WHERE code = '01' AND language = 'en'"));
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("en"), QStringLiteral("LanguageSelection"));
    EXPECT_EQ(Payway::getDescrForPayway(Payway::cachedPaywayForCode(QStringLiteral("01"))), QStringLiteral("Μετρητά"));
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("el"), QStringLiteral("LanguageSelection"));
}
