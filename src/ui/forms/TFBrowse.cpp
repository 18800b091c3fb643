#include "ui/forms/TFBrowse.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/filter/TFDialogJednoduchyFiltr.h"
#include "ui/filter/TFFormFiltrQ.h"
#include "ui/forms/FormRoutines.h"
#include "ui/controls/ToolBarAccessKey.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QAction *newAction(QObject *owner, const char *name, const QString &text, const QKeySequence &key = {})
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

QPushButton *newButton(QWidget *owner, const char *name, QAction *action)
{
    auto *b = new QPushButton(action->text(), owner);
    b->setObjectName(QLatin1String(name));
    // Enter in the window's boxes must not press these.
    b->setAutoDefault(false);
    b->setDefault(false);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}
} // namespace

TFBrowse::TFBrowse(QWidget *owner) : QDialog(owner)
{
    resize(780, 500);
    setSizeGripEnabled(true);

    m_navigator = new TDBNavigator(nullptr, TDBNavigator::AllButtons(), this);
    m_navigator->setObjectName(QStringLiteral("tbarNavigator"));
    // The grid's keys move and edit; the letters stay for the captions of the edit page.
    m_navigator->SetAccessKeys(false);
    tbDelete()->setObjectName(QStringLiteral("tbDelete"));
    tbRefresh()->setObjectName(QStringLiteral("tbRefresh"));
    tbDelete()->BeforeAction = [this](TDBNavToolBtn &b, bool &suppress) { tbDeleteBeforeAction(b, suppress); };
    tbRefresh()->BeforeAction = [this](TDBNavToolBtn &b, bool &suppress) { tbRefreshBeforeAction(b, suppress); };

    m_aVyber = newAction(this, "aKonecsVyberem", QStringLiteral("&Konec s výběrem"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_aStorno = newAction(this, "aStorno", QStringLiteral("&Storno"));
    m_aFiltr = newAction(this, "aFiltr", QStringLiteral("Sestavit &filtr..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    m_aFiltrZapVyp = newAction(this, "aFiltrZapVyp", QStringLiteral("&Zapnout / vypnout filtr"), QKeySequence(Qt::CTRL | Qt::Key_L));
    m_aFiltrZapVyp->setCheckable(true);
    m_aJednoduchy = newAction(this, "aJednoduchyFiltr", QStringLiteral("&Jednoduchý filtr"), QKeySequence(Qt::CTRL | Qt::Key_J));
    m_aVzestupne = newAction(this, "aSetriditVzestupne", QStringLiteral("Setřídit &vzestupně"));
    m_aSestupne = newAction(this, "aSetriditSestupne", QStringLiteral("Se&třídit sestupně"));
    m_aNajdi = newAction(this, "aNajdi", QStringLiteral("&Najdi"), QKeySequence(Qt::Key_F3));
    addActions({m_aVyber, m_aStorno, m_aFiltr, m_aFiltrZapVyp, m_aJednoduchy, m_aVzestupne, m_aSestupne, m_aNajdi});

    connect(m_aVyber, &QAction::triggered, this, [this] { KonecsVyberemExecute(); });
    connect(m_aStorno, &QAction::triggered, this, [this] { StornoExecute(); });
    connect(m_aFiltr, &QAction::triggered, this, [this] {
        TFFormFiltr *f = CreateFiltr();
        SetFormXY(m_grid, f);
        f->show();
        f->raise();
        f->activateWindow();
    });
    connect(m_aFiltrZapVyp, &QAction::triggered, this, [this] { OnFiltrExecute(); });
    connect(m_aJednoduchy, &QAction::triggered, this, [this] { JednoduchyFiltr(m_grid->SelectedIndex()); });
    connect(m_aVzestupne, &QAction::triggered, this, [this] { Guarded([this] { ASetridit(m_grid, false); }); });
    connect(m_aSestupne, &QAction::triggered, this, [this] { Guarded([this] { ASetridit(m_grid, true); }); });
    connect(m_aNajdi, &QAction::triggered, this, [this] { Guarded([this] { ANajdi(this, m_grid, m_grid->SelectedIndex()); }); });

    m_filtrBar = new QToolBar(this);
    m_filtrBar->setObjectName(QStringLiteral("tbarFiltr"));
    m_filtrBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_filtrBar->addActions({m_aFiltr, m_aFiltrZapVyp, m_aJednoduchy});
    m_filtrBar->addSeparator();
    m_filtrBar->addActions({m_aVzestupne, m_aSestupne, m_aNajdi});
    // Commands without a shortcut keep their access keys on the bar.
    keepAccessKey(m_aVzestupne);
    keepAccessKey(m_aSestupne);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_prehled = new QWidget(m_pages);
    m_prehled->setObjectName(QStringLiteral("TSPrehled"));
    m_edit = new QWidget(m_pages);
    m_edit->setObjectName(QStringLiteral("TSEdit"));
    m_pages->addTab(m_prehled, QStringLiteral("Pře&hled"));
    m_pages->addTab(m_edit, QStringLiteral("&Editace"));
    m_pages->setTabVisible(1, false);

    m_grid = new TDBGrid(m_prehled);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    auto *prehledLayout = new QVBoxLayout(m_prehled);
    prehledLayout->setContentsMargins(0, 0, 0, 0);
    prehledLayout->addWidget(m_grid);

    m_btnVyber = newButton(this, "btnKonecsVyberem", m_aVyber);
    m_btnStorno = newButton(this, "btnStorno", m_aStorno);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    m_lStav = new QLabel(m_status);
    m_lFiltr = new QLabel(m_status);
    m_lFiltr->setObjectName(QStringLiteral("lFiltr"));
    m_lPocet = new QLabel(m_status);
    m_lFiltr->setTextFormat(Qt::PlainText); // the condition text as typed or stored
    m_status->addWidget(m_lStav);
    m_status->addWidget(m_lFiltr, 1);
    m_status->addPermanentWidget(m_lPocet);

    // The navigator and the filter bar one above the other: neither is cut in a narrow window.
    auto *bars = new QVBoxLayout;
    bars->setSpacing(0);
    bars->addWidget(m_navigator);
    bars->addWidget(m_filtrBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnVyber);
    buttons->addWidget(m_btnStorno);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(bars);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    ApplyStyles();
    UpdateStatus();
}

TFBrowse::~TFBrowse()
{
    for (const auto &c : m_connections)
        disconnect(c);
}

TDBNavToolBtn *TFBrowse::tbDelete() const { return m_navigator->Action(TDBNavToolBtn::Button::Delete); }

TDBNavToolBtn *TFBrowse::tbRefresh() const { return m_navigator->Action(TDBNavToolBtn::Button::Refresh); }

TDataSet *TFBrowse::DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

void TFBrowse::SetFormDataSource(TDataSource *source)
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_grid->SetDataSource(source);
    m_navigator->SetDataSource(source);
    if (source) {
        m_connections << connect(source, &TDataSource::stateChanged, this, [this] {
            UpdateStatus();
            DataSourceStateChange();
        });
        m_connections << connect(source, &TDataSource::dataChanged, this, [this](TField *field) {
            if (!field)
                UpdateStatus();
        });
    }
    if (m_filtr)
        m_filtr->SetDataSet(DataSet());
    NastavBtnZapVyp();
}

void TFBrowse::SetFormStyle(int style)
{
    m_formStyle = style == fsVyber ? fsVyber : fsPrehled;
    ApplyStyles();
}

void TFBrowse::SetNavigatorStyle(int style)
{
    m_navigatorStyle = style >= nsPlny && style <= nsNabidka ? style : nsPlny;
    ApplyStyles();
}

bool TFBrowse::NavigatorShows(int button) const
{
    using B = TDBNavToolBtn::Button;
    const auto b = B(button);
    if (m_navigatorStyle == nsPlny)
        return true;
    return b == B::First || b == B::Prior || b == B::Next || b == B::Last || b == B::Refresh;
}

void TFBrowse::ApplyStyles()
{
    for (TDBNavToolBtn *a : m_navigator->Actions())
        a->setVisible(NavigatorShows(int(a->NavButton())));
    const bool vyber = m_formStyle == fsVyber;
    m_aVyber->setVisible(vyber);
    m_btnVyber->setVisible(vyber);
    m_aStorno->setText(vyber ? QStringLiteral("&Storno") : QStringLiteral("&Zavřít"));
    m_btnStorno->setText(m_aStorno->text());
}

void TFBrowse::ShowPrehled() { m_pages->setCurrentWidget(m_prehled); }

void TFBrowse::ShowEdit()
{
    if (m_pages->isTabVisible(m_pages->indexOf(m_edit)))
        m_pages->setCurrentWidget(m_edit);
}

bool TFBrowse::Guarded(const std::function<void()> &operation)
{
    try {
        operation();
        return true;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
    }
    return false;
}

void TFBrowse::KeepRecord(const std::function<void()> &operation)
{
    TDataSet *ds = DataSet();
    const TDataSet::Bookmark mark = ds && ds->Active() ? ds->GetBookmark() : TDataSet::Bookmark{};
    operation();
    if (ds && ds->BookmarkValid(mark))
        ds->GotoBookmark(mark);
}

void TFBrowse::KonecsVyberemExecute()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    if (!Guarded([ds] { ds->CheckBrowseMode(); }) || ds->IsEmpty())
        return;
    accept();
}

void TFBrowse::StornoExecute()
{
    TDataSet *ds = DataSet();
    if (ds && (ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert)) {
        if (ds->Modified() && !dialogs().questionYesNo(QStringLiteral("Záznam byl změněn.\r\nZrušit provedené změny?")))
            return;
        if (!Guarded([ds] { ds->Cancel(); }))
            return;
    }
    QDialog::reject();
}

void TFBrowse::reject() { StornoExecute(); }

void TFBrowse::DBGrid1DblClick()
{
    if (m_formStyle == fsVyber)
        KonecsVyberemExecute();
}

TFFormFiltr *TFBrowse::NewFiltr() { return new TFFormFiltrQ(this); }

TFFormFiltr *TFBrowse::CreateFiltr()
{
    if (!m_filtr) {
        m_filtr = NewFiltr();
        m_filtr->setObjectName(QStringLiteral("FormFiltr"));
        m_filtr->SetDataSet(DataSet());
        m_filtr->SetGrid(m_grid);
        connect(m_filtr, &TFFormFiltr::filterChanged, this, [this] { NastavBtnZapVyp(); });
    }
    return m_filtr;
}

void TFBrowse::DestroyFiltr()
{
    delete m_filtr.data();
    m_filtr = nullptr;
    NastavBtnZapVyp();
}

void TFBrowse::OnFiltrExecute()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    Guarded([&] {
        KeepRecord([&] {
            if (m_filtr && m_filtr->FiltrAktivni())
                m_filtr->SetFiltr(false);
            else if (ds->Filtered())
                ds->SetFiltered(false);
            else if (m_filtr && !m_filtr->ConditionText().trimmed().isEmpty())
                m_filtr->SetFiltr(true);
            else
                m_aFiltr->trigger();
        });
    });
    NastavBtnZapVyp();
}

void TFBrowse::JednoduchyFiltr(int column)
{
    if (column < 0)
        return;
    Guarded([&] { AJednoduchyFiltr(this, m_grid, column, CreateFiltr()); });
    NastavBtnZapVyp();
}

void TFBrowse::NastavBtnZapVyp()
{
    TDataSet *ds = DataSet();
    const bool open = ds && ds->Active();
    const bool on = (m_filtr && m_filtr->FiltrAktivni()) || (ds && ds->Filtered());
    m_aFiltr->setEnabled(ds != nullptr);
    m_aFiltrZapVyp->setEnabled(open);
    m_aFiltrZapVyp->setChecked(on);
    m_aJednoduchy->setEnabled(open);
    m_aVzestupne->setEnabled(open);
    m_aSestupne->setEnabled(open);
    m_aNajdi->setEnabled(open);
    UpdateStatus();
}

void TFBrowse::UpdateStatus()
{
    TDataSet *ds = DataSet();
    QString stav = QStringLiteral("Zavřeno");
    if (ds && ds->Active()) {
        switch (ds->GetState()) {
        case TDataSet::State::Edit: stav = QStringLiteral("Editace"); break;
        case TDataSet::State::Insert: stav = QStringLiteral("Vkládání"); break;
        default: stav = QStringLiteral("Prohlížení"); break;
        }
    }
    m_lStav->setText(stav);
    QString filtr;
    if (m_filtr && m_filtr->FiltrAktivni())
        filtr = QStringLiteral("Filtr: ")
            + (m_filtr->Popis().isEmpty() ? m_filtr->ConditionText().simplified() : m_filtr->Popis());
    else if (ds && ds->Filtered())
        filtr = ds->FilterText().isEmpty() ? QStringLiteral("Filtr zapnut")
                                           : QStringLiteral("Filtr: ") + ds->FilterText().simplified();
    m_lFiltr->setText(filtr);
    m_lPocet->setText(ds && ds->Active() ? QStringLiteral("Záznamů: %1").arg(ds->RecordCount()) : QString());
}

void TFBrowse::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    NastavBtnZapVyp();
    if (m_pages->currentWidget() == m_prehled)
        m_grid->setFocus();
}

bool TFBrowse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
            DBGrid1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
