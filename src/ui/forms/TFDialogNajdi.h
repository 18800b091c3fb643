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
    // A search as the dialog last ran it, to be continued (F3).
    struct Hledani
    {
        QString fieldName;
        QString text;
        int options = 0; // TDataSet::LocateOptions
        bool Platne() const { return !fieldName.isEmpty(); }
    };

    TFDialogNajdi(TDataSet *dataSet, const QString &fieldName, const QString &title, QWidget *owner = nullptr);

    QLineEdit *Hodnota;
    QRadioButton *CelaHodnota;
    QRadioButton *ZacatekHodnoty;
    QCheckBox *RozlisovatVelikost;
    QPushButton *NajitBtn;
    QPushButton *CancelBtn;

    // Locates with the dialog's options; true when a row was found.
    bool Najdi();
    // The search of the dialog's options.
    Hledani Zadani() const;
    // The next row after the current one that the search finds; says so when there is none.
    static bool NajdiDalsi(TDataSet *dataSet, const Hledani &hledani);

    static constexpr const char *kNenalezeno = "Hledaná hodnota nebyla nalezena.";

private:
    TDataSet *m_dataSet;
    QString m_fieldName;
};
