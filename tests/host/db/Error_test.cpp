/*
 * Checks that an Error gives back the type, code, domain, message and attached object it was
 * given, and that a default-built one is null.
 */
#include "core/Error.h"

#include <gtest/gtest.h>

TEST(Error, TypeDefaultsToBlockingAndKeepsWhatItWasGiven)
{
    // Only the key is passed, so the type seen below is the factory's default.
    const Error plain = Error::errorWithTranslationKey("alertMessageX");
    EXPECT_EQ(plain.errorType(), Error::Blocking);
    EXPECT_EQ(plain.messageTranslationKey(), "alertMessageX");
    EXPECT_EQ(plain.errorMessage(), "alertMessageX") << "a missing key shows the key";

    Error warning = Error::errorWithTranslationKey("k", 4, "TransactionItemError", Error::Warning);
    // The object is read back below under this same name.
    warning.applyCustomInfoObject(42, "documentModel");
    EXPECT_TRUE(warning.isWarning());
    EXPECT_EQ(warning.code(), 4);
    EXPECT_EQ(warning.domain(), "TransactionItemError");
    EXPECT_EQ(warning.customInfoObject("documentModel").toInt(), 42);

    EXPECT_TRUE(Error().isNull());
    EXPECT_EQ(Error::errorWithText("peer said no").errorMessage(), "peer said no");
}
