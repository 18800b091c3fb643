#pragma once

#include <QString>
#include <functional>

// Opens a file with the program the desktop associates with it (the shell's "open").
// Tests put in an opener that records the paths instead.
using FileOpener = std::function<bool(const QString &path)>;

// False when the desktop could not open it.
bool openWithAssociatedProgram(const QString &path);
// An empty opener puts back the desktop's.
void setFileOpener(FileOpener opener);
