#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// SANE's "test" backend alone, through a configuration folder of its own (SANE_CONFIG_DIR without
// the trailing colon: the machine's folder is not read). Set it before the first sane_init.
class SaneTestDevice
{
public:
    explicit SaneTestDevice(int devices = 1)
    {
        write(QStringLiteral("dll.conf"), "test\n");
        write(QStringLiteral("test.conf"), "number_of_devices " + QByteArray::number(devices) +
                                               "\nmode Gray\ndepth 8\ntest-picture \"Color pattern\"\n");
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_dir.path()));
    }
    ~SaneTestDevice() { qunsetenv("SANE_CONFIG_DIR"); }

    // Backends the next sane_init loads ("" for none); SANE keeps the folder it read first, so a
    // process changes the file, not the folder.
    void setBackends(const QByteArray &names) { write(QStringLiteral("dll.conf"), names + '\n'); }

    // Why a test is skipped when the machine has no test backend.
    static const char *chybi() { return "SANE's test backend is not installed (libsane1)"; }

private:
    void write(const QString &name, const QByteArray &text)
    {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }

    QTemporaryDir m_dir;
};
