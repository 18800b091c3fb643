#pragma once

#include <QLineEdit>
#include <optional>

// Integer box that may be left empty (spin-like: Up and Down step by one).
class TIntegerEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TIntegerEdit(QWidget *parent = nullptr);
    std::optional<qint64> Value() const; // none when empty or not a number
    void SetValue(qint64 v);
    bool IsEmpty() const { return text().trimmed().isEmpty(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
