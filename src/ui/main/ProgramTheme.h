#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The program's visual themes: a Qt style with a palette, applied to the whole application.
// The stored name "Office11Adaptive" (the preference's default) is the light theme.
struct ProgramTheme
{
    QString name;    // stored in THEME
    QString caption; // shown to the user
};

const QList<ProgramTheme> &ProgramThemes();
// The theme of a stored name; an unknown or empty name gives the light default.
QString ThemeOrDefault(const QString &name);
// Applies the theme to the application (style, palette, focus frame); nothing when it is applied already.
void ApplyTheme(const QString &name);
QString AppliedTheme();
// The colour of the frame around the focused control in the applied theme.
QColor FocusFrameColor();
