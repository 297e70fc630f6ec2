/*
 * Hands a sound file to one shared media player, unless a recorder is installed, which then takes
 * the call before any path or player is touched.
 */
#include "platform/Sound.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

namespace plat {
namespace {

SoundRecorder* active = nullptr;
// Becomes null when the application deletes the player, so Player() then makes a new one.
QPointer<QMediaPlayer> player;

// Made on first use and owned by the application, so it goes away with it.
QMediaPlayer* Player() {
    if (!player) {
        player = new QMediaPlayer(QCoreApplication::instance());
        player->setAudioOutput(new QAudioOutput(player));
    }
    return player;
}

}  // namespace

// Recorders nest: the newest gets the calls and its destructor brings back the one before, so they
// must be destroyed in reverse order of creation.
SoundRecorder::SoundRecorder() : previous_(active) { active = this; }
SoundRecorder::~SoundRecorder() { active = previous_; }
SoundRecorder* SoundRecorder::Active() { return active; }

namespace Sound {

QString Resolve(const QString& file) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(file);
}

bool Play(const QString& file) {
    if (active) return active->Record(file);
    const QString path = Resolve(file);
    if (!QFileInfo(path).isFile()) return false;
    QMediaPlayer* p = Player();
    p->stop();
    p->setSource(QUrl::fromLocalFile(path));
    p->play();
    return true;
}

}  // namespace Sound
}  // namespace plat
