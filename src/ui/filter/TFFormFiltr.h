#pragma once

#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGrid.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDataSet;
class TDBGrid;

// Filter window over a dataset: a condition text box and a switch. Switched on, the dataset is
// restricted to the rows that meet the condition (the condition language: column names, literals,
// comparisons, LIKE, IS NULL, AND/OR/NOT, dates as #d.M.yyyy#). A text the parser refuses is shown
// through dialogs() and nothing changes. This class filters the loaded rows; TFFormFiltrQ asks
// the server. Shown without blocking.
class TFFormFiltr : public QDialog
{
    Q_OBJECT
public:
    explicit TFFormFiltr(QWidget *owner = nullptr);

    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const { return m_dataSet; }
    // The grid and the interval check box the window works with.
    void SetGrid(TDBGrid *grid) { m_grid = grid; }
    TDBGrid *Grid() const { return m_grid; }
    void SetCheckBox(QCheckBox *box) { m_checkBox = box; }
    QCheckBox *CheckBox() const { return m_checkBox; }
    // The condition comes from the date interval: switching the filter off here also unchecks the
    // check box (without its click).
    void SetZIntervalu(bool on) { m_zIntervalu = on; }
    bool ZIntervalu() const { return m_zIntervalu; }

    QPlainTextEdit *Podminka() const { return m_text; }
    QString ConditionText() const;
    void SetConditionText(const QString &text);
    // The condition in words, for a filter the program built: shown instead of the condition
    // text until the condition changes.
    void SetPopis(const QString &popis) { m_popis = popis; }
    QString Popis() const { return m_popis; }
    QPushButton *HelpBtn() const { return m_help; }

    // Switches the filter on (true) or off; the dataset is open afterwards. Returns whether the
    // filter is active (on with a non-empty condition that was applied).
    bool SetFiltr(bool on);
    bool FiltrAktivni() const { return m_active; }

signals:
    void filterChanged(bool active);

protected:
    // Restricts the dataset to the condition (throws EConditionError or a database error, leaving
    // the dataset as it was), or lifts the restriction.
    virtual void ApplyCondition(const QString &text);
    virtual void RemoveCondition();

private:
    void SetActive(bool on);
    QPointer<TDataSet> m_dataSet;
    QPointer<TDBGrid> m_grid;
    QPointer<QCheckBox> m_checkBox;
    QPlainTextEdit *m_text;
    QString m_popis;
    QLabel *m_state;
    QPushButton *m_on, *m_off, *m_help, *m_close;
    bool m_active = false;
    bool m_zIntervalu = false;
};
