#include "ui/dialogs/TFVzorNabidka.h"

#include "ui/controls/CutTextToolTip.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TFVzorNabidka::TFVzorNabidka(QWidget *parent)
    : QDialog(parent), m_grid(new QTableView(this)), m_tools(new QToolBar(this)),
      m_choose(new QAction(QStringLiteral("&Vybrat"), this)), m_cancel(new QAction(QStringLiteral("&Storno"), this))
{
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->installEventFilter(this);
    CutTextToolTip::Install(m_grid);
    connect(m_grid, &QTableView::doubleClicked, this, &TFVzorNabidka::aVyberExecute);

    m_tools->setObjectName(QStringLiteral("TBXDock1"));
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_choose->setShortcut(QKeySequence(Qt::Key_Return));
    m_choose->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_tools->addAction(m_choose);
    m_tools->addAction(m_cancel);
    connect(m_choose, &QAction::triggered, this, &TFVzorNabidka::aVyberExecute);
    connect(m_cancel, &QAction::triggered, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tools);
    layout->addWidget(m_grid, 1);
}

void TFVzorNabidka::SetFormDataSource(QAbstractItemModel *model)
{
    m_grid->setModel(model);
    if (model && model->rowCount() > 0)
        setCurrentRow(0);
}

int TFVzorNabidka::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFVzorNabidka::setCurrentRow(int row)
{
    if (!m_grid->model() || row < 0 || row >= m_grid->model()->rowCount())
        return;
    const QModelIndex i = m_grid->model()->index(row, 0);
    m_grid->setCurrentIndex(i);
    m_grid->selectRow(row);
    m_grid->scrollTo(i);
}

void TFVzorNabidka::aVyberExecute()
{
    if (currentRow() >= 0)
        accept();
}

bool TFVzorNabidka::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid chooses, as a double click does.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            aVyberExecute();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
