#include "ui/filter/TIntegerEdit.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

TIntegerEdit::TIntegerEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\s*-?\\d{0,18}\\s*$")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::optional<qint64> TIntegerEdit::Value() const
{
    bool ok = false;
    const qint64 v = text().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

void TIntegerEdit::SetValue(qint64 v) { setText(QString::number(v)); }

void TIntegerEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        SetValue(Value().value_or(0) + (event->key() == Qt::Key_Up ? 1 : -1));
        return;
    }
    QLineEdit::keyPressEvent(event);
}
