#pragma once

#include "ui/controls/TDBNavToolBtn.h"

#include <QList>
#include <QToolBar>

// A tool bar of navigator commands on one data source.
class TDBNavigator : public QToolBar
{
    Q_OBJECT
public:
    using Button = TDBNavToolBtn::Button;

    explicit TDBNavigator(TDataSource *source, const QList<Button> &buttons = AllButtons(), QWidget *parent = nullptr);

    static QList<Button> AllButtons();
    TDBNavToolBtn *Action(Button b) const; // nullptr when not on the bar
    const QList<TDBNavToolBtn *> &Actions() const { return m_actions; }
    void SetDataSource(TDataSource *source);
    // The buttons show their captions' access keys (on at creation); a window with more captions
    // than letters turns them off and leaves the moves to its grid's keys. Call after the captions
    // are final.
    void SetAccessKeys(bool on);
    bool AccessKeys() const { return m_accessKeys; }

private:
    QList<TDBNavToolBtn *> m_actions;
    bool m_accessKeys = false;
};
