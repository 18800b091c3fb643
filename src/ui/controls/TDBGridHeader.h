#pragma once

#include <QHeaderView>

// Column titles in two levels: a group over adjacent columns with the same group (the model's
// HeaderGroupRole), the title below. One level when no column has a group.
class TDBGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TDBGridHeader(QWidget *parent = nullptr);
    bool HasGroups() const;
    QSize sizeHint() const override;
    // Width that shows the section's title whole, with room for the sort marker.
    int TitleWidth(int logical) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QString Group(int logical) const;
};
