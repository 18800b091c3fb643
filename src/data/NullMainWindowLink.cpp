/*
 * Passes only the item's text to the error dialog; its field, control and tab go unused.
 */
#include "data/NullMainWindowLink.h"

#include "app/Dialogs.h"

void NullMainWindowLink::ShowMissingItem(const MissingItem &item) { dialogs().error(item.text); }
