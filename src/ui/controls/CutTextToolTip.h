#pragma once

#include <QObject>

class QAbstractItemView;
class QHeaderView;
class QHelpEvent;

// Tool tips for the texts a grid cannot show whole: over a column title its whole title (group
// and title), over a cell its whole text when the cell cuts it (or always, for grids whose cells
// hold long texts). A tool tip the model gives itself is left to the view.
class CutTextToolTip : public QObject
{
    Q_OBJECT
public:
    enum class Cells { WhenCut, Always };
    // Owned by the view; installed once, a second call sets the cells' mode.
    static CutTextToolTip *Install(QAbstractItemView *view, Cells cells = Cells::WhenCut);

    // The tool tip over the title of the logical section (the whole title).
    static QString TitleToolTip(const QHeaderView *header, int logical);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CutTextToolTip(QAbstractItemView *view, Cells cells);
    bool CellToolTip(QHelpEvent *event);
    bool HeaderToolTip(QHelpEvent *event);

    QAbstractItemView *m_view;
    Cells m_cells;
};
