// Test entry point: every test process gets private user folders (config, data, state, cache,
// runtime) in a temporary folder, so no test touches the user's settings or registry store.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#ifdef DOSSIER_TEST_UI
#include <QApplication>
using TestApplication = QApplication;
#elif defined(DOSSIER_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir userDirs(QDir::tempPath() + "/dossier-test-XXXXXX");
    if (!userDirs.isValid()) return 3;
    const QByteArray base = userDirs.path().toLocal8Bit();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QByteArray folder = base + '/' + name;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QFile::setPermissions(QString::fromLocal8Bit(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner);
        setenv(name, folder.constData(), 1);
    }
    setenv("HOME", QByteArray(base + "/home").constData(), 1);
    QDir().mkpath(QString::fromLocal8Bit(base + "/home"));
    unsetenv("VIREON_HOME");
    // The programs a test starts speak the program's own language, whatever the user's locale.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    setenv("LC_MESSAGES", "C.UTF-8", 1);
    if (qEnvironmentVariableIsEmpty("DOSSIER_TEST_BINARY_DIR")) setenv("DOSSIER_TEST_BINARY_DIR", DOSSIER_TEST_BUILD_DIR, 1);
#if defined(DOSSIER_TEST_UI) || defined(DOSSIER_TEST_GUI)
    // Also when the build lists the tests, which runs them without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
