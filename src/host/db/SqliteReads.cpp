/*
 * Runs SQL directly on a SQLite handle and passes each result row to a callback, keeping compiled
 * statements by their text so that a repeated read skips the compiling. A handle has to be
 * attached before `run`, which finds or prepares a statement, binds the values, steps through the
 * rows and resets it. Statements are held by shared pointers, so the kept ones can be dropped even
 * while one of them is being read. Failures come back as false with a text in `failure`.
 */
#include "db/SqliteReads.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// With 400 texts kept, the next new one empties the map and becomes its only entry.
constexpr qsizetype MaxKept = 400;

// To be called right after the call that failed: a later call on the same handle may replace the
// message.
QString sqliteMessage(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

} // namespace

SqliteReads::~SqliteReads()
{
    clear();
}

void SqliteReads::attach(sqlite3* handle)
{
    // A compiled statement belongs to the connection it was prepared on, so none may outlive a
    // change of handle.
    if (handle != m_handle)
        clear();
    m_handle = handle;
}

// Runs when the last shared pointer goes: the map's, or the one `run` still holds if the map was
// cleared during its read.
SqliteReads::Statement::~Statement()
{
    sqlite3_finalize(stmt);
}

void SqliteReads::clear()
{
    m_kept.clear();
}

std::shared_ptr<SqliteReads::Statement> SqliteReads::prepare(const QString& sql, bool keep, QString* failure)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                           &stmt, nullptr)
        != SQLITE_OK) {
        *failure = sqliteMessage(m_handle);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // SQLite reports success without a statement when the text is empty or holds only comments.
    if (!stmt) {
        *failure = QStringLiteral("No statement");
        return nullptr;
    }
    auto out = std::make_shared<Statement>();
    out->stmt = stmt;
    return out;
}

bool SqliteReads::bind(Statement& s, const QVariantList& binds, QString* failure)
{
    // A reset statement keeps its earlier bindings. Demanding the exact count means each parameter
    // is set anew and none carries a value over from the run before.
    if (sqlite3_bind_parameter_count(s.stmt) != binds.size()) {
        *failure = QStringLiteral("Parameter count mismatch");
        return false;
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds.at(i);
        // SQLite counts parameters from 1, the list from 0.
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(s.stmt, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(s.stmt, at, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(s.stmt, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // The bytes live only to the end of this block, so SQLite is told to take its own
                // copy; the text below is handled the same way.
                rc = sqlite3_bind_blob64(s.stmt, at, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString str = v.toString();
                // The length is in bytes: a string of 3 UTF-16 units is passed as 6.
                rc = sqlite3_bind_text16(s.stmt, at, str.utf16(), int(str.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            *failure = sqliteMessage(m_handle);
            return false;
        }
    }
    return true;
}

// SQLite may recompile a kept statement by itself after a schema change, and a `SELECT *` can then
// have other columns. The raw names are compared first, so the conversion to QString is done only
// when something changed.
void SqliteReads::refreshNames(Statement& s)
{
    const int n = sqlite3_column_count(s.stmt);
    bool same = s.rawNames.size() == n;
    for (int i = 0; same && i < n; ++i)
        same = std::strcmp(sqlite3_column_name(s.stmt, i), s.rawNames.at(i).constData()) == 0;
    if (same)
        return;
    s.rawNames.clear();
    s.names.clear();
    for (int i = 0; i < n; ++i) {
        s.rawNames.append(QByteArray(sqlite3_column_name(s.stmt, i)));
        s.names.append(QString::fromUtf8(s.rawNames.last()));
    }
}

// True means the read ended without an error, also when the row handler stopped it early by
// returning false. The handler may call `run` again, even with the same text.
bool SqliteReads::run(const QString& sql, const QVariantList& binds, bool keep, const RowHandler& row, QString* failure)
{
    if (!m_handle) {
        *failure = QStringLiteral("Not open");
        return false;
    }
    std::shared_ptr<Statement> s;
    if (keep) {
        const auto found = m_kept.find(sql);
        if (found == m_kept.end()) {
            if (m_kept.size() >= size_t(MaxKept))
                clear(); // statements of one-off texts (a filter typed once) must not pile up: start over
            s = prepare(sql, true, failure);
            if (!s)
                return false;
            m_kept.emplace(sql, s);
        } else if (!found->second->running) {
            s = found->second;
        }
    }
    // Not kept, or the kept one is under way (a read of the same text in its row handler): resetting it
    // would start the outer read over. A statement of its own, finalised after.
    if (!s) {
        s = prepare(sql, false, failure);
        if (!s)
            return false;
    }
    // Resets on every way out: end of rows, failure, or a handler that stops. As it is declared
    // after `s`, it runs before `s` lets go of the statement, so the reset never meets a finalised
    // one.
    struct Done {
        Statement& s;
        ~Done()
        {
            s.running = false;
            sqlite3_reset(s.stmt);
        }
    } done{*s};
    // Set before the first row, so that a nested read of the same text sees it and prepares its
    // own statement.
    s->running = true;
    if (!bind(*s, binds, failure))
        return false;
    // Refilled for each row. Every slot is assigned, NULL as an invalid QVariant, so nothing
    // remains from the row before.
    QVariantList values;
    for (;;) {
        const int rc = sqlite3_step(s->stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            *failure = sqliteMessage(m_handle);
            return false;
        }
        refreshNames(*s);
        values.resize(s->names.size());
        for (int i = 0; i < s->names.size(); ++i) {
            QVariant& v = values[i];
            switch (sqlite3_column_type(s->stmt, i)) {
            case SQLITE_INTEGER:
                v = qlonglong(sqlite3_column_int64(s->stmt, i));
                break;
            case SQLITE_FLOAT:
                v = sqlite3_column_double(s->stmt, i);
                break;
            case SQLITE_TEXT:
                v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s->stmt, i)),
                                      sqlite3_column_bytes(s->stmt, i));
                break;
            case SQLITE_BLOB: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(s->stmt, i));
                // A blob of length zero comes as a null pointer with size 0, which gives an empty
                // QByteArray.
                v = QByteArray(data, sqlite3_column_bytes(s->stmt, i));
                break;
            }
            default:
                v = QVariant();
                break;
            }
        }
        if (!row(s->names, values))
            break;
    }
    return true;
}
