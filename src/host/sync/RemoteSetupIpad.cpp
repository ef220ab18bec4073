/*
 * Keeps one row per device that says whether its initial packet was applied and which store it
 * has. The packet's import writes the row on its own connection; the login's choice may later fill
 * in a store that is still empty. The readers fall back on the current device when no code is
 * given.
 */
#include "sync/RemoteSetupIpad.h"

#include "core/Globals.h"
#include "db/DatabaseConnection.h"

// Every field named: -Wextra warns about designated initialisers that leave some out.
TAMEIO_DEFINE_RECORD(RemoteSetupIpad, {.className = {}, .table = "remote_setup_ipad", .primaryKey = {"pda"},
                                       .notNull = {"pda"}, .logModelClass = nullptr, .isAutoIncremented = false,
                                       .enableOriginalRecord = true, .columnsThatExistInModelButNotInDatabase = {},
                                       .make = {}})

namespace {

QString deviceCode(const QString& pda)
{
    return pda.isEmpty() ? Globals::sharedSingletonInstance().pda() : pda;
}

std::shared_ptr<RemoteSetupIpad> loadForDevice(const QString& pda)
{
    const QString code = deviceCode(pda);
    if (code.isEmpty())
        return nullptr;
    // The load's error is dropped: callers have just the returned record to go by, and without one
    // they answer false or an empty store.
    Error ignored;
    return RemoteSetupIpad::loadWithKey({code}, &ignored);
}

} // namespace

void RemoteSetupIpad::applyDefaultValues()
{
    PersistentRecord::applyDefaultValues();
    // Sets the flag when it has no value and leaves a given one alone.
    if (!initialization_completed())
        setInitialization_completed(0);
}

bool RemoteSetupIpad::isInitializationCompleted(const QString& pda)
{
    const auto setup = loadForDevice(pda);
    return setup && setup->initialization_completed().value_or(0) == 1;
}

QString RemoteSetupIpad::getInitialStoreCodeForPda(const QString& pda)
{
    const auto setup = loadForDevice(pda);
    return setup ? setup->store() : QString();
}

bool RemoteSetupIpad::markInitializationCompleted(DatabaseConnection& db, const QString& pda, const QString& store,
                                                  Error* error)
{
    std::shared_ptr<RemoteSetupIpad> setup;
    Error local;
    // Reads on the given connection, so that the lookup and the save below belong to the same
    // transaction.
    const Rows rows = db.query(QStringLiteral("SELECT * FROM remote_setup_ipad WHERE pda = ?"), {pda}, &local);
    if (local) {
        setError(error, local);
        return false;
    }
    if (!rows.isEmpty()) {
        setup = std::static_pointer_cast<RemoteSetupIpad>(PersistentRecord::fromRow(staticRecordClass(), rows.first()));
        // The row found is updated in place; a second insert would repeat the primary key.
        setup->prepareUpdate();
    } else {
        setup = create();
        setup->setPda(pda);
        setup->prepareInsert();
    }
    // A packet that names no store (the demo's, applied again after an update) leaves the store the device
    // has: the cashier chose it at a first login and is not asked again.
    if (!store.isEmpty() || rows.isEmpty())
        setup->setStore(store.isEmpty() ? QString() : store);
    // Flag, time and store go out in one save, so the device is not marked as done without its
    // store.
    setup->setInitialization_completed(1);
    setup->setCompleted_at(QDateTime::currentDateTime());
    return setup->saveOnConnection(db, error);
}

bool RemoteSetupIpad::applyChosenStoreCodeForPda(const QString& store, const QString& pda, Error* error)
{
    const QString device = pda.isEmpty() ? Globals::sharedSingletonInstance().pda() : pda;
    if (store.isEmpty() || device.isEmpty())
        return false;
    // The test for an empty store is part of the UPDATE, so no other write can slip in between
    // check and change. A null store counts as empty, and a result of 0 is still success.
    return DatabaseConnection::forCurrentThread().execute(
               QStringLiteral("UPDATE remote_setup_ipad SET store = ? WHERE pda = ? AND ifnull(store, '') = ''"),
               {store, device}, error)
        >= 0;
}
