#include "print/export/XlsxExport.h"

#include "app/Currency.h"
#include "app/XmlText.h"
#include "data/dataset/TDataSet.h"
#include "print/export/AtomicFileWriter.h"
#include "print/export/ExportFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <xlsxwriter.h>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

// A text as a cell can hold it: what XML cannot carry (a NUL would also end the C string) as "?",
// and no more than Excel's 32,767 characters.
QByteArray cellText(const QString &text)
{
    constexpr qsizetype kMaxCharacters = 32767;
    QString t = XmlText::clean(text);
    if (t.size() > kMaxCharacters) {
        qsizetype units = 0;
        for (qsizetype chars = 0; units < t.size() && chars < kMaxCharacters; ++chars)
            units += t[units].isHighSurrogate() && units + 1 < t.size() ? 2 : 1;
        t.truncate(units);
    }
    return t.toUtf8();
}

constexpr int kProgressStep = 1000;

struct Cell
{
    const TField *field;
    TFieldType type;
};

[[noreturn]] void fail(const QString &path, lxw_error error)
{
    throw EExportFile(QStringLiteral("Soubor %1 se nepodařilo uložit: knihovna sešitů ohlásila chybu „%2“.")
                          .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}

// The errors of the library's own file work; errno then tells why.
bool isFileError(lxw_error e)
{
    return e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE || e == LXW_ERROR_READING_TMPFILE
        || e == LXW_ERROR_ZIP_FILE_OPERATION || e == LXW_ERROR_ZIP_FILE_ADD || e == LXW_ERROR_ZIP_CLOSE;
}

struct WorkbookCloser
{
    lxw_workbook *wb;
    ~WorkbookCloser()
    {
        if (wb)
            workbook_close(wb);
    }
};

} // namespace

void XlsxExport::write(const TDataSet &ds, const QList<Column> &columns, const QString &sheetName, const QString &path,
                       const Progress &progress)
{
    // The library writes the workbook into the writer's temporary file, its own scratch files
    // into a private folder.
    AtomicFileWriter file(path);
    file.begin();
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw EExportFile(AtomicFileWriter::message(path, errno, QFileInfo::exists(path)));
    const QByteArray tmpDir = QFile::encodeName(scratch.path());
    const QByteArray tmpFile = QFile::encodeName(file.temporaryPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    WorkbookCloser closer{workbook_new_opt(tmpFile.constData(), &options)};
    lxw_workbook *wb = closer.wb;
    if (!wb)
        fail(path, LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.toUtf8().constData());
    if (!ws)
        fail(path, LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED);
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_text_wrap(title);
    format_set_align(title, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "d.m.yyyy");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "d.m.yyyy h:mm:ss");
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format *whole = workbook_add_format(wb);
    format_set_num_format(whole, "0");

    std::vector<Cell> cells;
    for (const Column &c : columns) {
        const TField *f = ds.FindField(c.fieldName);
        if (!f)
            continue;
        const auto col = lxw_col_t(cells.size());
        const QString text = c.title.isEmpty() ? f->DisplayLabel() : c.title;
        lxw_error e = worksheet_write_string(ws, 0, col, cellText(text).constData(), title);
        if (e != LXW_NO_ERROR)
            fail(path, e);
        const double width = f->DataType() == TFieldType::String ? qBound(10, f->Size() > 0 ? f->Size() : 40, 40) : 14;
        worksheet_set_column(ws, col, col, width, nullptr);
        cells.push_back({f, f->DataType()});
    }
    worksheet_freeze_panes(ws, 1, 0);

    const int total = ds.RecordCount();
    if (progress)
        progress(0, total);
    for (int pos = 0; pos < total; ++pos) {
        const int row = ds.RowAt(pos);
        const auto r = lxw_row_t(pos + 1);
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell &c = cells[i];
            const QVariant v = ds.RowValue(row, c.field->Index());
            if (!v.isValid() || v.isNull())
                continue;
            const auto col = lxw_col_t(i);
            lxw_error e = LXW_NO_ERROR;
            switch (c.type) {
            case TFieldType::String:
                e = worksheet_write_string(ws, r, col, cellText(v.toString()).constData(), nullptr);
                break;
            case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
                e = worksheet_write_number(ws, r, col, double(v.toLongLong()), whole);
                break;
            case TFieldType::Currency: {
                const Currency m = v.userType() == qMetaTypeId<Currency>() ? v.value<Currency>() : Currency::fromVariant(v);
                e = worksheet_write_number(ws, r, col, m.toDouble(), money);
                break;
            }
            case TFieldType::Float:
                e = worksheet_write_number(ws, r, col, v.toDouble(), nullptr);
                break;
            case TFieldType::Boolean:
                e = worksheet_write_boolean(ws, r, col, v.toBool() ? 1 : 0, nullptr);
                break;
            case TFieldType::DateTime: {
                const QDateTime dt = v.toDateTime();
                const QTime t = dt.time();
                // Excel's dates begin with 1900: day 0 of older systems means no date, an earlier
                // date goes as its text.
                if (dt.date() == QDate(1899, 12, 30) && t == QTime(0, 0))
                    break;
                if (dt.date() < QDate(1900, 1, 1)) {
                    e = worksheet_write_string(ws, r, col, dt.date().toString(QStringLiteral("d.M.yyyy")).toUtf8().constData(),
                                               nullptr);
                    break;
                }
                lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(),
                               t.second() + t.msec() / 1000.0};
                e = worksheet_write_datetime(ws, r, col, &x, t == QTime(0, 0) ? date : dateTime);
                break;
            }
            }
            if (e != LXW_NO_ERROR)
                fail(path, e);
        }
        if (progress && (pos + 1) % kProgressStep == 0)
            progress(pos + 1, total);
    }
    if (!cells.empty())
        worksheet_autofilter(ws, 0, 0, lxw_row_t(total), lxw_col_t(cells.size() - 1));
    // Told before the file is put in place: a Storno now still keeps the old file.
    if (progress && total % kProgressStep != 0)
        progress(total, total);
    closer.wb = nullptr;
    errno = 0;
    if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR) {
        if (!isFileError(e))
            fail(path, e);
        file.fail(errno);
    }
    file.commit();
}
