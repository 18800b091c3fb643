#pragma once

#include <QColor>
#include <QPalette>
#include <QList>
#include <optional>

// Window-system colour values: high byte 0xFF names a system colour by its index in the low byte,
// anything else is RGB with red in the low byte.
QColor WinColorToQColor(quint32 value, const QPalette &palette);
QColor WinColorToQColor(quint32 value); // against the application's palette
quint32 QColorToWinColor(const QColor &c);

// The two special values: no colour and the control's default colour (both shown as the
// palette's base colour).
inline constexpr quint32 clNone = 0x1FFFFFFF;
inline constexpr quint32 clDefault = 0x20000000;

// A named standard or system colour with its Czech name, as the colour lists offer them.
struct NamedColor
{
    const char *constant; // "clWindow"
    quint32 value;
    QString name;         // "Současná barva pozadí okna"
};
// Standard colours, system colours, then clNone and clDefault, in the order the lists show them.
const QList<NamedColor> &NamedColors();

// Colour of a data control by the preferences: index tag × 2 + (0 editable, 1 not) into
// COLOR_POLOZKA_ENABLED, _DISABLED, COLOR_ZVYRAZ_POLOZKA_ENABLED, _DISABLED.
// A control of the grid-control family with a tag of 10 or more uses tag − 10 and decides
// editability from the dataset state alone. No value: the control keeps its colour.
struct DataControlState
{
    int tag = 0;
    bool datasetEditing = false; // dataset in edit or insert state
    bool readOnly = false;       // the control's read-only flag (or "cannot modify" of a lookup box)
    bool gridFamily = false;     // edit or combo box of the grid-control family
};
std::optional<quint32> BarvaPolozky(const DataControlState &s);

// Contrast ratio of two colours by their relative luminance (1 to 21).
double ContrastRatio(const QColor &a, const QColor &b);
// The text colour as designed when it reads well on the background (contrast of at least 4.5),
// else the same hue moved towards black or white until it does (grey text: black or white).
QColor ReadableText(const QColor &text, const QColor &background);
