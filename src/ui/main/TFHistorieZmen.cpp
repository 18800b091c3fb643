#include "ui/main/TFHistorieZmen.h"

#include "data/HistorieZmen.h"
#include "data/Tdm.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"
#include "data/dataset/TSqlDataSet.h"
#include "print/HistorieZmenTisk.h"
#include "print/ReportPrinting.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFDialogJednoduchyFiltrLocal.h"
#include "ui/print/TFNahledTisku.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

namespace {

// A column by the name its dataset gives it (the panel's), else by its own.
QString nazevSloupce(Tdm &dm, const QString &tabulka, const QString &sloupec)
{
    const TDataSet *ds = tabulka == QLatin1String("DfpFaktury")                ? dm.qrDfpFaktury
                         : tabulka == QLatin1String("DfpFakturyUcetniPolozky") ? dm.qrDfpFakturyUcetniPolozky
                                                                               : dm.qrDfpFakturyRozpoctovePolozky;
    const TField *f = ds ? ds->FindField(sloupec) : nullptr;
    return f ? f->DisplayLabel() : sloupec;
}

} // namespace

TFHistorieZmen::TFHistorieZmen(Tdm &dm, const QString &fakturaGuid, const QString &evidencniCislo, QWidget *owner)
    : TFBrowse(owner),
      m_historie(HistorieZmen::NovyDataset(
          dm.dbFaktury, [&dm](const QString &t, const QString &s) { return nazevSloupce(dm, t, s); }, this)),
      m_titulek(HistorieZmenTisk::Titulek(evidencniCislo))
{
    setObjectName(QStringLiteral("FHistorieZmen"));
    setWindowTitle(QStringLiteral("Historie změn"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 480);
    SetFormStyle(fsPrehled);
    SetNavigatorStyle(nsProhlizeni);
    struct Sloupec
    {
        const char *field, *title;
        int width;
    };
    static const Sloupec sloupce[] = {
        {"Cas", "Kdy", 140},          {"Kdo", "Kdo", 170},
        {"Co", "Co", 110},            {"Akce", "Akce", 70},
        {"Polozka", "Položka", 150},  {"StaraHodnota", "Původní hodnota", 200},
        {"NovaHodnota", "Nová hodnota", 200}, {"DuvodSmazani", "Důvod smazání", 180},
        {"VerzeProgramu", "Verze programu", 90},
    };
    TDBGrid *grid = DBGrid1();
    grid->setObjectName(QStringLiteral("DBGridHistorie"));
    for (const Sloupec &s : sloupce)
        grid->AddColumn(QLatin1String(s.field), QString::fromUtf8(s.title), s.width);
    m_historie->SetParameter(QStringLiteral("FakturaGuid"), fakturaGuid);
    SetFormDataSource(new TDataSource(m_historie, this));

    m_aNahled = new QAction(style()->standardIcon(QStyle::SP_FileDialogInfoView), QStringLiteral("Náhled tisku"), this);
    m_aNahled->setObjectName(QStringLiteral("aNahledHistorie"));
    m_aTisk = new QAction(style()->standardIcon(QStyle::SP_DriveFDIcon), QStringLiteral("Tisk"), this);
    m_aTisk->setObjectName(QStringLiteral("aTiskHistorie"));
    m_aTisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    for (QAction *a : {m_aNahled, m_aTisk}) {
        addAction(a);
        tbarFiltr()->addAction(a);
    }
    connect(m_aNahled, &QAction::triggered, this, [this] { Guarded([this] { Tisknout(true); }); });
    connect(m_aTisk, &QAction::triggered, this, [this] { Guarded([this] { Tisknout(false); }); });
    Guarded([this] { m_historie->Open(); });
}

void TFHistorieZmen::JednoduchyFiltr(int column)
{
    if (AJednoduchyFiltrLocal(this, DBGrid1(), column))
        NastavBtnZapVyp();
}

void TFHistorieZmen::Tisknout(bool nahled)
{
    const ReportDocument doc = HistorieZmenTisk::Pripravit(*m_historie, m_titulek);
    if (!nahled) {
        PrintReport(doc);
        return;
    }
    auto *okno = new TFNahledTisku(doc, this);
    okno->setAttribute(Qt::WA_DeleteOnClose);
    okno->show();
}
