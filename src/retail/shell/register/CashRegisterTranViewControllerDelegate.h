#pragma once

#include "db/PersistentRecord.h"

#include <optional>

class CashRegisterTranViewController;

// The transfer screen hands its records to the closing screen, which saves them with the closing.
class CashRegisterTranViewControllerDelegate {
public:
    virtual ~CashRegisterTranViewControllerDelegate() = default;
    // True when the records were saved (the transfer screen then closes).
    virtual bool cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
        CashRegisterTranViewController* vc, QObject* sender, const RecordList& transferModels,
        std::optional<double> transferValue)
    {
        Q_UNUSED(vc); Q_UNUSED(sender); Q_UNUSED(transferModels); Q_UNUSED(transferValue);
        return false;
    }
};
