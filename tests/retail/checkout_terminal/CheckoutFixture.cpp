// The checkout till, shared with the payment tests.
#include "../checkout/CheckoutFixture.cpp"
