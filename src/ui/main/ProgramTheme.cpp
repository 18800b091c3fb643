/*
 * Turns a stored theme name into the look of the running application. ApplyTheme resolves the
 * name, remembers it in g_applied, puts a ThemeStyle over Fusion, then sets the matching palette
 * and installs the focus frame. AppliedTheme and FocusFrameColor read g_applied, so their answers
 * follow the last theme applied and not the stored preference.
 */
#include "ui/main/ProgramTheme.h"

#include "ui/main/FocusFrame.h"
#include "ui/main/ThemeStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QString kSvetle = QStringLiteral("Office11Adaptive");
const QString kTmave = QStringLiteral("Tmave");
const QString kKontrast = QStringLiteral("VysokyKontrast");

// Empty until the first successful ApplyTheme; FocusFrameColor then answers with the colour of the
// light theme.
QString g_applied;

struct Barvy
{
    QColor window, text, base, alternate, button, highlight, highlightedText, toolTip, toolTipText, link, disabled;
};

QPalette paleta(const Barvy &b)
{
    QPalette p;
    p.setColor(QPalette::Window, b.window);
    p.setColor(QPalette::WindowText, b.text);
    p.setColor(QPalette::Base, b.base);
    p.setColor(QPalette::AlternateBase, b.alternate);
    p.setColor(QPalette::Text, b.text);
    p.setColor(QPalette::PlaceholderText, b.disabled);
    p.setColor(QPalette::Button, b.button);
    p.setColor(QPalette::ButtonText, b.text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, b.highlight);
    p.setColor(QPalette::HighlightedText, b.highlightedText);
    p.setColor(QPalette::ToolTipBase, b.toolTip);
    p.setColor(QPalette::ToolTipText, b.toolTipText);
    p.setColor(QPalette::Link, b.link);
    p.setColor(QPalette::LinkVisited, b.link);
    // The bevel shades come from the button colour. For a black button, as in the high contrast
    // theme, all four stay black, because lightening multiplies the brightness and zero remains
    // zero.
    p.setColor(QPalette::Light, b.button.lighter(150));
    p.setColor(QPalette::Midlight, b.button.lighter(125));
    p.setColor(QPalette::Mid, b.button.darker(130));
    p.setColor(QPalette::Dark, b.button.darker(200));
    p.setColor(QPalette::Shadow, Qt::black);
    // Must follow the calls above: setColor without a group writes all groups, so it would
    // overwrite these disabled colours.
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, b.disabled);
    return p;
}

// The style matters only for the light theme, which starts from its standard palette; the other
// two are built entirely from fixed colours.
QPalette paletaTematu(const QString &name, QStyle *style)
{
    if (name == kTmave)
        return paleta({QColor(0x2d, 0x2d, 0x30), QColor(0xe8, 0xe8, 0xe8), QColor(0x1e, 0x1e, 0x1e),
                       QColor(0x28, 0x28, 0x2a), QColor(0x3c, 0x3c, 0x40), QColor(0x2f, 0x65, 0xca), Qt::white,
                       QColor(0x3a, 0x38, 0x2c), QColor(0xf0, 0xf0, 0xe0), QColor(0x7c, 0xb8, 0xff),
                       QColor(0x8a, 0x8a, 0x8a)});
    if (name == kKontrast)
        return paleta({Qt::black, Qt::white, Qt::black, QColor(0x20, 0x20, 0x20), Qt::black, QColor(0x1a, 0xeb, 0xff),
                       Qt::black, Qt::black, Qt::yellow, Qt::yellow, QColor(0xa0, 0xa0, 0xa0)});
    QPalette p = style->standardPalette();
    // The light default keeps the info colour of the office look for the edit panel.
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    return p;
}

} // namespace

const QList<ProgramTheme> &ProgramThemes()
{
    static const QList<ProgramTheme> themes{{kSvetle, QStringLiteral("Světlé")},
                                            {kTmave, QStringLiteral("Tmavé")},
                                            {kKontrast, QStringLiteral("Vysoký kontrast")}};
    return themes;
}

QString ThemeOrDefault(const QString &name)
{
    // Returns the spelling from the list, not the caller's: "TMAVE" gives "Tmave". The exact
    // comparisons with kTmave and kKontrast elsewhere depend on it.
    for (const ProgramTheme &t : ProgramThemes())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t.name;
    return kSvetle;
}

void ApplyTheme(const QString &name)
{
    const QString theme = ThemeOrDefault(name);
    // Without a QApplication nothing is remembered, so a later call with the same name still takes
    // effect.
    if (theme == g_applied || !qApp)
        return;
    // Set before the style and palette change, so that FocusFrameColor already answers for the new
    // theme while they are applied.
    g_applied = theme;
    QStyle *style = QStyleFactory::create(QStringLiteral("Fusion"));
    // When Fusion cannot be created, the current style stays and only the palette changes.
    if (!style) {
        style = QApplication::style();
    } else {
        // Frames that stand out from the window in each theme.
        const QColor ramecek = theme == kTmave ? QColor(0x9a, 0x9a, 0xa0)
                               : theme == kKontrast ? QColor(Qt::white)
                                                    : QColor(0x80, 0x80, 0x80);
        style = new ThemeStyle(style, ramecek);
        QApplication::setStyle(style);
    }
    // Comes after the style is set, so the theme's colours have the last word. QApplication owns
    // the new style by now, and the pointer remains valid.
    QApplication::setPalette(paletaTematu(theme, style));
    FocusFrame::Install();
}

QString AppliedTheme()
{
    return g_applied;
}

QColor FocusFrameColor()
{
    if (g_applied == kTmave)
        return QColor(0xff, 0xa5, 0x00);
    if (g_applied == kKontrast)
        return Qt::yellow;
    return QColor(0x00, 0x3c, 0xc8);
}
