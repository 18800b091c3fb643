/*
 * Shows the scans attached to the current invoice, or those of deleted invoices, and attaches new
 * ones from a file, a drop or a scanner. Obnovit fills the list; selecting a row runs Zobrazit,
 * which loads the bytes, then Listovat renders one page and SetZoom puts it on screen. Each way of
 * attaching first gets the invoice from FakturaProSken and ends in Ulozit, which stores the scan,
 * reloads the list and offers to mark the attachment kind on the invoice. m_faktura holds the
 * invoice the list was loaded for; clearing it forces a reload.
 */
#include "ui/main/SkenyDock.h"

#include "app/AppErrorHandler.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "data/ObsahSkenu.h"
#include "data/SkenyFaktury.h"
#include "data/Tdm.h"
#include "data/dataset/TField.h"
#include "print/AttachmentText.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/print/TFPrubehTisku.h"

#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QInputDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Page `index` of a scan (PDF pages at 150 dpi, pages of a multi-page image) and how many there
// are; null for a broken file. A page shown is limited in pixels before it is rendered: a tiny
// PDF may declare a page of kilometres.
QImage strana(const QByteArray &data, bool pdf, int index, int *pocet)
{
    *pocet = 0;
    // An A4 page at 150 dpi is about 1240 × 1754, or 2.2 million pixels, so ordinary pages stay
    // well below this. Images use the limit of ObsahSkenu instead.
    constexpr qint64 nejviceNaObrazovce = 16'000'000;
    return ObsahSkenu::strana(data, pdf, index, 150, pocet, pdf ? nejviceNaObrazovce : ObsahSkenu::NejvicePixelu);
}

} // namespace

SkenyDock::SkenyDock(Tdm &dm, QWidget *parent)
    : QDockWidget(QStringLiteral("Skeny"), parent), m_dm(dm), m_limit(SkenyFaktury::VychoziLimit)
{
    setObjectName(QStringLiteral("dockSkeny"));
    setAcceptDrops(true);
    // Returns the device name of the chosen scanner, or an empty string when the dialog is
    // cancelled, which Skenovat takes as the end of the scan.
    m_vyberSkeneru = [this](const QList<SkenerSane::Zarizeni> &zarizeni) {
        QStringList polozky;
        for (const SkenerSane::Zarizeni &z : zarizeni)
            polozky << QStringLiteral("%1 (%2)").arg(z.popis, z.nazev);
        bool ok = false;
        const QString vybrano = QInputDialog::getItem(this, QStringLiteral("Skenovat"), QStringLiteral("Skener:"), polozky, 0, false, &ok);
        return ok ? zarizeni.value(polozky.indexOf(vybrano)).nazev : QString();
    };
    m_chooser = [this] {
        return FileDialogs::getOpenFileName(this, QStringLiteral("Sken"), QStringLiteral("Přiložit sken"),
                                            QStringLiteral("Skeny (*.pdf *.png *.jpg *.jpeg *.tif *.tiff);;Všechny soubory (*)"));
    };
    auto *obsah = new QWidget(this);
    auto *l = new QVBoxLayout(obsah);
    l->setContentsMargins(2, 2, 2, 2);
    m_seznam = new QListWidget(obsah);
    m_seznam->setObjectName(QStringLiteral("lwSkeny"));
    m_seznam->setMaximumHeight(90);
    l->addWidget(m_seznam);
    auto *lista = new QHBoxLayout;
    // Captures `lista` by reference: each button goes into the row `lista` points to at the time
    // of the call, so pointing it at a new layout below starts the second row.
    const auto tlacitko = [&](const char *name, const QString &text, const QString &tip, auto &&handler) {
        auto *b = new QToolButton(obsah);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, handler);
        lista->addWidget(b);
        return b;
    };
    m_prilozit = tlacitko("tbPrilozit", QStringLiteral("&Přiložit sken…"), QStringLiteral("Přiloží k faktuře sken ze souboru"),
             [this] { Prilozit(); });
    tlacitko("tbSkenovat", QStringLiteral("S&kenovat…"), QStringLiteral("Naskenuje sken faktury ze skeneru"),
             [this] { Skenovat(); });
    m_druh = new QComboBox(obsah);
    m_druh->setObjectName(QStringLiteral("cbDruhPrilohy"));
    m_druh->setToolTip(QStringLiteral("Druh přílohy, kterým je přikládaný sken"));
    m_druh->addItems(AttachmentKinds());
    lista->addWidget(m_druh);
    // The click handler is empty because this button works through toggled, which also reports
    // changes made by setChecked.
    m_tlacitkoSmazane = tlacitko("tbSmazane", QStringLiteral("S&mazané faktury"),
                                    QStringLiteral("Skeny faktur, které byly smazány"), [] {});
    m_tlacitkoSmazane->setCheckable(true);
    connect(m_tlacitkoSmazane, &QToolButton::toggled, this, &SkenyDock::SetSmazane);
    lista->addStretch();
    // Pages and zoom on a row of their own: the dock stays narrow beside the edit panel.
    l->addLayout(lista);
    lista = new QHBoxLayout;
    m_predchozi = tlacitko("tbPredchoziStrana", QStringLiteral("◀"), QStringLiteral("Předchozí strana"), [this] { Listovat(-1); });
    m_lStrana = new QLabel(obsah);
    m_lStrana->setObjectName(QStringLiteral("lStranaSkenu"));
    lista->addWidget(m_lStrana);
    m_dalsi = tlacitko("tbDalsiStrana", QStringLiteral("▶"), QStringLiteral("Další strana"), [this] { Listovat(1); });
    lista->addStretch();
    tlacitko("tbZmensit", QStringLiteral("−"), QStringLiteral("Zmenšit"), [this] { SetZoom(m_zoom / 1.25); });
    tlacitko("tbSkutecna", QStringLiteral("100 %"), QStringLiteral("Skutečná velikost"), [this] { SetZoom(1.0); });
    tlacitko("tbZvetsit", QStringLiteral("+"), QStringLiteral("Zvětšit"), [this] { SetZoom(m_zoom * 1.25); });
    l->addLayout(lista);
    m_oblast = new QScrollArea(obsah);
    m_obraz = new QLabel(m_oblast);
    m_obraz->setObjectName(QStringLiteral("lObrazSkenu"));
    m_obraz->setAlignment(Qt::AlignCenter);
    // The scroll area does not resize the label, so SetZoom has to call adjustSize after each
    // change of its content.
    m_oblast->setWidget(m_obraz);
    m_oblast->setAlignment(Qt::AlignCenter);
    l->addWidget(m_oblast, 1);
    setWidget(obsah);
    connect(m_seznam, &QListWidget::currentRowChanged, this, [this] { Zobrazit(); });
}

// Gives an empty string when the dataset is closed, has no rows or stands on a new row not yet
// saved; a scan needs a stored invoice to belong to.
QString SkenyDock::AktualniFaktura() const
{
    const TDataSet *f = m_dm.qrDfpFaktury;
    if (!f->Active() || f->IsEmpty() || f->GetState() == TDataSet::State::Insert)
        return {};
    return f->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
}

void SkenyDock::SetSmazane(bool smazane)
{
    if (smazane == m_smazane)
        return;
    // Must change before setChecked: that call emits toggled, which enters this method again and
    // has to stop at the comparison above.
    m_smazane = smazane;
    m_tlacitkoSmazane->setChecked(smazane);
    m_prilozit->setEnabled(!smazane);
    // With both the invoice and the list cleared, Obnovit cannot take its early exit and keep the
    // rows of the other mode.
    m_faktura.clear();
    m_seznam->clear();
    Obnovit();
}

void SkenyDock::Obnovit()
{
    const QString guid = m_smazane ? QString() : AktualniFaktura();
    // Keeps the selected scan and page when the invoice has not changed. An empty list is queried
    // again on each call. For deleted invoices both sides are empty, so a filled list stays until
    // SetSmazane clears it.
    if (guid == m_faktura && m_seznam->count() > 0)
        return;
    m_faktura = guid;
    m_seznam->clear();
    m_nacteny = QImage();
    m_obraz->clear();
    if (!m_dm.Backend() || (guid.isEmpty() && !m_smazane))
        return;
    const SkenyFaktury skeny(*m_dm.Backend());
    for (const SkenyFaktury::Sken &s : m_smazane ? skeny.SeznamSmazanych() : skeny.Seznam(guid)) {
        // Rounds up to whole kB: 1 byte shows as 1 kB, and 1025 bytes give 2048 / 1024 = 2 kB.
        QString text = QStringLiteral("%1 (%2 kB)").arg(s.nazev).arg((s.velikost + 1023) / 1024);
        if (m_smazane)
            text = QStringLiteral("%1: %2, smazáno %3").arg(s.evidencniCislo, text, formatSettings().formatDateTime(s.smazano));
        auto *item = new QListWidgetItem(text, m_seznam);
        // Zobrazit reads the id and the type back from these two roles, so they must stay in step.
        item->setData(Qt::UserRole, s.id);
        item->setData(Qt::UserRole + 1, s.typ);
    }
    // Selecting the row emits currentRowChanged, which loads the preview of the first scan.
    if (m_seznam->count() > 0)
        m_seznam->setCurrentRow(0);
}

// Leaves the list of deleted invoices first, so a scan is attached with the current invoice's list
// in view. An empty result means the user has already been warned and the caller just returns.
QString SkenyDock::FakturaProSken()
{
    SetSmazane(false);
    const QString guid = AktualniFaktura();
    if (guid.isEmpty())
        dialogs().warning(QStringLiteral("Sken lze přiložit jen k uložené faktuře."));
    return guid;
}

void SkenyDock::Prilozit()
{
    // Checked before the file dialog opens, so nobody picks a file in vain. PrilozitSoubor checks
    // again because drops reach it directly.
    if (FakturaProSken().isEmpty())
        return;
    const QString cesta = m_chooser ? m_chooser() : QString();
    if (!cesta.isEmpty())
        PrilozitSoubor(cesta);
}

void SkenyDock::PrilozitSoubor(const QString &cesta)
{
    const QString guid = FakturaProSken();
    if (guid.isEmpty())
        return;
    // An Exception ends here as a message, so when several files are dropped, one that fails does
    // not stop those after it.
    try {
        Ulozit(guid, SkenyFaktury::Overit(cesta, m_limit));
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
}

namespace {
// Keeps only local files; links to web addresses are left out, and a drag holding nothing else is
// not accepted.
QStringList souboryZ(const QMimeData *data)
{
    QStringList out;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            out << url.toLocalFile();
    return out;
}
} // namespace

void SkenyDock::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_smazane && !souboryZ(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void SkenyDock::dropEvent(QDropEvent *event)
{
    const QStringList soubory = souboryZ(event->mimeData());
    if (soubory.isEmpty())
        return;
    event->acceptProposedAction();
    for (const QString &cesta : soubory)
        PrilozitSoubor(cesta);
}

void SkenyDock::Skenovat()
{
    // Taken once, before the scanning; the finished document is saved to this invoice.
    const QString guid = FakturaProSken();
    if (guid.isEmpty())
        return;
    try {
        QList<SkenerSane::Zarizeni> zarizeni;
        // Lives outside the block below, so the scanner outlasts the progress window, yet it is
        // created only after that window has been painted.
        std::optional<SkenerSane> skener;
        {
            // Looking for scanners on the network may take a while.
            TFPrubehTisku okno(this);
            okno.setWindowTitle(QStringLiteral("Skenování"));
            okno.setText(QStringLiteral("Hledají se skenery…"));
            okno.showAndPaint();
            skener.emplace();
            zarizeni = skener->Seznam();
            // Looked at only once the search has returned; a cancel then ends the whole action
            // without a message.
            if (okno.cancelRequested())
                return;
        }
        if (zarizeni.isEmpty())
            throw Exception(QStringLiteral("Nebyl nalezen žádný skener. Zkontrolujte, že je skener připojený a zapnutý."));
        // A single scanner is used without asking. An empty name means that the choice was
        // cancelled.
        const QString nazev = zarizeni.size() == 1 ? zarizeni.first().nazev : m_vyberSkeneru ? m_vyberSkeneru(zarizeni) : QString();
        if (nazev.isEmpty())
            return;
        skener->Otevrit(nazev);
        QList<QImage> strany;
        for (;;) {
            QImage strana;
            {
                // A new window for each page, closed before the question about the next one
                // appears.
                TFPrubehTisku okno(this);
                okno.setWindowTitle(QStringLiteral("Skenování"));
                strana = skener->Strana(&okno);
            }
            // A null page has two meanings, told apart by Dosla. After a cancel, the pages scanned
            // so far are dropped; with an empty feeder they are kept, so two pages followed by a
            // null still give a document of two.
            if (strana.isNull() && !skener->Dosla())
                return; // Storno
            if (strana.isNull())
                break; // the feeder is empty
            strany << strana;
            if (!dialogs().questionYesNo(
                    QStringLiteral("Naskenována strana %1. Naskenovat další stranu?").arg(strany.size())))
                break;
        }
        // Reached without pages only when the feeder was empty at the first attempt.
        if (strany.isEmpty())
            throw Exception(QStringLiteral("Skener nemá v podavači žádný papír."));
        QString typ;
        const QByteArray bajty = SkenerSane::Dokument(strany, &typ);
        const QString pripona = typ == QLatin1String("application/pdf") ? QStringLiteral("pdf") : QStringLiteral("png");
        Ulozit(guid, SkenyFaktury::Overit(
                         QStringLiteral("sken-%1.%2").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), pripona),
                         bajty, m_limit));
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
}

// Asks before storing a file whose SHA-256 matches a scan of another invoice; refusing leaves
// everything as it was. Exceptions are left to the callers, which show them.
void SkenyDock::Ulozit(const QString &guid, const SkenyFaktury::Soubor &soubor)
{
    SkenyFaktury skeny(*m_dm.Backend());
    const QStringList jine = skeny.JinaFakturaSeStejnym(soubor.sha256, guid);
    if (!jine.isEmpty()
        && !dialogs().questionYesNo(QStringLiteral("Stejný sken (%1) je už přiložen k faktuře %2.\r\nPřiložit ho i k "
                                                   "této faktuře?")
                                        .arg(soubor.nazev, jine.join(QStringLiteral(", ")))))
        return;
    skeny.Ulozit(guid, soubor, m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0);
    // The invoice is still the same, so without this Obnovit would keep the old rows and the new
    // scan would not appear.
    m_faktura.clear();
    Obnovit();
    m_seznam->setCurrentRow(m_seznam->count() - 1);
    OznacitPrilohu();
}

void SkenyDock::OznacitPrilohu()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    TField *prilohy = f->FieldByName(QStringLiteral("Prilohy"));
    // The position in the list of kinds is the bit number in Prilohy, so the order of
    // AttachmentKinds matters. Index 2 gives 4, and a value of 1 becomes 1 | 4 = 5. A bit already
    // set skips the question.
    const int bit = 1 << m_druh->currentIndex();
    if ((prilohy->AsInteger() & bit) != 0
        || !dialogs().questionYesNo(
            QStringLiteral("Sken je přiložen. Označit u faktury v Přílohách „%1“?").arg(m_druh->currentText())))
        return;
    // A row being edited keeps the mark for the clerk's save; otherwise it is saved here.
    const bool ulozit = f->GetState() == TDataSet::State::Browse;
    AppErrorHandler::guard([&] {
        if (ulozit)
            f->Edit();
        try {
            prilohy->SetAsInteger(prilohy->AsInteger() | bit);
            if (ulozit)
                f->Post();
        } catch (...) {
            // Cancels only an edit opened here, so a failure does not throw away the clerk's own
            // changes. The exception goes on to the guard.
            if (ulozit && f->GetState() != TDataSet::State::Browse)
                f->Cancel();
            throw;
        }
    });
}

void SkenyDock::Zobrazit()
{
    const QListWidgetItem *item = m_seznam->currentItem();
    m_bajty = item ? SkenyFaktury(*m_dm.Backend()).Data(item->data(Qt::UserRole).toLongLong()) : QByteArray();
    m_pdf = item && item->data(Qt::UserRole + 1).toString() == QLatin1String("application/pdf");
    // Each scan opens at its first page; Listovat(0) then renders it and learns the page count.
    m_strana = 0;
    Listovat(0);
}

void SkenyDock::Listovat(int o)
{
    m_nacteny = QImage();
    // Uses the page count of the previous rendering, so it must run before m_stran is reset. On
    // the last of three pages, a step forward gives qBound(0, 3, 2) = 2 and stays there.
    m_strana = qBound(0, m_strana + o, qMax(0, m_stran - 1));
    m_stran = 0;
    if (!m_bajty.isEmpty())
        m_nacteny = strana(m_bajty, m_pdf, m_strana, &m_stran);
    m_lStrana->setText(m_stran > 1 ? QStringLiteral("%1 / %2").arg(m_strana + 1).arg(m_stran) : QString());
    m_predchozi->setEnabled(m_strana > 0);
    m_dalsi->setEnabled(m_strana + 1 < m_stran);
    // Redraws at the current zoom, which is kept between pages and scans.
    SetZoom(m_zoom);
}

void SkenyDock::SetZoom(double zoom)
{
    // Stepping up from 7.0 gives 8.75, which is held at 8.0.
    m_zoom = qBound(0.1, zoom, 8.0);
    if (m_nacteny.isNull()) {
        m_obraz->setPixmap({});
        // A selected scan without an image could not be rendered and gets a message; with no
        // selection the area stays blank.
        m_obraz->setText(m_seznam->currentItem() ? QStringLiteral("Náhled tohoto skenu nelze zobrazit.") : QString());
        m_obraz->adjustSize();
        return;
    }
    // Scales from the rendered page, not from the pixmap on screen, so repeated zooming does not
    // add up blur.
    m_obraz->setPixmap(QPixmap::fromImage(m_nacteny.scaled(m_nacteny.size() * m_zoom, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation)));
    m_obraz->adjustSize();
}
