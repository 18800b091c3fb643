#include "app/LocalTimeZone.h"
#include "app/VersionInfo.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/main/LedvoraProgram.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    LocalTimeZone::pin();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            const VersionInfo version = VersionInfo::ofProgram();
            std::printf("%s %s\n", qPrintable(version.ProductName), qPrintable(version.fileVersionText()));
            return 0;
        }
    }

    LedvoraApplication app(argc, argv);
    LedvoraProgram program(app);
    if (!program.start())
        return program.exitCode();
    return app.exec();
}
