#pragma once

#include <QAction>

// A command whose tool-bar button keeps the access key of its caption: the button shows the
// action's icon text, which drops the '&' unless it is set on its own.
inline QAction *keepAccessKey(QAction *action)
{
    action->setIconText(action->text());
    return action;
}
