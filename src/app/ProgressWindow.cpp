/*
 * Creates wait windows through the installed factory, or headless ones while none is set.
 */
#include "app/ProgressWindow.h"

namespace {
ProgressWindowFactory *g_factory = nullptr;
}

ProgressWindow *createProgressWindow()
{
    return g_factory ? g_factory->create() : new HeadlessProgressWindow;
}

void setProgressWindowFactory(ProgressWindowFactory *factory) { g_factory = factory; }
