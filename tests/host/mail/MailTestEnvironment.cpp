// Every test here has an application (the sender's answer is queued to it) and a settings folder of its own.
#include "support/CoreTestApplication.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MailTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dataDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dataDir->isValid());
        qputenv("TAMEIO_DATA_DIR", m_dataDir->path().toUtf8());
        CoreTestApplication::ensure();
    }
    void TearDown() override { m_dataDir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dataDir;
};

const auto* const mailEnvironment = ::testing::AddGlobalTestEnvironment(new MailTestEnvironment);

} // namespace
