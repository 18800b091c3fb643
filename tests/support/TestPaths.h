#pragma once

#include <QString>

// Paths of the build and the sources, for tests that start the project's tools.
inline QString buildDir() { return QStringLiteral(LEDVORA_BINARY_DIR); }
inline QString sourceDir() { return QStringLiteral(LEDVORA_SOURCE_DIR); }
