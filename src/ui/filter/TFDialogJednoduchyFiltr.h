#pragma once

#include "data/dataset/TField.h"

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLabel;
class QPushButton;
class TDBGrid;
class TFFormFiltr;

// Simple filter: one value and one comparison for one field, turned into a server condition.
// Execute creates the dialog, shows it modally, copies the results only on OK and frees it.
class TFDialogJednoduchyFiltr : public QDialog
{
    Q_OBJECT
public:
    static bool Execute(QWidget *owner, const QString &caption, const QString &prompt, const QString &fieldName,
                        TFieldType fieldType, QVariant &value, QString &condition);

    explicit TFDialogJednoduchyFiltr(QWidget *owner = nullptr);

    virtual void SetValue(const QVariant &value);
    virtual QVariant GetValue() const;
    virtual void CreateEditors(TFieldType fieldType);
    virtual QString BuildCondition() const;

    void SetFieldName(const QString &name) { FFieldName = name; }
    void SetPrompt(const QString &text);

    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QLabel *Prompt;
    QWidget *Editor() const { return FEditor; }
    QComboBox *Operator() const { return FOperator; }

    // "<=", "=", ">=" for the comparison list of numbers and dates.
    QString OperatorText() const;
    // A typed text for a quoted SQL literal: every single quote doubled.
    static QString Quoted(const QString &text);

    void accept() override;

protected:
    template<typename D>
    static bool ExecuteAs(QWidget *owner, const QString &caption, const QString &prompt, const QString &fieldName,
                          TFieldType fieldType, QVariant &value, QString &condition);
    void showEvent(QShowEvent *event) override;
    // Builds the comparison list with these items and preselection.
    void CreateOperator(const QStringList &items, int preselected);
    // The string part of BuildCondition, shared by the local form (comparisons by item text).
    QString StringCondition() const;
    // The editor's text (empty for none).
    QString EditorText() const;
    // Whether the editor holds something it cannot (refusal text), checked before OK closes.
    QString EditorError() const;

    TFieldType FFieldType = TFieldType::String;
    QWidget *FEditor = nullptr;
    QComboBox *FOperator = nullptr;
    QString FFieldName;
};

template<typename D>
inline bool TFDialogJednoduchyFiltr::ExecuteAs(QWidget *owner, const QString &caption, const QString &prompt,
                                        const QString &fieldName, TFieldType fieldType, QVariant &value,
                                        QString &condition)
{
    bool ok = false;
    {
        D dialog(owner);
        dialog.setWindowTitle(caption);
        dialog.SetPrompt(prompt);
        dialog.SetFieldName(fieldName);
        dialog.CreateEditors(fieldType);
        dialog.SetValue(value);
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) {
            value = dialog.GetValue();
            condition = dialog.BuildCondition();
        }
    }
    if (owner)
        owner->update();
    return ok;
}

// Simple filter on a grid column for the filter window: calculated and looked-up columns are
// refused with a message. True when the filter window got the new condition and was switched on.
bool AJednoduchyFiltr(QWidget *owner, TDBGrid *grid, int column, TFFormFiltr *filterForm);
