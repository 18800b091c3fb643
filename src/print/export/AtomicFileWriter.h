#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Writes a user's file all or nothing. The content goes into a temporary file in the target's
// folder; commit() writes out what is buffered, syncs the file to the disk and only then renames
// it over the target (and syncs the folder). Every write, the flush, the sync, the close and the
// rename are checked: on any failure the temporary file is removed, the old target stays as it
// was and commit() throws EExportFile with a Czech message naming the file and the reason.
// Without commit() (an exception of the producer, a stopped export) the destructor removes the
// temporary file. A target the user may not write is refused, not replaced; a link is written
// through.
//
// Writing through the device never fails loudly: the first failure is kept, later writes are
// refused, and commit() reports it. A library that writes a path itself writes temporaryPath()
// (it may truncate the file, not replace it) and its own error is passed to fail().
class AtomicFileWriter final : public QIODevice
{
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter() override;

    // Creates the temporary file and opens the device for writing; throws EExportFile.
    void begin();
    void commit();

    // Records a failure of whoever wrote the temporary file (an errno value, 0 when unknown);
    // commit() then throws it.
    void fail(int error);
    // The message commit() would throw; empty while nothing failed.
    QString failure() const;

    QString targetPath() const { return m_target; }
    QString temporaryPath() const { return m_temporary; }
    bool isSequential() const override { return true; }

    // The Czech message for the file and an errno value, as commit() throws it.
    static QString message(const QString &path, int error, bool oldFileKept);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool flushBuffer();
    void discard();
    [[noreturn]] void throwFailure();

    QString m_target;
    QString m_temporary;
    QByteArray m_buffer;
    int m_fd = -1;
    int m_error = -1; // -1: none so far
    bool m_committed = false;
};
