#pragma once

#include <QString>

// The names of the attachment kinds set in Prilohy (bits 0 to 6; higher bits are ignored), in bit
// order, joined by ", "; an empty set gives the empty string.
QString AttachmentText(int prilohy);
