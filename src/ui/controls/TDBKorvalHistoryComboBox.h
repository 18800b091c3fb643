#pragma once

#include "ui/controls/TDBKorvalCustomHistoryComboBox.h"

#include <QPointer>

class TKorvalJvFormPlacement;
class TKorvalJvIniLink;

// The data-aware combo box with a history of the values last entered, most recent first, kept in
// the placement store of the window (section HistoryID, entries "Item0", "Item1", …). A value
// goes to the top when the box is left; the same value in another letter case is replaced. A
// changed history is written to the store at once.
class TDBKorvalHistoryComboBox : public TDBKorvalCustomHistoryComboBox
{
    Q_OBJECT
public:
    explicit TDBKorvalHistoryComboBox(QWidget *parent = nullptr);
    ~TDBKorvalHistoryComboBox() override;

    bool HistoryClearItems() const { return m_clearItems; }
    void SetHistoryClearItems(bool on) { m_clearItems = on; }
    const QString &HistoryID() const { return m_historyId; }
    void SetHistoryID(const QString &id) { m_historyId = id; }
    bool HistoryReadOnly() const { return m_readOnlyHistory; }
    void SetHistoryReadOnly(bool on) { m_readOnlyHistory = on; }
    int HistorySize() const { return m_size; }
    void SetHistorySize(int size) { m_size = size; }
    TKorvalJvFormPlacement *Placement() const;
    void SetPlacement(TKorvalJvFormPlacement *placement);

    void AddHistory(const QString &value);
    void LoadHistory();
    void SaveHistory();
    QString GetHistorySection() const;
    QStringList History() const;

protected:
    void DoExit() override;

private:
    bool m_clearItems = false;
    QString m_historyId;
    bool m_readOnlyHistory = false;
    int m_size = 0;
    bool m_nacita = false; // the history is being loaded: nothing to save
    TKorvalJvIniLink *FIniLink;
};
