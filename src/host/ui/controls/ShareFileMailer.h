#pragma once

#include <QString>

class ActivityItemsSource;
class XLNViewController;

// Mail as a share destination: the file goes as an attachment of its own name through the relay receipts
// use, with the subject and body the sharing screen gives for mail. The user is told on the presenter when
// the relay took it, or why not.
class ShareFileMailer {
public:
    static void mailFileToAddress(XLNViewController* presenter, ActivityItemsSource* source, const QString& address);
};
