/*
 * Holds the one session object, made on the first call and shared by every caller.
 */
#include "core/Globals.h"

Globals& Globals::sharedSingletonInstance()
{
    static Globals instance;
    return instance;
}
