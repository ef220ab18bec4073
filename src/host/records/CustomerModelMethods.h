#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>

#include <memory>

class Customer;
class Dt;

// Customer notifications: a customer record was edited (its object the record), or a customer was
// chosen or added in a host screen (its object the record).
inline const QString CUSTOMER_EDIT_NOTIF = QStringLiteral("CustomerEditNotification");
inline const QString CUSTOMER_SELECTION_NOTIF = QStringLiteral("CustomerSelectionNotification");

class CustomerModelMethods {
public:
    // The customers a search starts from: those added on this device, newest first, then those chosen
    // before (`previous`) that still exist; at most `CustomerSearchCatalogue::MaxResults`.
    static QList<std::shared_ptr<Customer>> fetchNewRegisteredCustomersAndPreviousSelected(
        const QStringList& previousCodes = {}, Error* error = nullptr);
    // Remembers a chosen customer for the next search (most recent first).
    static void rememberSelectedCustomerCode(const QString& code);
    static QStringList previousSelectedCustomerCodes();

    // The document's customer in words, up to two lines: a registered customer's name and code; on the
    // default customer the anonymous or tourist details (nationality, mobile with its dial code, club
    // with its shortcut, card number).
    static QString getCustomerAttributedDescrForModel(const std::shared_ptr<Dt>& dt);
    // A mobile number: 6 to 15 digits, optionally after a "+".
    static bool isValidMobile(const QString& mobile);
};
