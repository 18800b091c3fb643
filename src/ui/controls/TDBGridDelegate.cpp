#include "ui/controls/TDBGridDelegate.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/WindowsColor.h"
#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "ui/controls/LineEditLengthGuard.h"
#include "ui/controls/TDBCurrencyEdit.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBGridLookupEditor.h"
#include "ui/controls/TDBNumberEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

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

TField *TDBGridDelegate::DropDownField(const QModelIndex &index) const
{
    TDataSet *ds = m_grid->DataSet();
    TField *f = ds ? ds->FindField(index.data(DataSetModel::FieldNameRole).toString()) : nullptr;
    if (!f || f->FieldKind() != TFieldKind::Lookup || !f->LookupDataSet()
        || m_grid->ColumnDropDown(index.column()).isEmpty())
        return nullptr;
    return f;
}

QWidget *TDBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    if (const TField *lookup = DropDownField(index))
        return new TDBGridLookupEditor(*lookup, m_grid->ColumnDropDown(index.column()),
                                       m_grid->ColumnDropDownWidth(index.column()), parent);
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
    if (auto *lookup = qobject_cast<TDBGridLookupEditor *>(editor)) {
        const TField *f = DropDownField(index);
        const TField *key = f ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
        if (key) {
            TDataSet *ds = key->DataSet();
            lookup->ShowKey(index.row() == ds->RecNo() - 1 ? key->Value() : ds->ValueAt(index.row(), key->Index()));
        }
        return;
    }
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
    if (auto *lookup = qobject_cast<TDBGridLookupEditor *>(editor)) {
        const TField *f = DropDownField(index);
        TField *key = f ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
        if (!key || !(model->flags(index) & Qt::ItemIsEditable))
            return;
        const int row = lookup->ChosenRow();
        if (row < 0) {
            // Typed text: the model finds its key (or refuses it).
            if (lookup->currentText() != index.data(Qt::DisplayRole).toString())
                model->setData(index, lookup->currentText(), Qt::EditRole);
            return;
        }
        const QVariant value = lookup->KeyAt(row);
        if (value.toString() == key->Value().toString() && !key->IsNull())
            return;
        TDataSet *ds = key->DataSet();
        try {
            if (ds->RecNo() - 1 != index.row())
                ds->SetRecNo(index.row() + 1);
            if (ds->GetState() == TDataSet::State::Browse)
                ds->Edit();
            key->SetValue(value);
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            dialogs().error(e.Message());
        }
        return;
    }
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
    if (const TDBGrid::ColumnTextFunction shown = m_grid->ColumnText(index.column())) {
        const QVariant value = index.data(Qt::EditRole);
        option->text = value.isNull() ? QString() : shown(value);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    if (m_grid->RowColor) {
        const QColor back = m_grid->RowColor(index.row());
        if (back.isValid())
            option->backgroundBrush = back;
    }
    if (m_grid->CellColor) {
        const QColor back = m_grid->CellColor(index.row(), index.column());
        if (back.isValid()) {
            option->backgroundBrush = back;
            const bool focusedCell = m_grid->hasFocus() && m_grid->currentIndex() == index;
            if (!focusedCell)
                option->state &= ~QStyle::State_Selected;
        }
    }
    if (m_grid->IsRowSelected(index.row())) {
        option->backgroundBrush = option->palette.color(QPalette::Highlight).lighter(160);
        option->font.setBold(true);
    }
    // Column and row colours are fixed; the text keeps readable on the theme's background.
    const QColor back = option->backgroundBrush.style() == Qt::NoBrush ? option->palette.color(QPalette::Base)
                                                                       : option->backgroundBrush.color();
    option->palette.setColor(QPalette::Text, ReadableText(option->palette.color(QPalette::Text), back));
}

void TDBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect button = m_grid->CellButtonRect(index.row(), index.column());
    if (button.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The text keeps clear of the button.
    QStyleOptionViewItem text = option;
    text.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton b;
    b.rect = button;
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    b.palette = option.palette;
    QStyle *style = m_grid->style();
    style->drawControl(QStyle::CE_PushButtonBevel, &b, painter, m_grid);
    if (m_grid->ColumnButton(index.column()) == TDBGrid::CellButton::DropDown) {
        QStyleOption arrow;
        arrow.rect = button.adjusted(3, 3, -3, -3);
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_grid);
    } else {
        painter->save();
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(button, Qt::AlignCenter, QStringLiteral("…"));
        painter->restore();
    }
}
