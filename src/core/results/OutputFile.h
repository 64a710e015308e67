// A file the program hands to someone else (an export, a LIMS drop, a saved
// trace): whoever reads it finds it whole or not at all, and a device named
// as the output stays a device.
//
// Where the bytes go depends on what the path names when open() is called:
// - "-": standard output, written as the bytes come.
// - A new file or an existing regular file: a temporary file beside it,
//   renamed over it by commit() only when every byte reached the temporary.
//   Writes are unbuffered and each one is checked, so a full disk shows at
//   the write it hits. Without a successful commit() (a failed write, an
//   error, the object destroyed) the temporary is removed and an old file of
//   that name stays exactly as it was.
// - A symbolic link (or a chain of them): the file it names is written as
//   above, beside that file; the link itself is kept.
// - An existing file that is not a regular one (a device such as /dev/null,
//   a named pipe): written in place, as the shell's ">" does. A rename would
//   put a regular file where the device was.
// - A folder: refused.
// In place (standard output, a device, a pipe) nothing written can be taken
// back; a failure is still reported, by write() and by commit().
//
// Every failure leaves its reason in errorString(), in the system's words
// ("No space left on device"). After the first failure write() and commit()
// return false. One object, one file, one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QFileDevice;

class OutputFile {
public:
    explicit OutputFile(const QString& path);
    // Removes the temporary when commit() has not succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open();
    // Writes all of `bytes`, or fails.
    bool write(const QByteArray& bytes);
    // Puts the file in place (or ends the writing in place); true when
    // every byte written is there.
    bool commit();

    // The bytes go straight to their destination: standard output, a device
    // or a pipe (known after open()).
    bool isInPlace() const { return m_inPlace; }
    QString errorString() const { return m_error; }

    // open(), write(bytes), commit() in one; the reason of a failure in
    // `error`.
    static bool writeWhole(const QString& path, const QByteArray& bytes, QString* error);

private:
    bool fail(const QString& reason);

    QString m_path;
    std::unique_ptr<QFileDevice> m_device;
    bool m_inPlace = false;
    bool m_failed = false;
    QString m_error;
};
