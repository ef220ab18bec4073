// The retail screen fixture, shared with the shell screen tests.
#include "../shell_ui/ShellUiFixture.cpp"
