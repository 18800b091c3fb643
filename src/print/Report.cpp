/*
 * Lays a report template out into pages of positioned items without drawing them. Report::prepare
 * builds a Layout, has it check the names the template uses, and runs it: title, master rows with
 * their details, summary. A band is measured at the origin, its texts evaluated at the datasets'
 * current rows, and then moved to m_y on the page; one that does not fit starts a new page. Counts
 * and sums grow as rows are reached, so the order of counting, measuring and placing decides what
 * a band shows. The page total is put in at the end.
 */
#include "print/Report.h"

#include "app/Currency.h"
#include "app/ProgressWindow.h"
#include "data/dataset/TDataSet.h"
#include "print/ReportMetrics.h"

#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Stands for the page count while it is not known yet; replaced when the last page is done.
const QChar kPagesMark(0xE000);

using K = ReportExpression::Kind;
using T = ReportBand::Type;

class Layout
{
public:
    Layout(const ReportTemplate &t, const QHash<QString, QString> &variables, const Report::GetValue &getValue,
           const QHash<QString, TDataSet *> &dataSets)
        : m_t(t), m_variables(variables), m_getValue(getValue), m_dataSets(dataSets), m_body(t.bodyMm())
    {
        // One entry per font in the template's order, because measure finds the metrics by the
        // object's font index.
        for (const QFont &f : t.fonts)
            m_metrics.emplace_back(f);
        m_header = t.band(T::PageHeader);
        m_footer = t.band(T::PageFooter);
        // Bands may fill the page down to here. With the body ending at 287 and a footer 12 high,
        // that is 275.
        m_bottom = m_body.bottom() - (m_footer ? m_footer->height : 0);
        for (const ReportBand &b : t.bands)
            for (const ReportTextObject &o : b.objects)
                for (const ReportExpression &e : o.parts)
                    if (e.kind == K::Sum)
                        m_sumsOf[e.dataset].append(e);
    }

    // Finds a missing dataset, field or variable before the first page exists, instead of in the
    // middle of a long report. It calls the GetValue function for the variables too, so that
    // function has to cope with being asked before any row is laid out.
    void check() const
    {
        for (const ReportBand &b : m_t.bands) {
            if (!b.dataset.isEmpty())
                dataSet(b.dataset);
            for (const ReportTextObject &o : b.objects)
                for (const ReportExpression &e : o.parts) {
                    if (e.kind == K::Field || e.kind == K::Sum)
                        field(e);
                    else if (e.kind == K::Count)
                        dataSet(e.dataset);
                    else if (e.kind == K::Variable)
                        variable(e.text);
                }
        }
    }

    ReportDocument run(ProgressWindow *progress)
    {
        m_doc.title = m_t.title;
        m_doc.pageSize = m_t.pageSize;
        m_doc.orientation = m_t.orientation;
        m_doc.fonts = m_t.fonts;
        // The first page is opened here, which is why runMaster skips the page break for its first
        // row.
        newPage();
        if (const ReportBand *title = m_t.band(T::Title))
            place(*title);
        if (const ReportBand *master = m_t.band(T::Master))
            runMaster(*master, progress);
        if (const ReportBand *summary = m_t.band(T::Summary))
            place(*summary);
        // newPage finishes the page it leaves, so the last page needs its footer from here.
        finishPage();
        const QString pages = QString::number(m_doc.pages.size());
        // The lines were wrapped with the mark counted as one character and are not wrapped again,
        // so a total of 120 makes a line two characters longer than measured.
        for (auto [page, item] : m_withPages)
            for (QString &line : m_doc.pages[page].items[item].lines)
                line.replace(kPagesMark, pages);
        // Moves the document out, so a Layout can run once.
        return std::move(m_doc);
    }

private:
    TDataSet *dataSet(const QString &name) const
    {
        TDataSet *ds = m_dataSets.value(name);
        if (!ds)
            throw EReportTemplate(QStringLiteral("Tisková sestava „%1“ čte datovou sadu %2, kterou program nemá.")
                                      .arg(m_t.title, name));
        return ds;
    }

    TField *field(const ReportExpression &e) const
    {
        TDataSet *ds = dataSet(e.dataset);
        TField *f = ds->FindField(e.text);
        if (!f)
            throw EReportTemplate(QStringLiteral("Tisková sestava „%1“ čte pole %2.%3, které datová sada nemá.")
                                      .arg(m_t.title, e.dataset, e.text));
        return f;
    }

    QString variable(const QString &name) const
    {
        // The report's function is asked first and wins over a variable of the same name set on
        // the report.
        QString value;
        if (m_getValue && m_getValue(name, &value))
            return value;
        const auto it = m_variables.constFind(name);
        if (it == m_variables.constEnd())
            throw EReportTemplate(QStringLiteral("Tisková sestava „%1“ používá proměnnou %2, kterou program nezná.")
                                      .arg(m_t.title, name));
        return *it;
    }

    struct Sum
    {
        Currency money;
        double number = 0;
        bool isMoney = true;
    };

    QString text(const ReportTextObject &o, bool *pages)
    {
        if (o.parts.size() == 1 && o.parts[0].kind == K::Literal)
            return o.parts[0].text;
        QString s;
        for (const ReportExpression &e : o.parts) {
            switch (e.kind) {
            case K::Literal: s += e.text; break;
            case K::Variable: s += variable(e.text); break;
            case K::Field: s += field(e)->DisplayText(); break;
            // The page being filled is the last in the list, so the number of pages so far is its
            // number.
            case K::Page: s += QString::number(m_doc.pages.size()); break;
            case K::Pages: s += kPagesMark; *pages = true; break;
            case K::Count: s += QString::number(m_counts.value(e.dataset)); break;
            case K::Sum: {
                const Sum sum = m_sums.value(e.dataset + QLatin1Char('.') + e.text);
                s += sum.isMoney ? TField::FormatValue(TFieldType::Currency, QVariant::fromValue(sum.money))
                                 : TField::FormatValue(TFieldType::Float, sum.number);
                break;
            }
            }
        }
        return s;
    }

    void count(const ReportBand &band)
    {
        // Nothing resets the totals between master rows. With 2 detail rows under the first master
        // row and 3 under the second, a count in the detail footer shows 2 and then 5.
        m_counts[band.dataset] += 1;
        for (const ReportExpression &e : m_sumsOf.value(band.dataset)) {
            const TField *f = field(e);
            Sum &sum = m_sums[e.dataset + QLatin1Char('.') + e.text];
            if (f->IsNull())
                continue;
            if (f->DataType() == TFieldType::Currency) {
                sum.money += f->AsCurrency();
            } else {
                // A total is shown as money until a value of another type is added; from then on
                // the plain number is shown.
                sum.isMoney = false;
                sum.number += f->AsFloat();
            }
        }
    }

    // The band's items at its top left corner (0, 0) and its height.
    qreal measure(const ReportBand &band, QList<ReportItem> *items, QList<bool> *pages)
    {
        // Adds one item per object in the band's order; flow and the bottom adjustment below match
        // items to objects by index.
        items->clear();
        pages->clear();
        qreal height = band.height;
        for (const ReportTextObject &o : band.objects) {
            ReportItem it;
            bool usesPages = false;
            const QString s = text(o, &usesPages);
            it.rect = o.rect;
            it.font = o.font;
            it.align = o.align;
            it.frame = o.frame;
            it.frameWidth = o.frameWidth;
            it.padding = o.padding;
            // The text is what the code will hold, so it stays in one piece, and the designed
            // rectangle is kept.
            if (o.qr) {
                it.qr = true;
                it.lines = {s};
                items->append(it);
                pages->append(false);
                continue;
            }
            const ReportMetrics &m = m_metrics[size_t(o.font)];
            it.lineHeight = m.lineHeight();
            // The padding is taken off both sides before wrapping. Three lines of 4 with a padding
            // of 0.5 need 13, so an object designed 10 high grows to 13.
            it.lines = o.wrap ? m.wrap(s, o.rect.width() - 2 * o.padding) : s.split(QLatin1Char('\n'));
            if (o.wrap)
                it.rect.setHeight(qMax(o.rect.height(), it.lineHeight * qreal(it.lines.size()) + 2 * o.padding));
            items->append(it);
            pages->append(usesPages);
        }
        // Only a stretch band gets higher; another keeps its designed height whatever its texts
        // need.
        if (band.stretch) {
            flow(band, items);
            for (const ReportItem &it : std::as_const(*items))
                height = qMax(height, it.rect.bottom());
        }
        // Objects that reach the band's bottom grow with it, so that framed cells stay in line.
        if (height > band.height)
            for (int i = 0; i < items->size(); ++i)
                if (band.objects[i].rect.bottom() >= band.height - 0.01)
                    (*items)[i].rect.setBottom(qMax((*items)[i].rect.bottom(), height));
        return height;
    }

    // Rows of a stretched band: the objects ending on the same line form a row that grows to its
    // tallest wrapped object, and everything designed below a row moves down by that row's growth.
    static void flow(const ReportBand &band, QList<ReportItem> *items)
    {
        // Edges that differ by less than this count as the same line, since the positions are
        // floating-point numbers.
        constexpr qreal eps = 0.01;
        QList<int> order(band.objects.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return band.objects[a].rect.bottom() < band.objects[b].rect.bottom();
        });
        struct Row
        {
            qreal bottom, growth;
        };
        QList<Row> rows;
        for (qsizetype first = 0; first < order.size();) {
            const qreal bottom = band.objects[order[first]].rect.bottom();
            qsizetype end = first;
            while (end < order.size() && band.objects[order[end]].rect.bottom() <= bottom + eps)
                ++end;
            qreal rowBottom = bottom;
            for (qsizetype k = first; k < end; ++k) {
                ReportItem &it = (*items)[order[k]];
                qreal shift = 0;
                // The largest growth is taken, not the sum, because a row's growth already
                // contains its own shift. A row ending at 10 grows to 16, growth 6; the next,
                // designed to end at 20, moves to 26 and wraps to 29, growth 9; an object below
                // both moves by 9.
                for (const Row &r : std::as_const(rows))
                    if (r.bottom <= band.objects[order[k]].rect.top() + eps)
                        shift = qMax(shift, r.growth);
                it.rect.translate(0, shift);
                rowBottom = qMax(rowBottom, it.rect.bottom());
            }
            // Cells of a row end on one line so that their frames meet; a QR code keeps its own
            // height.
            for (qsizetype k = first; k < end; ++k)
                if (ReportItem &it = (*items)[order[k]]; !it.qr)
                    it.rect.setBottom(rowBottom);
            rows.append({bottom, rowBottom - bottom});
            first = end;
        }
    }

    // For the page header and footer, which have fixed places: there is no check whether they fit,
    // and m_y is left to the caller.
    void put(const ReportBand &band, qreal top)
    {
        measure(band, &m_items, &m_pages);
        output(top);
    }

    void output(qreal top)
    {
        ReportPageModel &page = m_doc.pages.last();
        for (int i = 0; i < m_items.size(); ++i) {
            ReportItem &it = m_items[i];
            it.rect.translate(m_body.left(), top);
            // The position is noted as page and item index, since the item itself is only now
            // moved into the list. After this m_items holds moved-from items and has to be
            // measured again before the next output.
            if (m_pages[i])
                m_withPages.append({int(m_doc.pages.size() - 1), int(page.items.size())});
            page.items.append(std::move(it));
        }
    }

    void newPage()
    {
        // The footer is laid out before the new page is added, so its page number is still that of
        // the page being left.
        if (!m_doc.pages.isEmpty())
            finishPage();
        m_doc.pages.append(ReportPageModel());
        m_y = m_body.top();
        if (m_header) {
            put(*m_header, m_y);
            m_y += m_header->height;
        }
        m_top = m_y;
    }

    void finishPage()
    {
        if (m_footer)
            put(*m_footer, m_bottom);
    }

    // A band goes whole onto the page; when it does not fit, onto the next one. A band taller
    // than a whole page goes onto a page of its own and is cut at the footer.
    void place(const ReportBand &band)
    {
        qreal h = measure(band, &m_items, &m_pages);
        // With m_bottom 275, m_y 270 and a height of 10 the band moves to the next page. The
        // second condition keeps a band that is too tall even for an empty page from opening page
        // after page.
        if (m_y + h > m_bottom + 1e-6 && m_y > m_top + 1e-6) {
            newPage();
            // Measured again because newPage has used m_items for the footer and header, and the
            // page number in the band's texts may have changed.
            h = measure(band, &m_items, &m_pages);
        }
        if (m_y + h > m_bottom)
            for (ReportItem &it : m_items)
                it.rect.setBottom(qMin(it.rect.bottom(), m_bottom - m_y));
        output(m_y);
        // Never goes below the footer's edge; after a cut band m_y stands there, and the next band
        // with any height opens a new page.
        m_y = qMin(m_y + h, m_bottom);
    }

    void placeAll(T type, const QString &dataset)
    {
        for (const ReportBand *b : m_t.bandsOf(type))
            if (b->dataset == dataset)
                place(*b);
    }

    void runMaster(const ReportBand &master, ProgressWindow *progress)
    {
        TDataSet *ds = dataSet(master.dataset);
        const QList<const ReportBand *> details = m_t.bandsOf(T::Detail);
        const int total = ds->RecordCount();
        const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
        int done = 0;
        auto report = [&] {
            if (!progress)
                return;
            progress->setText(QStringLiteral("Sestavuji tiskovou sestavu %1: %2 z %3")
                                  .arg(m_t.title, cs.toString(done), cs.toString(total)));
            progress->showAndPaint();
            if (progress->cancelRequested())
                throw EAbort();
        };
        report();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // The dataset already stands on the next row here, so the footer of the page being
            // left reads that row's fields, not those of the row printed on it.
            if (master.newPage && done > 0)
                newPage();
            // Counted before it is placed, so a row's own band includes it: the first row shows a
            // count of 1.
            count(master);
            place(master);
            for (const ReportBand *d : details) {
                TDataSet *detail = dataSet(d->dataset);
                // Brings the detail rows to the current master row before the header band reads
                // them. The header and footer bands are placed even when there are no detail rows.
                detail->FollowMaster();
                placeAll(T::DetailHeader, d->dataset);
                for (detail->First(); !detail->Eof(); detail->Next()) {
                    count(*d);
                    place(*d);
                }
                placeAll(T::DetailFooter, d->dataset);
            }
            if (const ReportBand *footer = m_t.band(T::MasterFooter))
                place(*footer);
            // A cancel is noticed here, after every 250 rows, and once before the first row;
            // EAbort then drops the unfinished document.
            if (++done % 250 == 0)
                report();
        }
    }

    // The template, variables, function and datasets are references into the Report, so a Layout
    // must not outlive the prepare call that made it.
    const ReportTemplate &m_t;
    const QHash<QString, QString> &m_variables;
    const Report::GetValue &m_getValue;
    const QHash<QString, TDataSet *> &m_dataSets;
    const QRectF m_body;
    std::vector<ReportMetrics> m_metrics;
    const ReportBand *m_header = nullptr;
    const ReportBand *m_footer = nullptr;
    qreal m_bottom = 0; // where the footer starts
    qreal m_top = 0;    // below the page header
    qreal m_y = 0;
    ReportDocument m_doc;
    // Working lists shared by measure, put and output; each measure call overwrites them.
    QList<ReportItem> m_items;
    QList<bool> m_pages;
    QList<std::pair<int, int>> m_withPages;
    QHash<QString, int> m_counts;
    QHash<QString, Sum> m_sums;
    QHash<QString, QList<ReportExpression>> m_sumsOf; // the sums over each dataset's rows
};

} // namespace

ReportDocument Report::prepare(ProgressWindow *progress) const
{
    Layout layout(m_template, m_variables, m_getValue, m_dataSets);
    layout.check();
    // Hides the progress window on every way out of run, including an error or a cancel. The
    // datasets are left where the walk ended, so a caller that shows them has to reposition them
    // itself.
    struct Hide
    {
        ProgressWindow *w;
        ~Hide() { if (w) w->hide(); }
    } hide{progress};
    return layout.run(progress);
}
