#pragma once

class QCoreApplication;

// Makes the program speak Czech whatever the machine's locale: the default QLocale becomes Czech
// (calendars, spin boxes and every widget created afterwards) and Qt's own Czech texts (qtbase_cs:
// edit context menus, standard dialogs) are installed on the application, which owns the translator.
// False when Qt's Czech texts are not installed; the program then runs with Qt's English texts.
bool installProgramLanguage(QCoreApplication &app);
