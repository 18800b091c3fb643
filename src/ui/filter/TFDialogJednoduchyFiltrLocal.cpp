#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"

#include "app/Currency.h"
#include "app/Dialogs.h"
#include "data/condition/EConditionError.h"
#include "data/dataset/TDataSet.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/DataSetFilter.h"

#include <QComboBox>

TFDialogJednoduchyFiltrLocal::TFDialogJednoduchyFiltrLocal(QWidget *owner) : TFDialogJednoduchyFiltr(owner) {}

void TFDialogJednoduchyFiltrLocal::CreateEditors(TFieldType fieldType)
{
    TFDialogJednoduchyFiltr::CreateEditors(fieldType);
    if (fieldType == TFieldType::String && FOperator) {
        FOperator->removeItem(FOperator->findText(QStringLiteral("Končí")));
        FOperator->setCurrentIndex(1);
    }
}

QString TFDialogJednoduchyFiltrLocal::DateLiteral(const QDate &d)
{
    return d.toString(QStringLiteral("'#'MM'/'dd'/'yyyy' 00:00:00#'"));
}

QString TFDialogJednoduchyFiltrLocal::BuildCondition() const
{
    if (FFieldType != TFieldType::DateTime)
        return TFDialogJednoduchyFiltr::BuildCondition();
    const QString &f = FFieldName;
    const QVariant v = GetValue();
    if (!v.isValid() || v.isNull())
        return QStringLiteral("%1 is null").arg(f);
    const QDate d = v.toDateTime().date();
    const int i = FOperator ? FOperator->currentIndex() : 1;
    if (i == 0)
        return QStringLiteral("%1 < %2").arg(f, DateLiteral(d.addDays(1)));
    if (i == 2)
        return QStringLiteral("%1 >= %2").arg(f, DateLiteral(d));
    return QStringLiteral("(%1 >= %2) and (%1 < %3)").arg(f, DateLiteral(d), DateLiteral(d.addDays(1)));
}

bool TFDialogJednoduchyFiltrLocal::Execute(QWidget *owner, const QString &caption, const QString &prompt,
                                           const QString &fieldName, TFieldType fieldType, QVariant &value,
                                           QString &condition)
{
    return ExecuteAs<TFDialogJednoduchyFiltrLocal>(owner, caption, prompt, fieldName, fieldType, value, condition);
}

bool AJednoduchyFiltrLocal(QWidget *owner, TDBGrid *grid, int column)
{
    TDataSet *ds = grid ? grid->DataSet() : nullptr;
    TField *field = ds ? ds->FindField(grid->ColumnFieldName(column)) : nullptr;
    if (!field)
        return false;
    QVariant value;
    QString condition;
    if (!TFDialogJednoduchyFiltrLocal::Execute(owner, QStringLiteral("Jednoduchý filtr"), grid->ColumnTitle(column),
                                               field->FieldName(), field->DataType(), value, condition))
        return false;
    try {
        DataSetFilter::SetLocalFilter(*ds, condition, ConditionDialect::Local);
    } catch (const Exception &e) {
        dialogs().error(e.Message());
        return false;
    }
    grid->SetSelectedIndex(column);
    return true;
}
