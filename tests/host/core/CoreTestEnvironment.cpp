// Every test here runs with a Qt application (queued deliveries, fonts) and its own settings folder, set
// before anything reads the settings.
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CoreTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_dataDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dataDir->isValid());
        qputenv("TAMEIO_DATA_DIR", m_dataDir->path().toUtf8());
        static int argc = 1;
        static char arg0[] = "host_core_tests";
        static char* argv[] = {arg0, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_app.reset();
        m_dataDir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<QGuiApplication> m_app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

} // namespace
