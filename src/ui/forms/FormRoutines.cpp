/*
 * Provides the helpers forms share for sorting and searching grids, marking the sorted column,
 * placing windows and colouring data controls. The sort and search routines act on the grid's
 * dataset and return quietly when it is missing or closed. ANajdi fills the search that
 * ANajdiDalsi later continues. SetFormXY measures the real windows and leaves the geometry to
 * PolohaUOvladace, which works on plain rectangles.
 */
#include "ui/forms/FormRoutines.h"

#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDataControl.h"
#include "ui/forms/TFDialogNajdi.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

QString PrgRegKlic = QStringLiteral("Software\\Korval\\Ledvora");

void ASetridit(TDBGrid *grid, bool descending)
{
    TDataSet *ds = grid ? grid->DataSet() : nullptr;
    const int column = grid ? grid->SelectedIndex() : -1;
    if (!ds || !ds->Active() || column < 0)
        return;
    const TField *f = ds->FindField(grid->ColumnFieldName(column));
    if (!f)
        return;
    ds->SetSort(f->FieldName() + (descending ? QStringLiteral(" DESC") : QString()));
    grid->SetSortMarker(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    grid->SetSelectedIndex(column);
}

void ANajdi(QWidget *owner, TDBGrid *grid, int column, TFDialogNajdi::Hledani *hledani)
{
    TDataSet *ds = grid ? grid->DataSet() : nullptr;
    if (!ds || !ds->Active() || column < 0 || !ds->FindField(grid->ColumnFieldName(column)))
        return;
    TFDialogNajdi dialog(ds, grid->ColumnFieldName(column), grid->ColumnTitle(column), owner);
    SetFormXY(grid, &dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    grid->SetSelectedIndex(column);
    // Stored only after an accepted dialog, so a cancelled one leaves the earlier search available
    // to ANajdiDalsi.
    if (hledani)
        *hledani = dialog.Zadani();
}

void ANajdiDalsi(QWidget *owner, TDBGrid *grid, TFDialogNajdi::Hledani &hledani)
{
    TDataSet *ds = grid ? grid->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    // A kept search whose field is not in the current dataset cannot be continued, so the dialog
    // is opened instead.
    if (!hledani.Platne() || !ds->FindField(hledani.fieldName)) {
        ANajdi(owner, grid, grid->SelectedIndex(), &hledani);
        return;
    }
    if (TFDialogNajdi::NajdiDalsi(ds, hledani))
        grid->SetSelectedIndex(qMax(grid->FindColumn(hledani.fieldName), 0));
}

QString OrderByColumn(const QString &sql, bool *descending)
{
    // Group 1 is the column with any qualifier, group 3 the direction. For "order by d.[Datum]
    // desc, Cislo" they are "d.[Datum]" and "desc", which gives Datum, descending.
    static const QRegularExpression order(
        QStringLiteral("\\border\\s+by\\s+((?:\\[[^\\]]+\\]|\"[^\"]+\"|[\\w.]+)+)(\\s+(asc|desc)\\b)?"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = order.globalMatch(sql);
    QRegularExpressionMatch last;
    // The last match wins, because an ORDER BY inside a subquery or a window function normally
    // stands before the one of the whole query.
    while (it.hasNext())
        last = it.next();
    if (descending)
        *descending = false;
    if (!last.hasMatch())
        return {};
    QString column = last.captured(1);
    column = column.section(QLatin1Char('.'), -1);
    column.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    // Without a written direction group 3 is empty and the result is ascending, the SQL default.
    if (descending)
        *descending = last.captured(3).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    return column;
}

void SetSortMarked(TDBGrid *grid, const QStringList &sqlLines)
{
    if (!grid)
        return;
    bool descending = false;
    QString column = OrderByColumn(sqlLines.join(QLatin1Char(' ')), &descending);
    if (column.isEmpty() && grid->DataSet()) {
        // A dataset sort of "Datum DESC, Cislo" is cut to "Datum DESC", then split into the column
        // and its direction.
        const QString sort = grid->DataSet()->Sort().section(QLatin1Char(','), 0, 0).trimmed();
        column = sort.section(QLatin1Char(' '), 0, 0);
        descending = sort.section(QLatin1Char(' '), 1, 1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    }
    const int index = column.isEmpty() ? -1 : grid->FindColumn(column);
    grid->SetSortMarker(index, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QRect PolohaUOvladace(const QRect &control, const QSize &size, const QRect &area, Qt::Alignment alignment)
{
    // QRect::right() and bottom() are the last pixels inside the rectangle, hence the + 1 here and
    // below.
    QRect r(QPoint(alignment & Qt::AlignRight ? control.right() + 1 - size.width() : control.left(),
                   control.bottom() + 1),
            size.boundedTo(area.size()));
    // For a control with top 700 and height 20, a window 200 high and an area 800 high, the window
    // would span 720 to 919. There is room above, so it moves to 500 to 699.
    if (r.bottom() > area.bottom() && control.top() - r.height() >= area.top())
        r.moveBottom(control.top() - 1);
    // The size was already limited to the area, which keeps each lower bound at or below its upper
    // one, as qBound requires. When the window fits neither below nor above, this shift lets it
    // cover the control.
    r.moveLeft(qBound(area.left(), r.left(), area.right() + 1 - r.width()));
    r.moveTop(qBound(area.top(), r.top(), area.bottom() + 1 - r.height()));
    return r;
}

void SetFormXY(QWidget *control, QWidget *window, Qt::Alignment alignment)
{
    if (!control || !window)
        return;
    // A window not shown yet has no frame: the frame of the control's own window stands for it.
    const QWidget *framed = window->isVisible() ? window : control->window();
    const QSize frame = framed->frameGeometry().size() - framed->size();
    // The size hint counts too, since a window not yet shown may still be smaller than its
    // contents need.
    const QSize size = window->size().expandedTo(window->sizeHint()) + frame;
    const QRect anchor(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QScreen *screen = control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(anchor.bottomLeft() + QPoint(0, 1));
        return;
    }
    const QRect r = PolohaUOvladace(anchor, size, screen->availableGeometry(), alignment);
    // resize() takes the size without the frame while move() places the frame's corner, so the
    // frame is subtracted only here.
    if (r.size() != size)
        window->resize(r.size() - frame);
    window->move(r.topLeft());
}

std::array<std::array<QColor, 2>, 2> PoleColor()
{
    // The preferences are read on each call, so changed colours take effect the next time this is
    // called.
    const ProgramSettings &c = Konfigurace;
    return {{{WinColorToQColor(c.COLOR_POLOZKA_ENABLED), WinColorToQColor(c.COLOR_POLOZKA_DISABLED)},
             {WinColorToQColor(c.COLOR_ZVYRAZ_POLOZKA_ENABLED), WinColorToQColor(c.COLOR_ZVYRAZ_POLOZKA_DISABLED)}}};
}

void ChangeColorDBControls(QWidget *container, TDataSet *dataSet)
{
    if (!container)
        return;
    for (QWidget *w : container->findChildren<QWidget *>()) {
        auto *dc = dynamic_cast<TDataControl *>(w);
        // A null dataSet matches every data control in the container, whatever it is bound to.
        if (dc && (!dataSet || dc->DataLink().DataSet() == dataSet))
            NastavBarvuPolozky(w);
    }
}
