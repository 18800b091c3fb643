#pragma once

#include <QWidget>

class TDBGrid;

// The footer rows under a grid's rows: each column's footer values under its column.
class TDBGridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit TDBGridFooter(TDBGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDBGrid *m_grid;
};
