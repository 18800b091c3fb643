// Writes the program's man page (roff) to standard output, from the texts of its --help.
#include "app/ProgramUsage.h"
#include "app/VersionInfo.h"

#include <QDate>
#include <cstdio>

int main(int argc, char **argv)
{
    // The date of the page: the first argument (yyyy-MM-dd, reproducible builds), else today.
    const QString date = argc > 1 ? QString::fromLatin1(argv[1]) : QDate::currentDate().toString(Qt::ISODate);
    std::fputs(ProgramUsage::manPage(VersionInfo::ofProgram().fileVersionText(), date).toUtf8().constData(), stdout);
    return 0;
}
