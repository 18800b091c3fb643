#include "ui/dialogs/TFNabidkaPredek.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/WindowPlacement.h"
#include "ui/controls/ToolBarAccessKey.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QToolBar>

TFNabidkaPredek::TFNabidkaPredek(TDataSet *dataSet, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_source(new TDataSource(dataSet, this)), m_panel(new QFrame(this)), m_grid(new TDBGrid(m_panel)),
      m_tools(new QToolBar(m_panel)), m_ok(new QAction(QStringLiteral("&OK"), this)),
      m_storno(new QAction(QStringLiteral("&Storno"), this)), m_nic(new QAction(QStringLiteral("&Nic"), this))
{
    resize(392, 220);
    setProperty(WindowPlacement::kNoPlacement, true); // ZobrazPod places it under its control
    m_panel->setObjectName(QStringLiteral("Panel2"));
    m_panel->setFrameShape(QFrame::Box);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->SetDataSource(m_source);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setTabKeyNavigation(false);
    m_grid->installEventFilter(this);
    m_grid->KeyPress = [this](int, const QString &text) { return Hledej(text); };
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { Zavri(Vybrano); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { UpravSirku(); });

    m_tools->setObjectName(QStringLiteral("TBXToolbar1"));
    m_tools->setOrientation(Qt::Vertical);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_ok->setObjectName(QStringLiteral("tbOk"));
    m_storno->setObjectName(QStringLiteral("tbStorno"));
    m_nic->setObjectName(QStringLiteral("tbNic"));
    for (QAction *a : {m_ok, m_storno, m_nic})
        keepAccessKey(a);
    m_tools->addAction(m_ok);
    m_tools->addAction(m_storno);
    m_tools->addSeparator();
    m_tools->addAction(m_nic);
    connect(m_ok, &QAction::triggered, this, [this] { Zavri(Vybrano); });
    connect(m_storno, &QAction::triggered, this, [this] { Zavri(Zruseno); });
    connect(m_nic, &QAction::triggered, this, [this] { Zavri(Nic); });

    auto *pl = new QHBoxLayout(m_panel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    pl->addWidget(m_grid, 1);
    pl->addWidget(m_tools);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_panel);
}

TFNabidkaPredek::~TFNabidkaPredek() = default;

QRect TFNabidkaPredek::Poloha(const QRect &work, const QRect &anchor, const QSize &size)
{
    QRect r(anchor.left(), anchor.top() + anchor.height() + 1, size.width(), size.height());
    if (work.width() < r.width())
        r.setWidth(work.width());
    if (r.right() > work.right())
        r.moveLeft(work.right() - r.width() + 1);
    if (r.left() < work.left())
        r.moveLeft(work.left());
    const int above = anchor.top() - work.top();
    const int below = work.bottom() + 1 - anchor.top() - anchor.height();
    if (r.bottom() > work.bottom() && above > below)
        r.moveTop(anchor.top() - r.height());
    if (r.top() < work.top()) {
        r.setHeight(r.height() - (work.top() - r.top()));
        r.moveTop(work.top());
    }
    if (r.bottom() > work.bottom())
        r.setBottom(work.bottom());
    return r;
}

int TFNabidkaPredek::GetSirka() const
{
    const QHeaderView *h = m_grid->horizontalHeader();
    int w = 0;
    for (int c = 0; c < qMin(2, h->count()); ++c)
        w += h->sectionSize(c);
    w += m_grid->width() - m_grid->viewport()->width();
    w += m_tools->sizeHint().width();
    return w + 3;
}

void TFNabidkaPredek::UpravSirku()
{
    if (isVisible())
        resize(GetSirka(), height());
}

int TFNabidkaPredek::ZobrazPod(QWidget *anchor)
{
    if (!anchor)
        return ZobrazPod(QRect(), nullptr);
    return ZobrazPod(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), anchor->screen());
}

int TFNabidkaPredek::ZobrazPod(const QRect &anchor, const QScreen *screen)
{
    resize(GetSirka(), height());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (anchor.isValid()) {
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        setGeometry(Poloha(work, anchor, size()));
    }
    m_odpoved = Zruseno;
    m_hledani.clear();
    QEventLoop loop;
    connect(this, &TFNabidkaPredek::hidden, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    if (isVisible())
        loop.exec();
    return m_odpoved;
}

void TFNabidkaPredek::Zavri(int odpoved)
{
    m_odpoved = odpoved;
    hide();
}

void TFNabidkaPredek::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    resize(GetSirka(), height());
    m_grid->setFocus(Qt::PopupFocusReason);
    if (!FKlavesa.isNull()) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(FKlavesa));
        QApplication::sendEvent(m_grid, &key);
    }
}

void TFNabidkaPredek::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

bool TFNabidkaPredek::event(QEvent *event)
{
    // Another window became active: close as a drop-down list does, the answer unchanged.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        Zavri(Zruseno);
        return true;
    }
    return QWidget::event(event);
}

bool TFNabidkaPredek::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            Zavri(Vybrano);
            return true;
        case Qt::Key_Escape:
            Zavri(Zruseno);
            return true;
        case Qt::Key_Backspace:
            if (!m_hledani.isEmpty()) {
                m_hledani.chop(1);
                if (!m_hledani.isEmpty())
                    Hledej(QString());
            }
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFNabidkaPredek::Hledej(const QString &text)
{
    TDataSet *ds = m_source->DataSet();
    const int column = m_grid->SelectedIndex();
    if (!ds || !ds->Active() || column < 0)
        return false;
    if (column != m_hledaniSloupec) {
        m_hledani.clear();
        m_hledaniSloupec = column;
    }
    const QString hledani = m_hledani + text;
    const QString field = m_grid->ColumnFieldName(column);
    const TField *f = ds->FindField(field);
    if (!f)
        return false;
    if (ds->Locate(field, hledani, TDataSet::CaseInsensitive | TDataSet::PartialKey))
        m_hledani = hledani;
    else
        QApplication::beep();
    return true;
}

void TFNabidkaPredek::ZvyraznitAktualniRadek()
{
    m_grid->CellColor = [this](int position, int) {
        const TDataSet *ds = m_source->DataSet();
        return ds && ds->RecNo() - 1 == position ? QColor(247, 243, 255) : QColor();
    };
}
