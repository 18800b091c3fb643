#pragma once

#include "ui/filter/TFFormFiltr.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class TDataSet;
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TDBNavToolBtn;


// Browse window over one data source: the overview page TSPrehled with the grid DBGrid1, the edit
// page TSEdit (hidden here, shown by TFBrowseEdit), the navigator tbarNavigator, the filter tool bar,
// a status bar (state, filter, record count) and the finishing buttons.
//
// Form style fsVyber picks a record: Enter or a double click in the grid ends with the current
// record chosen (KonecsVyberemExecute, result Accepted); Esc cancels (StornoExecute). The
// navigator always holds every command; its style decides which of them are shown. The navigator
// items tbDelete and tbRefresh call the virtual tbDeleteBeforeAction / tbRefreshBeforeAction first,
// which may suppress their own action.
class TFBrowse : public QDialog
{
    Q_OBJECT
public:
    enum TFormStyle { fsPrehled = 0, fsVyber = 1 };
    // nsPlny every command, nsProhlizeni moving and refresh, nsNabidka moving and refresh of a picker.
    enum TNavigatorStyle { nsPlny = 0, nsProhlizeni = 1, nsNabidka = 2 };

    explicit TFBrowse(QWidget *owner = nullptr);
    ~TFBrowse() override;

    virtual void SetFormDataSource(TDataSource *source);
    TDataSource *GetFormDataSource() const { return m_source; }
    TDataSet *DataSet() const;

    void SetFormStyle(int style);
    int GetFormStyle() const { return m_formStyle; }
    void SetNavigatorStyle(int style);
    int GetNavigatorStyle() const { return m_navigatorStyle; }

    QTabWidget *PageControl1() const { return m_pages; }
    QWidget *TSPrehled() const { return m_prehled; }
    QWidget *TSEdit() const { return m_edit; }
    TDBGrid *DBGrid1() const { return m_grid; }
    TDBNavigator *tbarNavigator() const { return m_navigator; }
    TDBNavToolBtn *tbDelete() const;
    TDBNavToolBtn *tbRefresh() const;
    QToolBar *tbarFiltr() const { return m_filtrBar; }
    QStatusBar *StatusBar1() const { return m_status; }
    QLabel *lStav() const { return m_lStav; }
    QLabel *lFiltr() const { return m_lFiltr; }
    QLabel *lPocet() const { return m_lPocet; }
    QPushButton *btnKonecsVyberem() const { return m_btnVyber; }
    QPushButton *btnStorno() const { return m_btnStorno; }

    QAction *aKonecsVyberem() const { return m_aVyber; }
    QAction *aStorno() const { return m_aStorno; }
    QAction *aFiltr() const { return m_aFiltr; }
    QAction *aFiltrZapVyp() const { return m_aFiltrZapVyp; }
    QAction *aJednoduchyFiltr() const { return m_aJednoduchy; }
    QAction *aSetriditVzestupne() const { return m_aVzestupne; }
    QAction *aSetriditSestupne() const { return m_aSestupne; }
    QAction *aNajdi() const { return m_aNajdi; }

    // Ends with the current record chosen; a pending change is posted first (an error keeps the
    // window open). Nothing happens without a current record.
    virtual void KonecsVyberemExecute();
    // Ends without a choice; a pending change is cancelled, after a question when it changed something.
    virtual void StornoExecute();

    // The filter window over the window's dataset and grid, created when there is none.
    TFFormFiltr *CreateFiltr();
    TFFormFiltr *GetFiltr() { return CreateFiltr(); }
    bool FiltrExists() const { return m_filtr != nullptr; }
    void DestroyFiltr();
    // Brings the filter buttons and the status bar in line with the filter.
    virtual void NastavBtnZapVyp();
    // Switches the filter off when on; otherwise on, or shows the filter window when it has no condition.
    virtual void OnFiltrExecute();
    // Simple filter of one grid column through the filter window.
    virtual void JednoduchyFiltr(int column);

    void ShowPrehled();
    void ShowEdit();

    void reject() override;

protected:
    // The filter window CreateFiltr makes; the default filters a query on the server and other
    // datasets on their loaded rows.
    virtual TFFormFiltr *NewFiltr();
    virtual void tbDeleteBeforeAction(TDBNavToolBtn &, bool &suppress) { Q_UNUSED(suppress); }
    virtual void tbRefreshBeforeAction(TDBNavToolBtn &, bool &suppress) { Q_UNUSED(suppress); }
    // Double click and Enter in the grid; the default chooses in form style fsVyber.
    virtual void DBGrid1DblClick();
    // Which navigator commands the style shows.
    virtual bool NavigatorShows(int button) const;
    // Called on every change of the data source's state.
    virtual void DataSourceStateChange() {}

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs an operation, showing its error instead of letting it out of an event handler.
    bool Guarded(const std::function<void()> &operation);
    // Restores the current record after a change of the rows when it is still there.
    void KeepRecord(const std::function<void()> &operation);

private:
    void ApplyStyles();
    void UpdateStatus();

    QPointer<TDataSource> m_source;
    int m_formStyle = fsPrehled;
    int m_navigatorStyle = nsPlny;
    QTabWidget *m_pages;
    QWidget *m_prehled, *m_edit;
    TDBGrid *m_grid;
    TDBNavigator *m_navigator;
    QToolBar *m_filtrBar;
    QStatusBar *m_status;
    QLabel *m_lStav, *m_lFiltr, *m_lPocet;
    QPushButton *m_btnVyber, *m_btnStorno;
    QAction *m_aVyber, *m_aStorno, *m_aFiltr, *m_aFiltrZapVyp, *m_aJednoduchy, *m_aVzestupne, *m_aSestupne, *m_aNajdi;
    QPointer<TFFormFiltr> m_filtr;
    QList<QMetaObject::Connection> m_connections;
};
