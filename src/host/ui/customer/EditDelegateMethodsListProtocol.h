#pragma once

class XLNViewController;

// The owner of an edit list hears when the list wants to close (and may keep it open) and when it
// closes. Both optional.
class EditDelegateMethodsListProtocol {
public:
    virtual ~EditDelegateMethodsListProtocol() = default;
    // Answers whether the list may close now; false keeps it open with what was entered.
    virtual bool editDelegateListShouldDismissed(XLNViewController* list)
    {
        (void)list;
        return true;
    }
    virtual void editDelegateListWillDismissed(XLNViewController* list) { (void)list; }
};
