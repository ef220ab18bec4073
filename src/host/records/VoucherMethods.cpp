#include "records/VoucherMethods.h"

bool VoucherMethods::deleteUncompletedIssuedVouchersWithError(Error* error)
{
    // Issued vouchers are not stored on the device yet, so there is never an unfinished one to delete.
    setError(error, Error());
    return true;
}
