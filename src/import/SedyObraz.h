#pragma once

#include <QByteArray>
#include <QImage>

// The grey pictures zbar scans. The pixel loops are built with -O3 (see src/CMakeLists.txt): they
// are vectorised there and run about ten times faster than at -O2.
class SedyObraz
{
public:
    // The picture as 8-bit grey with rows packed (line stride == width), as zbar takes it. A packed
    // grey picture is shared, not copied (the result lives no longer than `image`); a colour one
    // (what a PDF page renders to) is turned to grey in one pass, with qGray's weights.
    static QByteArray zbaru(const QImage &image);
    // A 3×3 median of a packed grey picture (the border is kept): takes out the specks of a scan.
    static QByteArray median3(const QByteArray &src, int w, int h);
};
