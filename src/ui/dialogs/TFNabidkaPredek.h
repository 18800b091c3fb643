#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QFrame;
class QScreen;
class QToolBar;
class TDataSet;
class TDataSource;
class TDBGrid;

// Drop-down picker: a borderless window over a grid of a code table that opens right under the
// cell being edited and behaves like a drop-down list (it closes when another window becomes
// active). ZobrazPod waits for it and returns one of the answers. The grid's current record is
// the choice; the caller reads it from the dataset. Typing in the grid searches the selected
// column incrementally; FKlavesa, when set before ZobrazPod, is typed into it at the start.
class TFNabidkaPredek : public QWidget
{
    Q_OBJECT
public:
    enum Odpoved { Vybrano = 1, Zruseno = 2, Nic = 7 };

    TFNabidkaPredek(TDataSet *dataSet, QWidget *owner = nullptr);
    ~TFNabidkaPredek() override;

    // Positions the window under the anchor, shows it, waits until it is hidden, returns the answer.
    int ZobrazPod(QWidget *anchor);
    // The same under a rectangle in screen coordinates (a grid cell without an editor).
    int ZobrazPod(const QRect &anchor, const QScreen *screen);
    // The window's geometry under an anchor (screen coordinates) in the work area.
    static QRect Poloha(const QRect &work, const QRect &anchor, const QSize &size);
    // The client width the window needs: the first two grid columns, the grid's frame, the tool bar, 3.
    virtual int GetSirka() const;

    TDBGrid *DBGridEh1() const { return m_grid; }
    QAction *tbOk() const { return m_ok; }
    QAction *tbStorno() const { return m_storno; }
    QAction *tbNic() const { return m_nic; }
    int Odpoved() const { return m_odpoved; }
    // Closes with an answer.
    void Zavri(int odpoved);

    // The starting key (0: none).
    QChar FKlavesa;
    // The incremental search typed so far.
    const QString &Hledani() const { return m_hledani; }

protected:
    // Paints the current row in the picker's colour (descendants that want it).
    void ZvyraznitAktualniRadek();
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void hidden();

private:
    bool Hledej(const QString &text);
    void UpravSirku();

    TDataSource *m_source;
    QFrame *m_panel;
    TDBGrid *m_grid;
    QToolBar *m_tools;
    QAction *m_ok, *m_storno, *m_nic;
    int m_odpoved = Zruseno;
    QString m_hledani;
    int m_hledaniSloupec = -1;
};
