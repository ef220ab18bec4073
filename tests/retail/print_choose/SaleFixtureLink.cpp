// The sale fixture, shared with the sale tests: a logged-in till with a register open.
#include "../sale/SaleFixture.cpp"
