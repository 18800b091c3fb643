#pragma once

#include <QByteArray>
#include <QString>

// A QR code of a text (libqrencode): UTF-8 bytes in 8-bit mode, error correction level M, the
// smallest version that holds them. Modules are read by column and row from the top left.
class QrKod
{
public:
    // Modules of white around the symbol that scanners need; the renderer keeps them.
    static constexpr int kQuietZone = 4;

    // An empty code for an empty text or one too long for any version.
    static QrKod encode(const QString &text);

    bool isEmpty() const { return m_size == 0; }
    int size() const { return m_size; } // modules per side
    bool dark(int x, int y) const { return m_modules.at(y * m_size + x) != 0; }

private:
    int m_size = 0;
    QByteArray m_modules; // one byte per module, row by row
};
