#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small tmpfs mounted on a temporary folder for the length of one test: a disk that is really
// full, or a folder that is really read-only (root, as the tests run in CI, ignores file modes).
// Mounting needs root and a kernel or container that allows it; otherwise mount() says why (for
// QSKIP). The destructor unmounts, also when the test failed half-way.
class TmpfsMount
{
public:
    TmpfsMount() = default;
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    // Mounts a tmpfs of `bytes` bytes; false with the reason when it cannot.
    bool mount(qint64 bytes, QString *whyNot);
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Takes all the space left with the file kFiller: the next write that needs a block fails.
    bool fill(QString *whyNot);
    // Remounts the file system read-only.
    bool makeReadOnly(QString *whyNot);

    static inline const QString kFiller = QStringLiteral("vypln.bin");

private:
    static bool run(const QStringList &args, QString *whyNot);
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
