// The public contract of the invoice: the contract picker with its widening search, the check of
// a blocked contract on leaving the box and the comparison of the winner with the supplier.
#include "ui/main/TFMain.h"

#include "app/AppErrorHandler.h"
#include "app/Dialogs.h"
#include "data/Tdm.h"
#include "data/condition/ConditionLiteral.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBLookupComboBox.h"
#include "ui/dialogs/TFNabidkaCisloVerejneZakazky.h"
#include "ui/filter/TFFormFiltr.h"
#include "ui/forms/FormRoutines.h"
#include "ui/forms/PriOdchodu.h"
#include "ui/main/TPanelFaktura.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

QString S(const char *name) { return QString::fromUtf8(name); }

const char kNepodleha[] = "Nepodléhá VZ";

bool upravovana(const TDataSet *ds)
{
    return ds && (ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert);
}

} // namespace

void TFMain::NastavVerejnouZakazku()
{
    TDBLookupComboBox *box = PanelFaktura->eCisloVerejneZakazky;
    box->SetListColumns({S("Veřejná zakázka|Systémové číslo"), S("Veřejná zakázka|Číslo"), S("Typ pro výkazy"),
                         S("Vítězný dodavatel|Název"), S("Vítězný dodavatel|IČ"), S("Středisko|Číslo"),
                         S("Středisko|Název"), S("Blokováno")},
                        {184, 81, 75, 140, 65, 60, 140, 59}, 700);
    box->SetEmptyRowColor(QColor(0xC0, 0xDC, 0xC0)); // money green
    box->ListRowColor = [this](int position) {
        const TDataSet *z = m_dm.qrCZakazkyFaktury;
        const TField *b = z->Active() ? z->FindField(S("Blocked")) : nullptr;
        return b && z->ValueAt(position, b->Index()).toInt() != 0 ? palette().color(QPalette::Button) : QColor();
    };
    box->ReloadList();

    // The ellipsis button right of the box opens the picker.
    auto *tlacitko = new QToolButton(box->parentWidget());
    tlacitko->setObjectName(S("bCisloVerejneZakazky"));
    tlacitko->setText(S("…"));
    tlacitko->setToolTip(S("Nabídka čísla veřejné zakázky"));
    tlacitko->setFocusPolicy(Qt::NoFocus);
    if (auto *l = qobject_cast<QHBoxLayout *>(box->parentWidget()->layout()))
        l->insertWidget(l->indexOf(box) + 1, tlacitko);
    connect(tlacitko, &QToolButton::clicked, this,
            [this] { AppErrorHandler::guard([this] { eCisloVerejneZakazkyEditButtons0Click(); }); });
    new PriOdchodu(box, [this] { eCisloVerejneZakazkyExit(); });
    new PriOdchodu(PanelFaktura->DBCisloVerejneZakazky, [this] { DBCisloVerejneZakazkyExit(); });
}

void TFMain::eCisloVerejneZakazkyEditButtons0Click()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    TDBLookupComboBox *box = PanelFaktura->eCisloVerejneZakazky;
    if (!f->Active() || f->IsEmpty())
        return;
    auto n = std::make_unique<TFNabidkaCisloVerejneZakazky>(m_dm.dsCZakazkyFakturyNabidka, this);
    TDataSet *q = n->DataSet();
    const int low = f->FieldByName(S("StrediskoCislo"))->AsInteger() / 1000 * 1000;
    const int high = low + 999;
    const QString text = box->currentText();
    TFFormFiltr *filtr = nullptr;
    if (upravovana(f) && (text.isEmpty() || text == S(kNepodleha))) {
        filtr = n->CreateFiltr();
        const QString ident = f->FieldByName(S("Ident"))->AsString();
        const QString dodavatel = f->FieldByName(S("Dodavatel"))->AsString();
        // Each step: the condition for the filter and its wording for the clerk.
        struct Krok
        {
            QString podminka, popis;
        };
        Krok dodavatelKrok;
        if (!ident.isEmpty())
            dodavatelKrok = {S(" AND (ICOViteznehoDodavatele = %1)").arg(ConditionLiteral::quote(ident)),
                             S(", vítězný dodavatel s IČ %1").arg(ident)};
        else if (!dodavatel.isEmpty())
            dodavatelKrok = {
                S(" AND (NazevViteznehoDodavatele like %1)").arg(ConditionLiteral::quote(S("%") + dodavatel + S("%"))),
                S(", vítězný dodavatel s „%1” v názvu").arg(dodavatel)};
        const Krok kraj{S("(%1 = %2) AND ((%3 >= %4) AND (%3 <= %5))")
                            .arg(S("Blocked"))
                            .arg(0)
                            .arg(S("UPCisloDlouhe"))
                            .arg(low)
                            .arg(high),
                        S("neblokované zakázky středisek %1 až %2").arg(low).arg(high)};
        const Krok neblokovane{S("(%1 = %2)").arg(S("Blocked")).arg(0), S("neblokované zakázky všech středisek")};
        const auto spolu = [](const Krok &a, const Krok &b) { return Krok{a.podminka + b.podminka, a.popis + b.popis}; };
        const auto krok = [&](const Krok &k) {
            filtr->SetConditionText(k.podminka);
            filtr->SetPopis(k.popis);
            filtr->SetFiltr(true);
            q->SetSort(S("NazevViteznehoDodavatele"));
            return q->Active() && q->RecordCount() > 0;
        };
        const QString uvod = S("Filtr sestavený na základě podmínky\r\n%1\r\nnenašel žádný záznam, a proto ");
        const Krok prvni = spolu(kraj, dodavatelKrok);
        const Krok druhy = spolu(neblokovane, dodavatelKrok);
        if (!krok(prvni)) {
            dialogs().warning(uvod.arg(prvni.popis) + S("se pokusím vyhledat zánamy na všech střediscích."));
            if (!krok(druhy)) {
                dialogs().warning(uvod.arg(druhy.popis)
                                  + S("zobrazím všechny neblokovaná čísla veřejných zakázek\r\nna střediscích jejichž "
                                      "číslo je vetší nebo rovno %1 a menších nebo rovno %2.")
                                        .arg(low)
                                        .arg(high));
                if (!krok(kraj)) {
                    dialogs().warning(uvod.arg(kraj.popis)
                                      + S("zobrazím všechny neblokovaná čísla veřejných zakázek\r\nna všech střediscích."));
                    krok(neblokovane);
                }
            }
        }
    }
    SetFormXY(box, n.get());
    n->SetSystemoveCisloVZ(text);
    const bool ok = n->exec() == QDialog::Accepted;
    const QString cislo = n->SystemoveCisloVZ();
    const QString nazev = n->NazevViteznehoDodavatele();
    const QString ico = n->ICOViteznehoDodavatele();
    const bool blokovana = ok && q->Active() && !q->IsEmpty() && q->FieldByName(S("Blocked"))->AsInteger() > 0;
    // The picker's filter goes with it; the list keeps its order.
    if (filtr)
        filtr->SetFiltr(false);
    n.reset();
    if (!ok)
        return;
    if (blokovana) {
        dialogs().error(S("Číslo zakázky nelze vybrat, je blokované."));
        box->setFocus();
        return;
    }
    if (cislo != text && f->GetState() == TDataSet::State::Browse)
        f->Edit();
    if (!upravovana(f))
        return;
    f->FieldByName(S("SystemoveCisloVZ"))->SetAsString(cislo);
    ZkontrolujDodavateleVZ(nazev);
    ZkontrolujIcoVZ(ico);
}

bool TFMain::eCisloVerejneZakazkyExit()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    TDBLookupComboBox *box = PanelFaktura->eCisloVerejneZakazky;
    if (!upravovana(f))
        return true;
    const TField *pole = f->FieldByName(S("SystemoveCisloVZ"));
    const QVariant klic = box->KeyValue();
    const bool jiny = klic.toString() != pole->AsString();
    const bool zmeneno = pole->Value().toString() != pole->OldValue().toString() || pole->OldValue().isNull() != pole->IsNull();
    if (!jiny && !zmeneno)
        return true;
    // The list may be older than a block made meanwhile: read it again.
    TDataSet *z = m_dm.qrCZakazkyFaktury;
    if (!z->Active())
        return true;
    z->Refresh();
    const QVariant blokovano = z->Lookup(S("SystemoveCisloVZ"), {klic}, S("Blocked"));
    if (blokovano.toInt() > 0) {
        dialogs().error(S("Číslo zakázky nelze vybrat, je blokované."));
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
        box->setFocus(Qt::OtherFocusReason);
        return false;
    }
    ZkontrolujDodavateleVZ(z->Lookup(S("SystemoveCisloVZ"), {klic}, S("NazevViteznehoDodavatele")).toString());
    ZkontrolujIcoVZ(z->Lookup(S("SystemoveCisloVZ"), {klic}, S("ICOViteznehoDodavatele")).toString());
    return true;
}

void TFMain::DBCisloVerejneZakazkyExit()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    if (upravovana(f) && f->FieldByName(S("CisloVerejneZakazky"))->AsString().isEmpty())
        f->FieldByName(S("SystemoveCisloVZ"))->Clear();
}

void TFMain::ZkontrolujDodavateleVZ(const QString &nazev)
{
    TDataSet *f = m_dm.qrDfpFaktury;
    const QString dodavatel = f->FieldByName(S("Dodavatel"))->AsString();
    if (nazev.isEmpty() || nazev == dodavatel || !upravovana(f))
        return;
    if (!dialogs().questionYesNo(
            S("Dodavatel zapsaný na faktuře má jiný název než vítězný dodavatel vybrané veřejné zakazky.\r\n%1 # %2\r\n\r\n"
              "Zapsat na fakturu jméno vítězného dodavatele veřejné zakázky? ")
                .arg(dodavatel, nazev)))
        return;
    const bool ponechat = dialogs().questionYesNo(S("Ponechat adresu stávající adresu?\r\n%1\r\n%2\r\n%3")
                                                      .arg(f->FieldByName(S("UliceDodavatele"))->AsString(),
                                                           f->FieldByName(S("MestoDodavatele"))->AsString(),
                                                           f->FieldByName(S("PscDodavatele"))->AsString()));
    f->FieldByName(S("Dodavatel"))->SetAsString(nazev);
    // Not keeping the address: the supplier box completes the new name as if it had been typed.
    if (!ponechat)
        emit PanelFaktura->DBDodavatel->textEdited(nazev);
}

void TFMain::ZkontrolujIcoVZ(const QString &ico)
{
    TDataSet *f = m_dm.qrDfpFaktury;
    const QString ident = f->FieldByName(S("Ident"))->AsString();
    if (ico.isEmpty() || ico == ident || !upravovana(f))
        return;
    if (dialogs().questionYesNo(
            S("IČ dodavatele zapsaného na faktuře je jiné než IČ vítězného dodavatel vybrané veřejné zakazky.\r\n%1 # %2\r\n\r\n"
              "Zapsat na fakturu IČ vítězného dodavatele veřejné zakázky? ")
                .arg(ident, ico)))
        f->FieldByName(S("Ident"))->SetAsString(ico);
}
