#pragma once

class QGridLayout;
class QLabel;
class QString;
class QWidget;
struct VersionInfo;

// The version labels of the splash and the about box: "Popis:", "Verze:", "Jméno firmy:", "Autor:"
// (and "Poznámka:" when comments is set) with LFileDescription, LFileVersion, LCompanyName,
// LLegalCopyright, LComments beside them, added as rows to the grid.
void PridejVerzePopisky(QGridLayout *grid, QWidget *parent, const VersionInfo &v, bool comments);

// LProductName: the product name in a bold italic blue serif font of the given pixel size.
QLabel *NazevProgramu(QWidget *parent, const QString &name, int pixelSize);
// The program icon as a 48-pixel label (ProgramIcon) and a white window background.
QLabel *IkonaProgramu(QWidget *parent);
void BilePozadi(QWidget *window);
