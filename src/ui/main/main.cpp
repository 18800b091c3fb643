#include "app/LocalTimeZone.h"
#include "app/ProgramUsage.h"
#include "app/VersionInfo.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/main/LedvoraProgram.h"

#include <cstdio>

int main(int argc, char **argv)
{
    LocalTimeZone::pin();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    switch (ProgramUsage::parse(arguments, &error)) {
    case ProgramUsage::Request::Help:
        std::fputs(ProgramUsage::helpText().toUtf8().constData(), stdout);
        return 0;
    case ProgramUsage::Request::Version: {
        const VersionInfo version = VersionInfo::ofProgram();
        std::printf("%s %s\n", qPrintable(version.ProductName), qPrintable(version.fileVersionText()));
        return 0;
    }
    case ProgramUsage::Request::Error:
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 2;
    case ProgramUsage::Request::Run:
        break;
    }

    LedvoraApplication app(argc, argv);
    LedvoraProgram program(app);
    if (!program.start())
        return program.exitCode();
    return app.exec();
}
