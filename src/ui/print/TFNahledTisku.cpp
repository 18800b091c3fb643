#include "ui/print/TFNahledTisku.h"

#include "app/AppErrorHandler.h"
#include "app/Exception.h"
#include "print/ReportDocumentFile.h"
#include "print/ReportPrinting.h"
#include "print/ReportRenderer.h"
#include "print/ReportSearch.h"
#include "ui/controls/ToolBarAccessKey.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/help/Napoveda.h"
#include "ui/help/TFNapoveda.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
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
        AppErrorHandler::guard([&] {
            ReportRenderer::printMarked(m_doc, *printer, m_nalez ? m_nalez->page : -1, m_nalez ? m_nalez->item : -1);
        });
    });
    auto add = [this, &bar](const char *name, const QString &caption, auto &&slot) {
        QAction *a = keepAccessKey(bar->addAction(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [slot] { AppErrorHandler::guard(slot); });
        return a;
    };
    add("aZvetsit", QStringLiteral("&Zvětšit"), [this] { Nahled->zoomIn(); });
    add("aZmensit", QStringLiteral("Z&menšit"), [this] { Nahled->zoomOut(); });
    add("aCelaStrana", QStringLiteral("&Celá stránka"), [this] { Nahled->fitInView(); });
    bar->addSeparator();
    add("aOtevrit", QStringLiteral("&Otevřít…"), [this] {
        const QString path = FileDialogs::getOpenFileName(
            this, QStringLiteral("TiskoveSestavy"), QStringLiteral("Otevřít uloženou tiskovou sestavu"),
            QStringLiteral("Tiskové sestavy (*.%1)").arg(QLatin1String(ReportDocumentFile::kSuffix)),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        if (!path.isEmpty())
            Otevrit(path);
    });
    add("aUlozit", QStringLiteral("&Uložit…"), [this] {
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
    add("aUlozitPdf", QStringLiteral("Uložit do &PDF…"), [this] {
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
    add("aTisk", QStringLiteral("&Tisk…"), [this] { Tisk(); });
    bar->addSeparator();
    add("aNapoveda", QStringLiteral("&Nápověda"), [this] { TFNapoveda::Okno().Otevri(StrankaNapovedyPro(this)); })
        ->setToolTip(QStringLiteral("Nápověda k náhledu tisku (F1)"));
    add("aZavrit", QStringLiteral("Za&vřít"), [this] { accept(); });
    // The find on a bar of its own under the commands.
    bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbHledani"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->insertWidget(1, bar);
    auto *popisek = new QLabel(QStringLiteral("&Hledat: "), bar);
    bar->addWidget(popisek);
    eHledat = new QLineEdit(bar);
    popisek->setBuddy(eHledat);
    eHledat->setObjectName(QStringLiteral("eHledat"));
    eHledat->setToolTip(QStringLiteral("Text, který se hledá ve stránkách sestavy (Ctrl+F)"));
    eHledat->setAccessibleName(QStringLiteral("Hledat"));
    eHledat->setClearButtonEnabled(true);
    eHledat->setMaximumWidth(260);
    bar->addWidget(eHledat);
    connect(eHledat, &QLineEdit::returnPressed, this, [this] { Najdi(false); });
    connect(eHledat, &QLineEdit::textChanged, this, [this] { lHledani->clear(); });
    QAction *dalsi = add("aNajdiDalsi", QStringLiteral("Najít &další"), [this] { Najdi(false); });
    dalsi->setShortcut(QKeySequence(Qt::Key_F3));
    dalsi->setToolTip(QStringLiteral("Přejde na další výskyt hledaného textu (F3)"));
    QAction *predchozi = add("aNajdiPredchozi", QStringLiteral("Na&jít předchozí"), [this] { Najdi(true); });
    predchozi->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    predchozi->setToolTip(QStringLiteral("Přejde na předchozí výskyt hledaného textu (Shift+F3)"));
    auto *hledat = new QAction(this);
    hledat->setObjectName(QStringLiteral("aHledat"));
    hledat->setShortcut(QKeySequence::Find);
    connect(hledat, &QAction::triggered, this, [this] {
        eHledat->setFocus();
        eHledat->selectAll();
    });
    addAction(hledat);
    lHledani = new QLabel(bar);
    lHledani->setObjectName(QStringLiteral("lHledani"));
    lHledani->setMinimumWidth(lHledani->fontMetrics().horizontalAdvance(QStringLiteral("Nalezeno na straně 9999 z 9999")) * 2);
    bar->addWidget(lHledani);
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
    m_nalez.reset();
    setWindowTitle(QStringLiteral("Náhled tisku – %1").arg(m_doc.title));
    m_printer->setPageLayout(m_doc.pageLayout());
    Nahled->setOrientation(m_doc.orientation);
    Nahled->updatePreview();
}

bool TFNahledTisku::Najdi(bool zpet)
{
    const QString text = eHledat->text();
    if (text.trimmed().isEmpty()) {
        eHledat->setFocus();
        return false;
    }
    const std::optional<ReportSearch::Hit> nalez = ReportSearch::find(m_doc, text, m_nalez, zpet);
    m_nalez = nalez;
    Nahled->updatePreview();
    if (!nalez) {
        lHledani->setText(QStringLiteral("Text „%1“ nebyl nalezen.").arg(text.trimmed()));
        return false;
    }
    Nahled->setCurrentPage(nalez->page + 1);
    lHledani->setText(QStringLiteral("Nalezeno na straně %1 z %2").arg(nalez->page + 1).arg(m_doc.pages.size()));
    return true;
}

int TFNahledTisku::Strana() const
{
    return Nahled->currentPage();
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
