// Sound files played through Qt Multimedia.
//
// UI thread only. The program has one player, as the form has one media player: a new
// Play replaces the sound that is playing. A relative name ("Sound/Good.mp3") is resolved
// against the program's own folder, where the build puts the Sound folder, so sounds play
// wherever the program was started from; an absolute name is used as it is.
//
// A missing file is skipped: Play returns false and nothing plays. A failure of the
// player afterwards (no audio device, a broken file) is ignored. Neither is ever shown or
// thrown.
//
// Tests install a SoundRecorder: while one exists nothing is played; each Play is recorded
// with the name as given and returns the recorder's result (true unless set otherwise).
#pragma once

#include <QString>
#include <QStringList>

namespace plat {

namespace Sound {
QString Resolve(const QString& file);
// True when the file exists and was handed to the player.
bool Play(const QString& file);
}  // namespace Sound

class SoundRecorder {
public:
    SoundRecorder();
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    static SoundRecorder* Active();

    // What the next Play calls return: false stands for a missing file.
    void SetResult(bool played) { result_ = played; }

    const QStringList& Files() const { return files_; }
    void Clear() { files_.clear(); }

    // Used by the sound layer.
    bool Record(const QString& file) {
        files_ << file;
        return result_;
    }

private:
    QStringList files_;
    bool result_ = true;
    SoundRecorder* previous_ = nullptr;
};

}  // namespace plat
