// Saving a user's file without ever losing the old one.
//
// The new content goes to a temporary file beside the target, is synced, and is renamed
// over the target only when it is complete; on any failure the old file stays as it was and
// no temporary file is left behind. An existing file keeps its permissions, except one that
// we may not write: it is replaced as a new file, as deleting it and writing anew would
// (that takes only a writable folder). No dialogs here: the caller turns the result into
// its own message. One thread at a time per object.
//
// Only a regular file is replaced. A symbolic link is followed to what it names: a regular
// file there gets the new content (the link stays), as does a name that does not exist
// yet; a folder there cannot be replaced, and a FIFO, a device or a socket is refused as a
// place that takes no file. An old file we may not write is replaced by a new file at the
// name itself (through a link, the link is replaced).
//
// The temporary file is ".<name>.<8 letters or digits>.part" (the name shortened when the
// whole would be too long for the folder); it is locked while it is written. A save first
// removes such files of its own name that no save holds any more: what a killed save left.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace plat {

struct SaveResult {
    enum Kind {
        Ok,
        CantCreate,   // no file can be created beside the target (permissions, no folder),
                      // or the target is no place for a file (a FIFO, a device)
        WriteFailed,  // writing the content failed (disk full, size limit); see error
        CantReplace,  // the old file is in the way: a folder, or it cannot be removed or
                      // replaced (its folder is not writable)
        NameTooLong,  // the name (or the path) is longer than the file system takes
    };
    Kind kind = Ok;
    QString error;  // the system's text for what went wrong
    bool ok() const { return kind == Ok; }
};

class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path) : path_(path) {}
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Creates the temporary file; the target is untouched until WriteAndCommit succeeds.
    SaveResult Open();
    // Writes every byte, syncs and puts the new file in the target's place.
    SaveResult WriteAndCommit(const uint8_t* data, int64_t size);

private:
    void Discard();

    QString path_;
    QByteArray target_;  // what the new file replaces (native)
    QByteArray temp_;    // the temporary file beside it (native)
    int fd_ = -1;
};

inline SaveResult SaveReplacing(const QString& path, const uint8_t* data, int64_t size) {
    ReplacingFile f(path);
    SaveResult r = f.Open();
    return r.ok() ? f.WriteAndCommit(data, size) : r;
}

}  // namespace plat
