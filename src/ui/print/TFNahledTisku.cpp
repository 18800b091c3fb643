#include "ui/print/TFNahledTisku.h"

#include "app/AppErrorHandler.h"
#include "app/Exception.h"
#include "print/ReportDocumentFile.h"
#include "print/ReportPrinting.h"
#include "print/ReportRenderer.h"
#include "ui/dialogs/FileDialogs.h"

#include <QAction>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

ReportDocument emptyDocument()
{
    ReportDocument doc;
    doc.title = QStringLiteral("Prohlížení uložených tiskových sestav");
    doc.pages.append(ReportPageModel());
    return doc;
}

} // namespace

TFNahledTisku::TFNahledTisku(const ReportDocument &doc, QWidget *parent)
    : QDialog(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("TFNahledTisku"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbNahled"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    Nahled = new QPrintPreviewWidget(m_printer.get(), this);
    Nahled->setObjectName(QStringLiteral("Nahled"));
    layout->addWidget(Nahled, 1);
    connect(Nahled, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        AppErrorHandler::guard([&] { ReportRenderer::print(m_doc, *printer); });
    });
    auto add = [this, bar](const char *name, const QString &caption, auto &&slot) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [slot] { AppErrorHandler::guard(slot); });
        return a;
    };
    add("aZvetsit", QStringLiteral("Zvětšit"), [this] { Nahled->zoomIn(); });
    add("aZmensit", QStringLiteral("Zmenšit"), [this] { Nahled->zoomOut(); });
    add("aCelaStrana", QStringLiteral("Celá stránka"), [this] { Nahled->fitInView(); });
    bar->addSeparator();
    add("aOtevrit", QStringLiteral("Otevřít…"), [this] {
        const QString path = FileDialogs::getOpenFileName(
            this, QStringLiteral("TiskoveSestavy"), QStringLiteral("Otevřít uloženou tiskovou sestavu"),
            QStringLiteral("Tiskové sestavy (*.%1)").arg(QLatin1String(ReportDocumentFile::kSuffix)),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        if (!path.isEmpty())
            Otevrit(path);
    });
    add("aUlozit", QStringLiteral("Uložit…"), [this] {
        QString path = FileDialogs::getSaveFileName(
            this, QStringLiteral("TiskoveSestavy"), QStringLiteral("Uložit tiskovou sestavu"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + m_doc.title,
            QStringLiteral("Tiskové sestavy (*.%1)").arg(QLatin1String(ReportDocumentFile::kSuffix)));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QLatin1Char('.') + QLatin1String(ReportDocumentFile::kSuffix)))
            path += QLatin1Char('.') + QLatin1String(ReportDocumentFile::kSuffix);
        Ulozit(path);
    });
    add("aUlozitPdf", QStringLiteral("Uložit do PDF…"), [this] {
        QString path = FileDialogs::getSaveFileName(
            this, QStringLiteral("Pdf"), QStringLiteral("Uložit tiskovou sestavu do PDF"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + m_doc.title
                + QStringLiteral(".pdf"),
            QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        UlozitPdf(path);
    });
    add("aTisk", QStringLiteral("Tisk…"), [this] { Tisk(); });
    bar->addSeparator();
    add("aZavrit", QStringLiteral("Zavřít"), [this] { accept(); });
    SetDocument(doc);
}

TFNahledTisku::~TFNahledTisku() = default;

QAction *TFNahledTisku::Akce(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFNahledTisku::SetDocument(const ReportDocument &doc)
{
    m_doc = doc;
    setWindowTitle(QStringLiteral("Náhled tisku – %1").arg(m_doc.title));
    m_printer->setPageLayout(m_doc.pageLayout());
    Nahled->setOrientation(m_doc.orientation);
    Nahled->updatePreview();
}

void TFNahledTisku::Otevrit(const QString &path)
{
    SetDocument(ReportDocumentFile::load(path));
}

void TFNahledTisku::Ulozit(const QString &path) const
{
    ReportDocumentFile::save(m_doc, path);
}

void TFNahledTisku::UlozitPdf(const QString &path) const
{
    ReportRenderer::writePdf(m_doc, path);
}

void TFNahledTisku::Tisk()
{
    if (!ReportPrinterAvailable())
        throw Exception(QStringLiteral("Není nainstalována žádná tiskárna, tiskovou sestavu „%1“ nelze vytisknout."
                                       "\r\n\r\nSestavu můžete uložit do PDF.")
                            .arg(m_doc.title));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_doc.pageLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, int(m_doc.pages.size()));
    if (dialog.exec() == QDialog::Accepted)
        ReportRenderer::print(m_doc, printer);
}

void TFNahledTisku::ZobrazUlozene(QWidget *parent)
{
    TFNahledTisku viewer(emptyDocument(), parent);
    viewer.exec();
}

void NahledTiskuPreviewer::Preview(const ReportDocument &doc)
{
    TFNahledTisku preview(doc, m_parent);
    preview.exec();
}
