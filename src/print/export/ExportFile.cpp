#include "print/export/ExportFile.h"

#include "print/export/AtomicFileWriter.h"

void writeExportFile(const QString &path, const std::function<void(QIODevice &)> &write)
{
    AtomicFileWriter file(path);
    file.begin();
    write(file); // an exception drops the temporary file
    file.commit();
}
