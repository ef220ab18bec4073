#pragma once

#include "db/PersistentRecord.h"

// The device's setup as the back office gave it in the initial packet: its store and whether the
// packet has been applied. One row per device code.
class RemoteSetupIpad : public PersistentRecord {
    TAMEIO_RECORD(RemoteSetupIpad)
public:
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_INT(initialization_completed, setInitialization_completed)
    TAMEIO_DATE(completed_at, setCompleted_at)

    void applyDefaultValues() override;

    // Whether the device (the logged-in device when no code is given) has applied its initial packet.
    static bool isInitializationCompleted(const QString& pda = {});
    // The store the initial packet named for the device; empty when none, so the first login chooses.
    static QString getInitialStoreCodeForPda(const QString& pda = {});
    // Remembers the store chosen at the first login of a device the packet named none for, so that the
    // next start does not ask again. A device that already has a store keeps it.
    static bool applyChosenStoreCodeForPda(const QString& store, const QString& pda = {}, Error* error = nullptr);
    // Marks the device initialised on the given connection (inside the caller's transaction).
    static bool markInitializationCompleted(DatabaseConnection& db, const QString& pda, const QString& store,
                                            Error* error = nullptr);
};
