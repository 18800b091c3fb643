#pragma once

#include "app/Exception.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

// A template that cannot be read or used; the message is Czech and names what is wrong.
class EReportTemplate : public Exception
{
public:
    using Exception::Exception;
};

// One piece of a text object: literal text or a bracketed expression.
struct ReportExpression
{
    enum class Kind { Literal, Variable, Field, Page, Pages, Sum, Count };
    Kind kind = Kind::Literal;
    QString text;    // the literal, the variable's name, or the field's name
    QString dataset; // Field, Sum, Count: the dataset's name in the template
};

// A text object of a band: position and size in millimetres from the band's top left corner.
struct ReportTextObject
{
    enum Frame { NoFrame = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
    QRectF rect;
    QList<ReportExpression> parts;
    int font = 0; // index into ReportTemplate::fonts
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;    // word wrap; with it the object grows to fit its lines
    int frame = NoFrame;  // sides, Frame bits
    qreal frameWidth = 0.2; // mm
    qreal padding = 0.5;    // mm inside the frame
    // A <qr> object: the text is drawn as a QR code filling the square rect, not as letters.
    bool qr = false;
    bool usesPages() const;
};

struct ReportBand
{
    enum class Type { PageHeader, Title, Master, DetailHeader, Detail, DetailFooter, MasterFooter, Summary, PageFooter };
    Type type = Type::Master;
    qreal height = 0;     // mm; the least height with stretch
    bool stretch = false; // grows to its tallest wrapped object
    bool newPage = false; // master: every row after the first starts a new page
    QString dataset;      // master, detail and the detail's header and footer
    QList<ReportTextObject> objects;
};

// A parsed report template: page, fonts and bands. The format is described in TEMPLATE-FORMAT.md.
struct ReportTemplate
{
    QString title;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    QList<QFont> fonts;                // fonts[0] is the template's default font
    QList<ReportBand> bands;

    QSizeF pageSizeMm() const;
    QRectF bodyMm() const; // the page inside the margins
    const ReportBand *band(ReportBand::Type type) const;
    QList<const ReportBand *> bandsOf(ReportBand::Type type) const;

    // Parses template XML; throws EReportTemplate naming `source` (e.g. the template row) and the line.
    static ReportTemplate parse(const QByteArray &xml, const QString &source);
};
