#pragma once

#include "sync/SynchroStatus.h"

// One e-invoicing resend (the packet's prepare, send and complete) on the calling thread and its database
// connection, as the synchroniser runs it; answers the packet's status.
SynchroStatus runEInvoicingResendHere();
