#pragma once

#include <QString>
#include <array>

// The texts of the program's version: product and file names, versions, company, copyright.
// An empty FileVersion or ProductVersion text falls back to the numeric version.
struct VersionInfo
{
    QString ProductName;
    QString FileDescription;
    QString FileVersion;
    QString ProductVersion;
    QString CompanyName;
    QString LegalCopyright;
    QString Comments;
    std::array<int, 4> FileVersionNumbers{};
    std::array<int, 4> ProductVersionNumbers{};

    // The running program's, from the build (LedvoraVersion.h).
    static VersionInfo ofProgram();

    // FileVersion, or the numeric file version "major.minor.release.build" when it is empty.
    QString fileVersionText() const;
};
