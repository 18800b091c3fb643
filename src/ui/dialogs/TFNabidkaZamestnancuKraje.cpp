#include "ui/dialogs/TFNabidkaZamestnancuKraje.h"

#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

TFNabidkaZamestnancuKraje::TFNabidkaZamestnancuKraje(TDataSet *zamestnanci, const QString &jmeno, int osc,
                                                     QChar klavesa, QWidget *parent)
    : TFVzorNabidka(parent), m_zamestnanci(zamestnanci), m_model(new DataSetModel(zamestnanci, this)),
      FJmeno(jmeno), FKlavesa(klavesa)
{
    setObjectName(QStringLiteral("FNabidkaZamestnancuKraje"));
    setWindowTitle(QStringLiteral("Nabídka zaměstnanců kraje"));
    m_model->SetReadOnly(true);
    struct Sloupec
    {
        const char *pole, *titulek;
        int sirka;
    };
    const Sloupec sloupce[] = {{"Prijmeni", "Příjmení", 101}, {"Jmeno", "Jméno", 72},
                               {"TitulPred", "Titul před", 49}, {"TitulZa", "Titul za", 41},
                               {"Telefon", "Telefon", 76},     {"Linka", "Linka", 34},
                               {"Kancelar", "Kancelář", 49},   {"Email", "E-mail", 89},
                               {"Osc", "Osobní číslo", 40}};
    for (const Sloupec &s : sloupce)
        m_model->AddColumn(QLatin1String(s.pole), QString::fromUtf8(s.titulek));
    SetFormDataSource(m_model);
    int sirka = 0;
    const QFontMetrics fm = DBGrid1()->horizontalHeader()->fontMetrics();
    for (int i = 0; i < int(std::size(sloupce)); ++i) {
        const int w = qMax(sloupce[i].sirka + 12,
                           fm.horizontalAdvance(m_model->headerData(i, Qt::Horizontal).toString()) + 18);
        DBGrid1()->setColumnWidth(i, w);
        sirka += w;
    }
    resize(sirka + 40, 320);

    if (m_zamestnanci->Active() && !m_zamestnanci->IsEmpty()) {
        m_zamestnanci->First();
        if (!m_zamestnanci->Locate(QStringLiteral("Osc"), osc)
            && !m_zamestnanci->Locate(QStringLiteral("PlneJmeno"), jmeno, TDataSet::CaseInsensitive))
            m_zamestnanci->Locate(QStringLiteral("Prijmeni"), jmeno, TDataSet::CaseInsensitive | TDataSet::PartialKey);
        FOsc = m_zamestnanci->FieldByName(QStringLiteral("Osc"))->AsInteger();
        setCurrentRow(m_zamestnanci->RecNo() - 1);
    }
}

void TFNabidkaZamestnancuKraje::showEvent(QShowEvent *event)
{
    TFVzorNabidka::showEvent(event);
    if (FKlavesa.isNull())
        return;
    DBGrid1()->setFocus();
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(FKlavesa));
    QApplication::sendEvent(DBGrid1(), &key);
    FKlavesa = QChar();
}

void TFNabidkaZamestnancuKraje::done(int result)
{
    if (result == QDialog::Accepted && currentRow() >= 0) {
        m_zamestnanci->SetRecNo(currentRow() + 1);
        FOsc = m_zamestnanci->FieldByName(QStringLiteral("Osc"))->AsInteger();
        FJmeno = m_zamestnanci->FieldByName(QStringLiteral("PlneJmeno"))->AsString();
    }
    TFVzorNabidka::done(result);
}
