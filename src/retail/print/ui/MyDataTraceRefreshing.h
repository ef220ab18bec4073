#pragma once

// A screen that shows a document's e-invoicing state. The print preview calls it after an authentication
// made from the preview, so that the screen behind shows the new state without being reopened.
class MyDataTraceRefreshing {
public:
    virtual ~MyDataTraceRefreshing() = default;
    virtual void refreshViewForMyDataDocumentTrace() = 0;
};
