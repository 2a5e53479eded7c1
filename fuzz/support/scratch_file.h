// A file for a fuzz target whose reader takes a path: one file of a private directory (in
// memory where /dev/shm exists), written anew for each input. Each write gives the file a
// modification time of its own, so that a reader's cache keyed by the file's name, size and
// time (QSettings has one) never mistakes it for the input before. The path stays the same, so
// that a target sets it once: a variable set anew for each input would leak its old value and
// make libFuzzer check for leaks after every input.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zachet::fuzz {

class ScratchFile {
public:
    // `name` is the file's name in its directory ("engine.ini").
    explicit ScratchFile(const QString& name);

    const QString& path() const { return m_path; }
    // Replaces the file's contents with `bytes`; aborts when it cannot.
    void write(const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
    QString m_path;
    qint64 m_writes = 0;
};

}  // namespace zachet::fuzz
