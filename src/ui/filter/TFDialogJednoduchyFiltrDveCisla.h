#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TIntegerEdit;

// Two-number filter: the first number compared by "<=", "=" or ">=", the second by equality.
class TFDialogJednoduchyFiltrDveCisla : public QDialog
{
    Q_OBJECT
public:
    static bool Execute(QWidget *owner, const QString &caption, const QString &prompt, const QString &fieldName1,
                        const QString &fieldName2, int &value1, int &value2, QString &condition);

    explicit TFDialogJednoduchyFiltrDveCisla(QWidget *owner = nullptr);

    QString BuildCondition() const;
    void accept() override;

    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QLabel *Prompt;
    TIntegerEdit *Edit1;
    TIntegerEdit *Edit2;
    QComboBox *ComboBox;
    QString FFieldName1, FFieldName2;

protected:
    void showEvent(QShowEvent *event) override;
};
