/*
 * Checks how sound names become paths, what Play returns, and how a recorder stands in for
 * playback. A relative name is joined to the program's folder whatever the current folder is, and
 * an absolute one stays as it is. Play gives false for a missing file and true once a file is
 * handed over. With recorders nested, the innermost one takes the names, just as they were passed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Sound.h"

namespace {

// Restores the current folder when a test changes it.
struct CurrentDir {
    QString saved = QDir::currentPath();
    ~CurrentDir() { QDir::setCurrent(saved); }
};

TEST(Sound, RelativeNamesResolveAgainstTheProgramsFolder) {
    const QString appDir = QCoreApplication::applicationDirPath();
    CurrentDir keep;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    EXPECT_EQ(plat::Sound::Resolve("Sound/Good.mp3"), appDir + "/Sound/Good.mp3");
    EXPECT_EQ(plat::Sound::Resolve("Sound/Ru/en7.mp3"), appDir + "/Sound/Ru/en7.mp3");
    EXPECT_EQ(plat::Sound::Resolve("/data/x.mp3"), "/data/x.mp3");
}

TEST(Sound, MissingFileIsSkipped) {
    EXPECT_FALSE(plat::Sound::Play("Sound/none-such.mp3"));
    EXPECT_FALSE(plat::Sound::Play(""));
}

// A file the player cannot decode is handed over and its failure never surfaces.
TEST(Sound, PlaybackFailureIsIgnored) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("broken.mp3"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound");
    f.close();
    EXPECT_TRUE(plat::Sound::Play(f.fileName()));
    // Playback errors can arrive through the event loop, so a few rounds let them come before Play
    // is tried again.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(plat::Sound::Play(f.fileName()));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

TEST(Sound, RecorderTakesTheNamesAndAnswers) {
    plat::SoundRecorder outer;
    plat::Sound::Play("Sound/Good.mp3");
    {
        plat::SoundRecorder inner;
        // The result holds for both calls below and belongs to this recorder alone: outer still
        // answers true afterwards.
        inner.SetResult(false);
        EXPECT_FALSE(plat::Sound::Play("Sound/Bad.mp3"));
        EXPECT_FALSE(plat::Sound::Play("Sound/Ru/5.mp3"));
        EXPECT_EQ(inner.Files(), QStringList({"Sound/Bad.mp3", "Sound/Ru/5.mp3"}));
    }
    EXPECT_TRUE(plat::Sound::Play("Sound/Ru/en20.mp3"));
    EXPECT_EQ(outer.Files(), QStringList({"Sound/Good.mp3", "Sound/Ru/en20.mp3"}));
}

}  // namespace
