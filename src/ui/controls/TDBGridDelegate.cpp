#include "ui/controls/TDBGridDelegate.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "ui/controls/LineEditLengthGuard.h"
#include "ui/controls/TDBCurrencyEdit.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBNumberEdit.h"

#include <QLineEdit>

namespace {

bool isNumber(TFieldType t)
{
    return t == TFieldType::SmallInt || t == TFieldType::Integer || t == TFieldType::LargeInt || t == TFieldType::Float;
}

QString editText(const TField &f, const QVariant &v)
{
    switch (f.DataType()) {
    case TFieldType::Currency: return TDBCurrencyEdit::FormatAmount(v, true);
    case TFieldType::DateTime: return TField::FormatValue(f.DataType(), v);
    case TFieldType::String: return v.toString();
    default: return TDBNumberEdit::FormatNumber(&f, v);
    }
}

bool parseText(const TField &f, const QString &text, QVariant &value, QString &message)
{
    switch (f.DataType()) {
    case TFieldType::Currency: return TDBCurrencyEdit::ParseAmount(text, value, message);
    case TFieldType::DateTime: {
        message = TDBDateTimeEditEhMinMax::CheckDate(text, QDate(100, 1, 1), QDate(9999, 12, 31));
        if (!message.isEmpty())
            return false;
        QDate d;
        TDBDateTimeEditEhMinMax::ParseDate(text, d);
        const QDateTime old = f.IsNull() ? QDateTime() : f.AsDateTime();
        value = d.isValid() ? QVariant(QDateTime(d, old.isValid() ? old.time() : QTime(0, 0))) : QVariant();
        return true;
    }
    case TFieldType::String:
        try {
            value = text.isEmpty() ? QVariant() : f.Coerce(text);
            return true;
        } catch (const Exception &e) {
            message = e.Message();
            return false;
        }
    default: return TDBNumberEdit::ParseNumber(&f, text, value, message);
    }
}

} // namespace

TDBGridDelegate::TDBGridDelegate(TDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

TField *TDBGridDelegate::EditedField(const QModelIndex &index) const
{
    TDataSet *ds = m_grid->DataSet();
    TField *f = ds ? ds->FindField(index.data(DataSetModel::FieldNameRole).toString()) : nullptr;
    if (!f || f->FieldKind() == TFieldKind::Lookup || f->DataType() == TFieldType::Boolean)
        return nullptr;
    return f;
}

QWidget *TDBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const TField *f = EditedField(index);
    if (!f)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (f->DataType() == TFieldType::Currency || isNumber(f->DataType()))
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (f->DataType() == TFieldType::String && f->Size() > 0) {
        editor->setMaxLength(f->Size());
        new LineEditLengthGuard(editor, [message = f->TooLongMessage()] { return message; });
    }
    return editor;
}

void TDBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    const TField *f = EditedField(index);
    if (!line || !f) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    TDataSet *ds = f->DataSet();
    const QVariant v = index.row() == ds->RecNo() - 1 ? f->Value() : ds->ValueAt(index.row(), f->Index());
    line->setText(editText(*f, v));
}

void TDBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    const TField *f = EditedField(index);
    if (!line || !f) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (!line->isModified())
        return;
    QVariant value;
    QString message;
    if (!parseText(*f, line->text(), value, message)) {
        dialogs().error(message);
        return;
    }
    model->setData(index, value, Qt::EditRole);
}

void TDBGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor text = m_grid->ColumnColor(index.column());
    if (text.isValid())
        option->palette.setColor(QPalette::Text, text);
    if (m_grid->RowColor) {
        const QColor back = m_grid->RowColor(index.row());
        if (back.isValid())
            option->backgroundBrush = back;
    }
    if (m_grid->CellColor) {
        const QColor back = m_grid->CellColor(index.row(), index.column());
        if (back.isValid())
            option->backgroundBrush = back;
    }
    if (m_grid->IsRowSelected(index.row())) {
        option->backgroundBrush = option->palette.color(QPalette::Highlight).lighter(160);
        option->font.setBold(true);
    }
}
