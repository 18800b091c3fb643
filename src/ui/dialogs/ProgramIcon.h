#pragma once

#include <QIcon>

// The program's icon: a closed ledger with the letter L, drawn at any size.
QIcon ProgramIcon();
