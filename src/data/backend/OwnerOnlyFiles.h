#pragma once

#include <QString>

// Files of the embedded book are for their owner only: the files 0600, their folder 0700, whatever
// the umask. Existing ones are narrowed when the user owns them, never widened.
namespace OwnerOnlyFiles {

// Creates the folder (and its parents) when missing; the folder itself ends 0700.
bool makeFolder(const QString &folder);
// Creates an empty file readable and writable by its owner only; false when it exists or cannot be made.
bool createFile(const QString &file);
// Takes the group's and others' rights away from a file or folder the user owns; leaves the rest.
// True when the rights were narrowed.
bool narrow(const QString &path);
// The book file and the files SQLite keeps beside it (journal, WAL, shared memory).
void narrowBook(const QString &file);

} // namespace OwnerOnlyFiles
