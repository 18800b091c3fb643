#pragma once

#include <QString>
#include <QStringList>

// The names of the attachment kinds set in Prilohy (bits 0 to 6; higher bits are ignored), in bit
// order, joined by ", "; an empty set gives the empty string. This is the report's variable, which
// spells bit 2 "DodaciList".
QString AttachmentText(int prilohy);

// The attachment kinds as the user sees them, in bit order ("Dodací list" for bit 2).
const QStringList &AttachmentKinds();
// The kinds set in Prilohy as the user sees them, joined by ", ".
QString AttachmentKindsText(int prilohy);
