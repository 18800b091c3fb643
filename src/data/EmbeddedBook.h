#pragma once

#include <QString>

class ProgressWindow;

// The invoice book of the embedded default: an SQLite file in the user's data folder, created with
// demonstration data on first start. Returns the file's path; throws Exception when it cannot be made.
QString prepareEmbeddedBook(const QString &account, ProgressWindow *wait);
