#pragma once

#include "core/Error.h"

#include <QString>

// The errors the document object reports (translation keys in resources/i18n).
namespace TransactionErrors {

Error noDocument();
Error isFinalized();
Error documentNotFound(const QString& doccode);
Error customerNotFound(const QString& code);
Error itemNotFound(const QString& codeOrBarcode);
Error itemsNotAdded();
Error recordNotInDocument();
Error invalidDiscount();
Error hasNoLines();
Error cannotBeCanceled();
Error noCancelationDocument(const QString& doccode);
Error cannotBeDeleted();

} // namespace TransactionErrors
