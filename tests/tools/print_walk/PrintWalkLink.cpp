// The walk's own code, tested as the walk builds it.
#include "../../../tools/print_walk/PrintWalkDevice.cpp"
#include "../../../tools/print_walk/PrintWalkSale.cpp"
#include "../../../tools/print_walk/PrintWalkViewController.cpp"
