/*
 * Prepares a headless environment, creates the QApplication and the UI thread's hand-overs, then
 * runs the tests on that thread.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "platform/UiThread.h"

int main(int argc, char** argv) {
    // Headless by default, also when test discovery runs the binary.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!getenv("XDG_RUNTIME_DIR")) {
        static std::string dir = QDir::tempPath().toStdString() + "/maf-test-runtime-" +
                                 std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        // mkdir fails on a folder left by an earlier run and keeps its mode, so the mode is set
        // separately.
        chmod(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    plat::InitUiThread();
    return RUN_ALL_TESTS();
}
