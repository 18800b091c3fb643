#pragma once

#include "app/culture/CultureEnvironment.h"

#include <QLocale>

class CultureWindowFactory;

// The regional-settings check that runs before the program creates any window. A refusal shows its
// message and throws ETerminateProgram.
//
// On Windows it checks the user's regional settings and the system's code pages and corrects them
// through the control panel (showing the window of windowFactory meanwhile, when given). Elsewhere
// it leaves the system alone and sets the program's own format settings to Czech.
void CheckCulture(CultureWindowFactory *windowFactory = nullptr);

// The check itself, on the given system.
void CheckCulture(CultureEnvironment &environment);

// Sets the program's format settings to those of the given (Czech) locale with the short date
// "d.M.yyyy"; refuses as CheckCulture does when the locale is not Czech.
void ApplyProgramCzechCulture(const QLocale &czech = QLocale(QLocale::Czech, QLocale::CzechRepublic));
