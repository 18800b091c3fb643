/*
 * Sets the default locale first and then loads Qt's own texts for it, so the locale stays changed
 * even when the load fails and false is returned.
 */
#include "app/ProgramLanguage.h"

#include "app/FormatSettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installProgramLanguage(QCoreApplication &app)
{
    QLocale::setDefault(programLocale());
    auto *translator = new QTranslator(&app);
    if (!translator->load(programLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
