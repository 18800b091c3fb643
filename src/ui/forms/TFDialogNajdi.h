#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDataSet;

// The search dialog of one field: the text, whole value or its start, letter case. "Najít" locates
// the first matching row; when none matches it says so and stays open.
class TFDialogNajdi : public QDialog
{
    Q_OBJECT
public:
    TFDialogNajdi(TDataSet *dataSet, const QString &fieldName, const QString &title, QWidget *owner = nullptr);

    QLineEdit *Hodnota;
    QRadioButton *CelaHodnota;
    QRadioButton *ZacatekHodnoty;
    QCheckBox *RozlisovatVelikost;
    QPushButton *NajitBtn;
    QPushButton *CancelBtn;

    // Locates with the dialog's options; true when a row was found.
    bool Najdi();

    static constexpr const char *kNenalezeno = "Hledaná hodnota nebyla nalezena.";

private:
    TDataSet *m_dataSet;
    QString m_fieldName;
};
