#pragma once

#include <QtGlobal>

#include <memory>

class CashierSignatureViewController;
class PosTranMasterSignature;

class CashierSignatureViewControllerDelegate {
public:
    virtual ~CashierSignatureViewControllerDelegate() = default;
    // Sent only after a successful save; the signature row is null when no drawing was saved.
    virtual void cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature(
        CashierSignatureViewController* vc, const std::shared_ptr<PosTranMasterSignature>& signature)
    {
        Q_UNUSED(vc); Q_UNUSED(signature);
    }
};
