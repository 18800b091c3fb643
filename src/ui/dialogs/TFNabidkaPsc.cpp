#include "ui/dialogs/TFNabidkaPsc.h"

#include "data/dataset/DataSetModel.h"
#include "data/dataset/TDataSet.h"

#include <QHeaderView>
#include <QTableView>

TFNabidkaPsc::TFNabidkaPsc(TDataSet *psc, QWidget *parent)
    : TFVzorNabidka(parent), m_psc(psc), m_model(new DataSetModel(psc, this))
{
    setObjectName(QStringLiteral("FNabidkaPsc"));
    setWindowTitle(QStringLiteral("Nabídka obcí a PSČ"));
    m_model->SetReadOnly(true);
    const struct
    {
        const char *pole, *titulek;
        int sirka;
    } sloupce[] = {{"NazevObce", "Obec", 170}, {"NazevPosty", "Pošta", 170}, {"SPSC", "PSČ", 60}, {"NazevOkresu", "Okres", 150}};
    for (const auto &s : sloupce)
        m_model->AddColumn(QLatin1String(s.pole), QString::fromUtf8(s.titulek));
    SetFormDataSource(m_model);
    int sirka = 0;
    const QFontMetrics fm = DBGrid1()->horizontalHeader()->fontMetrics();
    for (int i = 0; i < int(std::size(sloupce)); ++i) {
        const int w = qMax(sloupce[i].sirka, fm.horizontalAdvance(m_model->headerData(i, Qt::Horizontal).toString()) + 24);
        DBGrid1()->setColumnWidth(i, w);
        sirka += w;
    }
    resize(sirka + 30, 340);
    NaAktualniRadek();
}

void TFNabidkaPsc::NaAktualniRadek()
{
    if (m_psc->Active() && !m_psc->IsEmpty())
        setCurrentRow(m_psc->RecNo() - 1);
}

void TFNabidkaPsc::done(int result)
{
    if (result == QDialog::Accepted && currentRow() >= 0)
        m_psc->SetRecNo(currentRow() + 1);
    TFVzorNabidka::done(result);
}
