#pragma once

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

// A laid-out report: pages of positioned text objects, in millimetres from the page's top left
// corner. Renderers draw it on any paint device; it is also what the preview saves and loads.
struct ReportItem
{
    QRectF rect;       // the object's box, frame included
    QStringList lines; // already wrapped; drawn one under the other from the top of the box
    int font = 0;      // index into ReportDocument::fonts
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    int frame = 0;     // ReportTextObject::Frame bits
    qreal frameWidth = 0.2;
    qreal padding = 0.5;
    qreal lineHeight = 0; // mm
    bool qr = false;      // lines[0] drawn as a QR code filling the rect

    // Where line i is drawn (mm): inside the padding, the block of lines aligned vertically.
    QRectF lineRect(int i) const;
};

struct ReportPageModel
{
    QList<ReportItem> items;
};

struct ReportDocument
{
    QString title;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<QFont> fonts;
    QList<ReportPageModel> pages;

    QSizeF pageSizeMm() const;
    QPageLayout pageLayout() const; // no margins: the items carry their own positions
};
