#pragma once

#include <memory>

class ModelDataPickerObject;
class SalesHistoryDetailsViewController;

// Who takes a document back from the sales history's details: the sale screen continues it (1), reloads
// its menu after a deletion (2) or makes a new document of the entry's code from it (28). Declared by the
// sale, as the history's screens build on the sale's: the sale screen's own code that opens the list and
// reads the details lies beside them (SalesContainerHistory.cpp), so no header of the sale's names theirs.
class SalesHistoryDetailsViewControllerDelegate {
public:
    virtual ~SalesHistoryDetailsViewControllerDelegate() = default;
    virtual void salesHistoryDetailsViewControllerDidModelDataPickerObjectTapped(
        SalesHistoryDetailsViewController* details, const std::shared_ptr<ModelDataPickerObject>& entry) = 0;
};
