#include "app/WindowsColor.h"

#include "app/ProgramSettings.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {

// Windows COLOR_* indices mapped to the nearest palette role.
bool systemRole(int index, QPalette::ColorGroup &group, QPalette::ColorRole &role)
{
    group = QPalette::Active;
    switch (index) {
    case 0: role = QPalette::Button; return true;           // scroll bar
    case 1: role = QPalette::Dark; return true;             // desktop
    case 2: role = QPalette::Highlight; return true;        // active caption
    case 3: role = QPalette::Mid; return true;              // inactive caption
    case 4: role = QPalette::Window; return true;           // menu
    case 5: role = QPalette::Base; return true;             // window
    case 6: role = QPalette::Shadow; return true;           // window frame
    case 7: role = QPalette::WindowText; return true;       // menu text
    case 8: role = QPalette::Text; return true;             // window text
    case 9: role = QPalette::HighlightedText; return true;  // caption text
    case 10: case 11: role = QPalette::Button; return true; // borders
    case 12: role = QPalette::Dark; return true;            // application workspace
    case 13: role = QPalette::Highlight; return true;
    case 14: role = QPalette::HighlightedText; return true;
    case 15: role = QPalette::Button; return true;          // button face
    case 16: role = QPalette::Dark; return true;            // button shadow
    case 17: group = QPalette::Disabled; role = QPalette::Text; return true; // grey text
    case 18: role = QPalette::ButtonText; return true;
    case 19: group = QPalette::Inactive; role = QPalette::WindowText; return true;
    case 20: role = QPalette::Light; return true;           // button highlight
    case 21: role = QPalette::Shadow; return true;          // 3D dark shadow
    case 22: role = QPalette::Midlight; return true;        // 3D light
    case 23: role = QPalette::ToolTipText; return true;     // info text
    case 24: role = QPalette::ToolTipBase; return true;     // info background
    case 26: role = QPalette::Link; return true;            // hot light
    case 27: role = QPalette::Highlight; return true;       // gradient active caption
    case 28: role = QPalette::Mid; return true;             // gradient inactive caption
    case 29: role = QPalette::Highlight; return true;       // menu highlight
    case 30: role = QPalette::Window; return true;          // menu bar
    default: return false;
    }
}

} // namespace

QColor WinColorToQColor(quint32 value, const QPalette &palette)
{
    if (value == clNone || value == clDefault)
        return palette.color(QPalette::Base);
    if ((value >> 24) == 0xFF) {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        if (systemRole(int(value & 0xFF), group, role))
            return palette.color(group, role);
        return palette.color(QPalette::Base);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor WinColorToQColor(quint32 value)
{
    return WinColorToQColor(value, QGuiApplication::palette());
}

quint32 QColorToWinColor(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

const QList<NamedColor> &NamedColors()
{
    static const QList<NamedColor> colors{
        {"clBlack", 0x000000, QStringLiteral("Černá")},
        {"clMaroon", 0x000080, QStringLiteral("Kaštanová")},
        {"clGreen", 0x008000, QStringLiteral("Zelená")},
        {"clOlive", 0x008080, QStringLiteral("Olivová")},
        {"clNavy", 0x800000, QStringLiteral("Námořnická modř")},
        {"clPurple", 0x800080, QStringLiteral("Fialová")},
        {"clTeal", 0x808000, QStringLiteral("Šedozelená")},
        {"clGray", 0x808080, QStringLiteral("Šedivá")},
        {"clSilver", 0xC0C0C0, QStringLiteral("Stříbná")},
        {"clRed", 0x0000FF, QStringLiteral("Červená")},
        {"clLime", 0x00FF00, QStringLiteral("Žlutozelená")},
        {"clYellow", 0x00FFFF, QStringLiteral("Žlutá")},
        {"clBlue", 0xFF0000, QStringLiteral("Modrá")},
        {"clFuchsia", 0xFF00FF, QStringLiteral("Fuchsiová")},
        {"clAqua", 0xFFFF00, QStringLiteral("Akvamarínová")},
        {"clLtGray", 0xC0C0C0, QStringLiteral("Světle šedá")},
        {"clDkGray", 0x808080, QStringLiteral("Tmavě šedá")},
        {"clWhite", 0xFFFFFF, QStringLiteral("Bílá")},
        {"clMoneyGreen", 0xC0DCC0, QStringLiteral("Zelená barva peněz")},
        {"clSkyBlue", 0xF0CAA6, QStringLiteral("Blankytně modrá")},
        {"clCream", 0xF0FBFF, QStringLiteral("Krémová")},
        {"clMedGray", 0xA4A0A0, QStringLiteral("Středně šedá")},
        {"clScrollBar", 0xFF000000, QStringLiteral("Současná barva rolovacího pruhu")},
        {"clBackground", 0xFF000001, QStringLiteral("Současná barva pozadí pracovní plochy Windows")},
        {"clActiveCaption", 0xFF000002, QStringLiteral("Současná barva textu v titulkovém pruhu aktivního okna")},
        {"clInactiveCaption", 0xFF000003, QStringLiteral("Současná barva pozadí neaktivního titulkového pruhu okna")},
        {"clMenu", 0xFF000004, QStringLiteral("Současná barva pozadí menu")},
        {"clWindow", 0xFF000005, QStringLiteral("Současná barva pozadí okna")},
        {"clWindowFrame", 0xFF000006, QStringLiteral("Současná barva rámečků okna")},
        {"clMenuText", 0xFF000007, QStringLiteral("Současná barva textu v menu")},
        {"clWindowText", 0xFF000008, QStringLiteral("Současná barva textu v oknech")},
        {"clCaptionText", 0xFF000009, QStringLiteral("Současná barva textu v titulkovém pruhu aktivního okna")},
        {"clActiveBorder", 0xFF00000A, QStringLiteral("Současná barva okrajů aktivního okna")},
        {"clInactiveBorder", 0xFF00000B, QStringLiteral("Současná barva okrajů neaktivního okna")},
        {"clAppWorkSpace", 0xFF00000C, QStringLiteral("Současná barva pracovní plochy aplikace")},
        {"clHighlight", 0xFF00000D, QStringLiteral("Současná barva pozadí vybraného textu")},
        {"clHighlightText", 0xFF00000E, QStringLiteral("Současná barva vybraného textu")},
        {"clBtnFace", 0xFF00000F, QStringLiteral("Součaná barva líce tlačítek")},
        {"clBtnShadow", 0xFF000010, QStringLiteral("Současná barva stínové části tlačítek")},
        {"clGrayText", 0xFF000011, QStringLiteral("Gray Současná barva textu,  který je ztlumený")},
        {"clBtnText", 0xFF000012, QStringLiteral("Současná barva textu na tlačítkách")},
        {"clInactiveCaptionText", 0xFF000013, QStringLiteral("Současná barva textu v titulkovém pruhu neaktivního okna")},
        {"clBtnHighlight", 0xFF000014, QStringLiteral("Současná barva zvýrazněných tlačítek")},
        {"cl3DDkShadow", 0xFF000015, QStringLiteral("3D Tmavý stín")},
        {"cl3DLight", 0xFF000016, QStringLiteral("3D Světlá")},
        {"clInfoText", 0xFF000017, QStringLiteral("Současná barva informačního textu")},
        {"clInfoBk", 0xFF000018, QStringLiteral("Současná barva informačního pozadí")},
        {"clHotLight", 0xFF00001A, QStringLiteral("Ostré světlo")},
        {"clGradientActiveCaption", 0xFF00001B, QStringLiteral("Současná barva spádového aktivního titulku")},
        {"clGradientInactiveCaption", 0xFF00001C, QStringLiteral("Současná barva spádového neaktivního titulku")},
        {"clMenuHighlight", 0xFF00001D, QStringLiteral("Současná barva vybraného menu")},
        {"clMenuBar", 0xFF00001E, QStringLiteral("Současná barva pruhu menu")},
        {"clNone", clNone, QStringLiteral("Žádná")},
        {"clDefault", clDefault, QStringLiteral("Implicitní")},
    };
    return colors;
}

std::optional<quint32> BarvaPolozky(const DataControlState &s)
{
    int tag = s.tag;
    bool editable = s.datasetEditing && !s.readOnly;
    if (s.gridFamily && tag >= 10) {
        tag -= 10;
        editable = s.datasetEditing;
    }
    const int index = tag * 2 + (editable ? 0 : 1);
    const ProgramSettings &c = Konfigurace;
    switch (index) {
    case 0: return c.COLOR_POLOZKA_ENABLED;
    case 1: return c.COLOR_POLOZKA_DISABLED;
    case 2: return c.COLOR_ZVYRAZ_POLOZKA_ENABLED;
    case 3: return c.COLOR_ZVYRAZ_POLOZKA_DISABLED;
    default: return std::nullopt;
    }
}

namespace {
double luminance(const QColor &c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableText(const QColor &text, const QColor &background)
{
    constexpr double kMin = 4.5;
    if (ContrastRatio(text, background) >= kMin)
        return text;
    const QColor end = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                                     : QColor(Qt::white);
    // Grey text has no hue to keep: black or white outright.
    if (text.hsvSaturation() < 48)
        return end;
    for (int step = 1; step <= 10; ++step) {
        const QColor c = mix(text, end, step / 10.0);
        if (ContrastRatio(c, background) >= kMin)
            return c;
    }
    return end;
}
