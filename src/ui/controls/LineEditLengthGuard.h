#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;

// Keeps text that arrives whole (paste by key or context menu, drop) within a line edit's maximum
// length: where QLineEdit would cut such text silently, it is refused with a message instead. Typing
// stops at the maximum length as usual. The guard is the edit's child and filters its events (and
// the keys and the menu of the combo box the edit belongs to).
class LineEditLengthGuard : public QObject
{
    Q_OBJECT
public:
    // message: the refusal shown (e.g. the field's TooLongMessage()).
    LineEditLengthGuard(QLineEdit *edit, std::function<QString()> message);

    // Whether text put in place of the selection fits; false after showing the message.
    bool Accepts(const QString &inserted) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Paste() const;
    QPointer<QLineEdit> m_edit;
    const QObject *m_watched;          // identity only
    const QObject *m_combo = nullptr; // the combo box of the edit, if any; identity only
    std::function<QString()> m_message;
};
