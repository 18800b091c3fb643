#include "ui/main/ExportyHlavnihoOkna.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/ShellOpen.h"
#include "data/Tdm.h"
#include "print/export/ExportFile.h"
#include "print/export/RecordsetXml.h"
#include "print/export/StoredDocument.h"
#include "print/export/TabulkaUcet.h"
#include "print/export/XlsxExport.h"
#include "ui/controls/TDBGrid.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/print/TFPrubehTisku.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLocale>

namespace {

// Hourglass for the length of a block, also when it throws.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Shows "<what>: n z m" in the wait window; a press of Storno stops the work (EAbort).
std::function<void(int, int)> reporter(ProgressWindow *w, const QString &what)
{
    return [w, what](int done, int total) {
        static const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
        w->setText(QStringLiteral("%1: %2 z %3").arg(what, cs.toString(done), cs.toString(total)));
        w->showAndPaint();
        if (w->cancelRequested())
            throw EAbort();
    };
}

struct Hide
{
    ProgressWindow *w;
    ~Hide() { w->hide(); }
};

void open(const QString &path)
{
    if (!openWithAssociatedProgram(path))
        throw Exception(QStringLiteral("Soubor %1 se nepodařilo otevřít.").arg(QDir::toNativeSeparators(path)));
}

} // namespace

ExportyHlavnihoOkna::ExportyHlavnihoOkna(Tdm &dm, TDBGrid *grid, QWidget *window)
    : QObject(window), m_dm(dm), m_grid(grid), m_window(window)
{
    setObjectName(QStringLiteral("ExportyHlavnihoOkna"));
}

ExportyHlavnihoOkna::~ExportyHlavnihoOkna() = default;

const ExportyHlavnihoOkna::Volba &ExportyHlavnihoOkna::XmlVolba()
{
    static const Volba v{QStringLiteral("Ulož data do XML"), QStringLiteral("xml"),
                         QStringLiteral("Datový soubor (*.xml)")};
    return v;
}

const ExportyHlavnihoOkna::Volba &ExportyHlavnihoOkna::XlsxVolba()
{
    static const Volba v{QStringLiteral("Ulož data do Excelu"), QStringLiteral("xlsx"),
                         QStringLiteral("Sešit Excelu (*.xlsx)")};
    return v;
}

QString ExportyHlavnihoOkna::Vyber(const Volba &volba) const
{
    if (m_chooser)
        return m_chooser(volba);
    QFileDialog d(m_window, volba.title);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(volba.defaultSuffix);
    d.setNameFilter(volba.filter);
    return FileDialogs::exec(d, QStringLiteral("Export"));
}

std::unique_ptr<ProgressWindow> ExportyHlavnihoOkna::Prubeh() const
{
    if (m_progress)
        return m_progress();
    return std::make_unique<TFPrubehTisku>(m_window);
}

void ExportyHlavnihoOkna::SaveToXMLFExecute()
{
    DataSetSaveToXML(*m_dm.qrDfpFaktury);
}

void ExportyHlavnihoOkna::DataSetSaveToXML(TDataSet &ds)
{
    const QString path = Vyber(XmlVolba());
    if (path.isEmpty())
        return;
    {
        WaitCursor cursor;
        std::unique_ptr<ProgressWindow> w = Prubeh();
        Hide hide{w.get()};
        const auto progress = reporter(w.get(), QStringLiteral("Ukládám data do XML"));
        writeExportFile(path, [&](QIODevice &out) { RecordsetXml::write(ds, out, progress); });
    }
    dialogs().information(QStringLiteral("Data byla uložena."));
}

void ExportyHlavnihoOkna::SaveToXlsxExecute()
{
    const QString path = Vyber(XlsxVolba());
    if (path.isEmpty())
        return;
    QList<XlsxExport::Column> columns;
    for (int c = 0; c < m_grid->ColumnCount(); ++c)
        columns.append({m_grid->ColumnFieldName(c), m_grid->ColumnTitle(c).section(QLatin1Char('|'), -1)});
    {
        WaitCursor cursor;
        std::unique_ptr<ProgressWindow> w = Prubeh();
        Hide hide{w.get()};
        XlsxExport::write(*m_dm.qrDfpFaktury, columns, QStringLiteral("Faktury"), path,
                          reporter(w.get(), QStringLiteral("Ukládám data do Excelu")));
    }
    dialogs().information(QStringLiteral("Data byla uložena."));
}

void ExportyHlavnihoOkna::aNavodExecute()
{
    QString path;
    {
        WaitCursor cursor;
        path = StoredDocument::ensureLocal(m_dm, StoredDocument::kNavod, StoredDocument::localFolder());
    }
    open(path);
}

void ExportyHlavnihoOkna::aTabulkaUcetExecute()
{
    TSqlDataSet *ucty = m_dm.qrCfpUctyTisk;
    struct Closer
    {
        TSqlDataSet *q;
        ~Closer() { q->Close(); }
    } closer{ucty};
    const QString folder = StoredDocument::localFolder();
    if (!QDir().mkpath(folder))
        throw EExportFile(QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(TabulkaUcet::kFileName);
    {
        WaitCursor cursor;
        ucty->Close();
        ucty->Open();
        const QByteArray page = TabulkaUcet::html(*ucty);
        writeExportFile(path, [&page](QIODevice &out) { out.write(page); });
    }
    // The table is written either way: where no browser shows it, the clerk learns where it is.
    if (!openWithAssociatedProgram(path))
        dialogs().information(QStringLiteral("Tabulku Účty se nepodařilo otevřít v internetovém prohlížeči.\r\n"
                                             "Je uložena v souboru %1, odkud ji můžete otevřít sami.")
                                  .arg(QDir::toNativeSeparators(path)));
}
