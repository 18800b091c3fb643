#pragma once

#include "app/Exception.h"

#include <QByteArray>
#include <QString>

class Tdm;

// A document kept in STiskoveSestavy that could not be read or has no usable file name.
class EStoredDocument : public Exception
{
public:
    using Exception::Exception;
};

// Documents the program keeps in STiskoveSestavy (ProgramId 37) and writes to the user's folder:
// row 2 is the user manual, NazevSestavy its file name.
namespace StoredDocument {

constexpr int kNavod = 2;

// The user's folder for the manual and the accounts table: the program's per-user data folder.
QString localFolder();
// NazevSestavy of the row (qrSTiskoveSestavyNapovedaFileName); a missing row or a name that is
// not a plain file name (empty, a folder part, "..") throws EStoredDocument.
QString fileName(Tdm &dm, int tiskovaSestavaId);
// The BLOB of the row byte for byte on every engine: the statement of qrSTiskoveSestavy, read
// without the dataset's text conversion. A missing row throws EStoredDocument.
QByteArray content(Tdm &dm, int tiskovaSestavaId);
// The document's file in `folder` (made when missing); the content is read and written only when
// no such file is there yet, so a second call reads the store for the name alone.
QString ensureLocal(Tdm &dm, int tiskovaSestavaId, const QString &folder);

} // namespace StoredDocument
