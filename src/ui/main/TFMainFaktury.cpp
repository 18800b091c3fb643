// The year tree, the date interval and the filters of the invoice grid.
#include "ui/main/TFMain.h"

#include "ui/help/Napoveda.h"

#include "app/Clock.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/Tdm.h"
#include "ui/controls/TDBCheckListBox.h"
#include "ui/controls/TDBCurrencyEdit.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBLookupComboBox.h"
#include "ui/controls/TDBGrid.h"
#include "ui/filter/TFDialogJednoduchyFiltr.h"
#include "ui/filter/TFDialogJednoduchyFiltrDveCisla.h"
#include "ui/filter/TFFormFiltrQ.h"
#include "ui/forms/FormRoutines.h"
#include "ui/main/FakturyDotaz.h"
#include "ui/main/IntervalDateEdit.h"
#include "ui/main/TPanelFaktura.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {
const int kPrvniRok = 2015;
}

void TFMain::PridejRokFaktury(int rok)
{
    auto *uzel = new QTreeWidgetItem(TreeView->topLevelItem(0), {QStringLiteral("Rok %1").arg(rok)});
    uzel->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
}

void TFMain::VytvorStrom()
{
    if (FAktualniRok >= kPrvniRok)
        DoplnRoky(qMax(int(FAktualniRok), m_dm.PosledniRokFaktur()));
    QTreeWidgetItem *koren = TreeView->topLevelItem(0);
    koren->setExpanded(true);
    if (QTreeWidgetItem *aktualni = UzelAktualnihoRoku()) {
        aktualni->setExpanded(true);
        TreeView->setCurrentItem(aktualni);
    }
}

void TFMain::DoplnRoky(int rok)
{
    const QTreeWidgetItem *koren = TreeView->topLevelItem(0);
    const int pocet = koren->childCount();
    const int od = pocet > 0 ? RokVybranehoUzlu(koren->child(pocet - 1)) + 1 : kPrvniRok;
    for (int r = od; r <= rok; ++r)
        PridejRokFaktury(r);
}

QTreeWidgetItem *TFMain::UzelAktualnihoRoku() const
{
    QTreeWidgetItem *koren = TreeView->topLevelItem(0);
    for (int i = koren->childCount() - 1; i >= 0; --i)
        if (RokVybranehoUzlu(koren->child(i)) == FAktualniRok)
            return koren->child(i);
    return koren->childCount() > 0 ? koren->child(koren->childCount() - 1) : nullptr;
}

int TFMain::RokVybranehoUzlu(const QTreeWidgetItem *node)
{
    if (!node || !node->parent())
        return -2;
    const QStringList slova = node->text(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (slova.value(0) != QStringLiteral("Rok"))
        return -2;
    bool ok = false;
    const int rok = slova.value(1).toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' není platné celé číslo").arg(slova.value(1)));
    return rok;
}

void TFMain::NastavZkratky()
{
    const char *const akce[] = {"NovaFaktura2",  "OpravitFakturu2", "VymazatFakturu2", "UlozitFakturu2",
                                "StornoFaktury2", "FiltrFaktura2",  "NahledFaktura2",  "TiskFaktura2"};
    const char klavesy[] = {'N', 'O', 'D', 'S', 'Z', 'F', 'H', 'T'};
    for (int i = 0; i < 8; ++i)
        Akce(QLatin1String(akce[i]))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(klavesy[i])));
    SetHelpContext(TreeView, HelpContext::StromLetZmena);
}

void TFMain::NastavPodminkuRoku()
{
    TSqlDataSet *q = m_dm.qrDfpFaktury;
    q->SetBaseCondition(FRokFaktur == -1 ? Condition() : FakturyDotaz::Rok(FRokFaktur));
    q->SetFilterCondition(Condition());
}

void TFMain::TreeViewChange(QTreeWidgetItem *node)
{
    FPredchoziRokFaktur = FRokFaktur;
    if (DBGridFaktury->MultiSelect()) {
        DBGridFaktury->ClearSelectedRows();
        DBGridFaktury->SetMultiSelect(false);
    }
    DestroyFiltrFaktury();
    ObnovStav();
    tbxToolBarFaktury->show();
    NastavZkratky();

    TSqlDataSet *q = m_dm.qrDfpFaktury;
    if (!node->parent()) {
        FRokFaktur = -1;
        lNazevFaktur->setText(QStringLiteral("Kniha přijatých faktur"));
        q->Close();
    } else {
        const int rok = RokVybranehoUzlu(node);
        FRokFaktur = rok;
        lNazevFaktur->setText(QStringLiteral("Kniha přijatých faktur za rok %1").arg(rok));
        q->Close();
    }
    NastavPodminkuRoku();
    if (FOtevritPriZmene)
        OpenFaktury();
}

void TFMain::OpenFaktury()
{
    if (FPredchoziRokFaktur != FRokFaktur) {
        cbZapF->setChecked(true);
        if (FRokFaktur == FAktualniRok || FRokFaktur == -1) {
            const QDate dnes = Clock::today();
            eOdF->setDate(dnes.addDays(-7));
            eDoF->setDate(dnes);
        } else {
            const QLocale cs(QLocale::Czech);
            eOdF->setDate(cs.toDate(QStringLiteral("1.12.%1").arg(FRokFaktur), QStringLiteral("d.M.yyyy")));
            eDoF->setDate(cs.toDate(QStringLiteral("31.12.%1").arg(FRokFaktur), QStringLiteral("d.M.yyyy")));
        }
    }
    TSqlDataSet *q = m_dm.qrDfpFaktury;
    SetSortMarked(DBGridFaktury, {q->CommandText()});
    if (cbZapF->isChecked())
        cbZapFClick();
    else
        q->Open();
}

void TFMain::CreateFiltrFaktury()
{
    if (FFiltrFaktury)
        return;
    FFiltrFaktury = new TFFormFiltrQ(this);
    FFiltrFaktury->setObjectName(QStringLiteral("FFiltrFaktury"));
    FFiltrFaktury->SetDataSet(m_dm.qrDfpFaktury);
    FFiltrFaktury->SetCheckBox(cbZapF);
    FFiltrFaktury->SetGrid(DBGridFaktury);
    SetHelpContext(FFiltrFaktury, HelpContext::FiltrFaktur);
    connect(FFiltrFaktury->HelpBtn(), &QPushButton::clicked, this, [] { ZobrazNapovedu(HelpContext::FiltrFaktur); });
    connect(FFiltrFaktury, &TFFormFiltr::filterChanged, this, [this](bool active) {
        Akce(QStringLiteral("OnFiltrFaktury"))->setChecked(active);
        lFiltrF->setVisible(cbZapF->isChecked());
    });
    Akce(QStringLiteral("OnFiltrFaktury"))->setChecked(true);
    NastavStavFiltru();
}

void TFMain::DestroyFiltrFaktury()
{
    delete FFiltrFaktury;
    FFiltrFaktury = nullptr;
}

void TFMain::cbZapFClick()
{
    DestroyFiltrFaktury();
    CreateFiltrFaktury();
    if (cbZapF->isChecked())
        FFiltrFaktury->SetConditionText(
            FakturyDotaz::IntervalPodminka(FakturyDotaz::DatumText(eOdF->date()), FakturyDotaz::DatumText(eDoF->date())));
    lFiltrF->setVisible(cbZapF->isChecked());
    FFiltrFaktury->SetZIntervalu(true);
    FFiltrFaktury->SetFiltr(cbZapF->isChecked());
    if (FFiltrFaktury)
        Akce(QStringLiteral("OnFiltrFaktury"))->setChecked(FFiltrFaktury->FiltrAktivni());
}

void TFMain::aZnovuFiltrujFakturyExecute()
{
    if (!cbZapF->isChecked()) {
        cbZapF->setFocus();
        cbZapF->setChecked(true);
    }
    cbZapFClick();
}

void TFMain::SetFiltrFakturyExecute()
{
    CreateFiltrFaktury();
    FFiltrFaktury->show();
    FFiltrFaktury->raise();
}

void TFMain::OnFiltrFakturyExecute()
{
    if (!FFiltrFaktury) {
        // The menu item toggled its own mark; it follows the (absent) filter.
        Akce(QStringLiteral("OnFiltrFaktury"))->setChecked(false);
        return;
    }
    QAction *a = Akce(QStringLiteral("OnFiltrFaktury"));
    // A menu click has toggled the mark already; a click on the status item has not.
    const bool zapnout = sender() == a ? a->isChecked() : !FFiltrFaktury->FiltrAktivni();
    a->setChecked(FFiltrFaktury->SetFiltr(zapnout));
    NastavStavFiltru();
}

void TFMain::RychlyFiltr(int column)
{
    if (column < 0)
        return;
    CreateFiltrFaktury();
    TSqlDataSet *q = m_dm.qrDfpFaktury;
    if (DBGridFaktury->ColumnFieldName(column).compare(QStringLiteral("EvidencniCisloFaktury"), Qt::CaseInsensitive)) {
        AJednoduchyFiltr(this, DBGridFaktury, column, FFiltrFaktury);
        return;
    }
    const bool radek = q->Active() && !q->IsEmpty();
    int cislo = radek ? q->FieldByName(QStringLiteral("Cislo"))->AsInteger() : 0;
    int stredisko = radek ? q->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger() : 0;
    QString podminka;
    if (TFDialogJednoduchyFiltrDveCisla::Execute(this, QStringLiteral("Jednoduchý filtr"),
                                                 DBGridFaktury->ColumnTitle(column), QStringLiteral("Cislo"),
                                                 QStringLiteral("StrediskoCislo"), cislo, stredisko, podminka)) {
        FFiltrFaktury->SetConditionText(podminka);
        FFiltrFaktury->SetFiltr(true);
        DBGridFaktury->SetSelectedIndex(column);
    }
}

void TFMain::DBCisloFakturyEditButtons0Click()
{
    const QString cislo = PanelFaktura->DBCisloFaktury->text();
    if (!dialogs().questionYesNo(QStringLiteral("Stornuji změny v rozpracované faktuře a\r\nzobrazím všechny faktury "
                                                "se zadaným \r\nčíslem faktury ''%1''.")
                                     .arg(cislo)))
        return;
    TDataSet *f = m_dm.qrDfpFaktury;
    if (f->GetState() == TDataSet::State::Edit || f->GetState() == TDataSet::State::Insert)
        f->Cancel();
    FOtevritPriZmene = false;
    try {
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
    } catch (...) {
        FOtevritPriZmene = true;
        throw;
    }
    FOtevritPriZmene = true;
    DestroyFiltrFaktury();
    CreateFiltrFaktury();
    QString literal = cislo;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    FFiltrFaktury->SetConditionText(QStringLiteral("CisloFaktury = '%1'").arg(literal));
    FFiltrFaktury->SetFiltr(true);
}
