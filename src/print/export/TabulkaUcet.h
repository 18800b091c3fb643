#pragma once

#include <QByteArray>
#include <QString>

class TDataSet;

// The accounts code table as an HTML page for the browser: Windows-1250 text, lines ending in
// CR LF, one table row per account from the first row of the dataset (qrCfpUctyTisk) to the last.
namespace TabulkaUcet {

inline const QString kFileName = QStringLiteral("Ledvora.TabulkaUcet.html");

// The page's bytes; the dataset must be open. A character Windows-1250 cannot write becomes a
// numeric character reference.
QByteArray html(TDataSet &accounts);
// Text of a table cell: &, < and > as character references.
QString cellText(const QString &value);

} // namespace TabulkaUcet
