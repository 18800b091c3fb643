#pragma once

#include "app/Exception.h"

#include <QIODevice>
#include <QString>
#include <functional>

// A file for the user that could not be written; the message names the file and the reason.
class EExportFile : public Exception
{
public:
    using Exception::Exception;
};

// Writes a file all at once through AtomicFileWriter: `write` fills a temporary file beside
// `path`, which then replaces the old one. A failure anywhere (the folder, the disk, an exception
// of `write`) leaves the old file as it was; failures of the file throw EExportFile.
void writeExportFile(const QString &path, const std::function<void(QIODevice &)> &write);
