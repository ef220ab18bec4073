// The e-invoicing fixture, shared with the e-invoicing tests: a till with the provider on loopback.
#include "../einvoicing/EInvoicingFixture.cpp"
