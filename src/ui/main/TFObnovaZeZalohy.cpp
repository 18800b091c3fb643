/*
 * Offers the backups of the invoice book and puts the chosen one in place of the current book.
 * Obnovit runs the whole sequence: it refuses while an invoice is being edited, opens the dialog,
 * asks for confirmation, restores, and then calls seznam. The dialog itself changes no data; Vyber
 * only stores the choice in m_vybrana, which Obnovit reads after the dialog is accepted.
 */
#include "ui/main/TFObnovaZeZalohy.h"

#include "app/Dialogs.h"
#include "app/FormatSettings.h"
#include "app/SiteSettings.h"
#include "data/Tdm.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Scaling by ten around qRound keeps one decimal: 1600000 bytes are about 1.526 MB, which rounds
// to 15 tenths and shows as 1.5. Sizes below roughly 52 kB come out as 0.
QString velikost(qint64 bajty)
{
    const double mb = double(bajty) / (1024.0 * 1024.0);
    return formatSettings().formatFloat(qRound(mb * 10.0) / 10.0) + QStringLiteral(" MB");
}

} // namespace

// The list is read once, and table row r stands for m_zalohy.at(r). Vyber relies on this, so the
// table must not be sorted or have rows removed without also changing how the choice is found.
TFObnovaZeZalohy::TFObnovaZeZalohy(const BookBackups &backups, QWidget *parent)
    : QDialog(parent), m_zalohy(backups.list())
{
    setObjectName(QStringLiteral("FObnovaZeZalohy"));
    setWindowTitle(QStringLiteral("Obnovit ze zálohy"));
    resize(560, 360);
    auto *l = new QVBoxLayout(this);
    auto *popis = new QLabel(
        QStringLiteral("Zálohy knihy faktur ve složce %1:").arg(QDir::toNativeSeparators(backups.folder())), this);
    popis->setObjectName(QStringLiteral("lSlozka"));
    popis->setWordWrap(true);
    l->addWidget(popis);
    m_seznam = new QTableWidget(int(m_zalohy.size()), 4, this);
    m_seznam->setObjectName(QStringLiteral("twZalohy"));
    m_seznam->setHorizontalHeaderLabels({QStringLiteral("Datum zálohy"), QStringLiteral("Velikost"),
                                         QStringLiteral("Ověřena"), QStringLiteral("Druh")});
    m_seznam->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_seznam->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_seznam->setSelectionMode(QAbstractItemView::SingleSelection);
    m_seznam->horizontalHeader()->setStretchLastSection(true);
    m_seznam->verticalHeader()->hide();
    for (int r = 0; r < m_zalohy.size(); ++r) {
        const BookBackups::Backup &b = m_zalohy.at(r);
        auto *rozmer = new QTableWidgetItem(velikost(b.size));
        rozmer->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_seznam->setItem(r, 0, new QTableWidgetItem(formatSettings().formatDateTime(b.taken)));
        m_seznam->setItem(r, 1, rozmer);
        m_seznam->setItem(r, 2, new QTableWidgetItem(b.checked ? QStringLiteral("ano") : QStringLiteral("ne")));
        m_seznam->setItem(r, 3,
                          new QTableWidgetItem(b.beforeUpgrade ? QStringLiteral("před aktualizací databáze")
                                                               : QStringLiteral("denní")));
    }
    m_seznam->resizeColumnsToContents();
    l->addWidget(m_seznam, 1);
    auto *tlacitka = new QDialogButtonBox(this);
    m_obnovit = tlacitka->addButton(QStringLiteral("Obnovit"), QDialogButtonBox::AcceptRole);
    m_obnovit->setObjectName(QStringLiteral("btnObnovit"));
    QPushButton *storno = tlacitka->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    storno->setObjectName(QStringLiteral("btnStorno"));
    l->addWidget(tlacitka);
    connect(tlacitka, &QDialogButtonBox::accepted, this, &TFObnovaZeZalohy::Vyber);
    connect(tlacitka, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click takes the same path as the Obnovit button, so the confirmation asked later
    // applies to both.
    connect(m_seznam, &QTableWidget::cellDoubleClicked, this, &TFObnovaZeZalohy::Vyber);
    connect(m_seznam, &QTableWidget::itemSelectionChanged, this,
            [this] { m_obnovit->setEnabled(!m_seznam->selectedItems().isEmpty()); });
    if (!m_zalohy.isEmpty())
        m_seznam->selectRow(0);
    // Set explicitly because an empty table selects nothing and so sends no selection signal that
    // would disable the button.
    m_obnovit->setEnabled(!m_zalohy.isEmpty());
}

void TFObnovaZeZalohy::Vyber()
{
    const int r = m_seznam->currentRow();
    // currentRow() is -1 when no cell is current; the dialog then simply stays open.
    if (r < 0 || r >= m_zalohy.size())
        return;
    m_vybrana = m_zalohy.at(r);
    accept();
}

// Returns true only after the restore has run; a refusal, an empty list or a cancelled question
// returns false with the book untouched.
bool TFObnovaZeZalohy::Obnovit(Tdm &dm, QWidget *parent, const std::function<void()> &seznam)
{
    const TDataSet *f = dm.qrDfpFaktury;
    // The restore reopens the book, so an unfinished edit has to be stored or cancelled by the
    // user first.
    if (f->GetState() == TDataSet::State::Edit || f->GetState() == TDataSet::State::Insert) {
        dialogs().warning(QStringLiteral("Před obnovou knihy faktur uložte nebo stornujte rozpracovanou fakturu."));
        return false;
    }
    // The path comes from the open connection, so the backups sought are those of the book in use.
    const QString kniha = dm.dbFaktury->Database().databaseName();
    const BookBackups zalohy = BookBackups::ofSite(kniha, siteSettings());
    // Checked before the dialog is built, so the user gets the folder name instead of an empty
    // table.
    if (zalohy.list().isEmpty()) {
        dialogs().information(QStringLiteral("Ve složce %1 není žádná záloha knihy faktur.")
                                  .arg(QDir::toNativeSeparators(zalohy.folder())));
        return false;
    }
    TFObnovaZeZalohy okno(zalohy, parent);
    if (okno.exec() != QDialog::Accepted)
        return false;
    const BookBackups::Backup zaloha = okno.Vybrana();
    const QString kdy = formatSettings().formatDateTime(zaloha.taken);
    // The name for the set-aside book is fixed once, so the question, the restore and the closing
    // message all speak of the same file.
    const QString stranou = zalohy.asideFile();
    // Begins with its own line break and is empty for a checked backup, so the question gets an
    // extra line only when there is something to warn about.
    const QString neoverena = zaloha.checked ? QString() : QStringLiteral("\r\nTato záloha nebyla po zápisu ověřena.");
    if (!dialogs().questionYesNo(QStringLiteral("Obnovit knihu faktur ze zálohy z %1?%2\r\nSoučasná kniha se nesmaže, "
                                                "zůstane uložena jako %3.")
                                     .arg(kdy, neoverena, QDir::toNativeSeparators(stranou))))
        return false;
    // The file swap is passed in as a callback so that ZnovuOtevritKnihu decides when it runs. The
    // lambda captures locals by reference and must therefore not be kept beyond this call.
    dm.ZnovuOtevritKnihu([&] { zalohy.restore(zaloha, stranou); });
    // Called before the closing message, so the caller's refresh is requested before the user is
    // told that the restore is done.
    seznam();
    dialogs().information(
        QStringLiteral("Kniha faktur byla obnovena ze zálohy z %1.\r\nPůvodní kniha je uložena jako %2.")
            .arg(kdy, QDir::toNativeSeparators(stranou)));
    return true;
}
