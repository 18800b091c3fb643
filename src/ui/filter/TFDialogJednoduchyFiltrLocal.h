#pragma once

#include "ui/filter/TFDialogJednoduchyFiltr.h"

// Simple filter for a loaded dataset: the condition is in the local filter form.
class TFDialogJednoduchyFiltrLocal : public TFDialogJednoduchyFiltr
{
    Q_OBJECT
public:
    static bool Execute(QWidget *owner, const QString &caption, const QString &prompt, const QString &fieldName,
                        TFieldType fieldType, QVariant &value, QString &condition);

    explicit TFDialogJednoduchyFiltrLocal(QWidget *owner = nullptr);

    void CreateEditors(TFieldType fieldType) override;
    QString BuildCondition() const override;

    // "#MM/dd/yyyy 00:00:00#"
    static QString DateLiteral(const QDate &d);
};

// Simple filter on a grid column that sets the grid dataset's local filter (replacing any earlier
// one). True when set; a condition the dataset cannot evaluate is shown and nothing changes.
bool AJednoduchyFiltrLocal(QWidget *owner, TDBGrid *grid, int column);
