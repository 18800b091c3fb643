#include "ui/forms/DvojicePoli.h"

#include "app/Dialogs.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "ui/controls/TDBCustomEdit.h"
#include "ui/dialogs/TFNabidkaPsc.h"
#include "ui/forms/FormRoutines.h"
#include "app/Psc.h"

namespace {

constexpr TDataSet::LocateOptions kBezVelikosti = TDataSet::CaseInsensitive;

// The box's side of the pair.
struct Strana
{
    QString moje, jine;               // record fields
    QString mojeTabulka, jinaTabulka; // table fields
    bool psc = false;                 // the box holds the postal code (the table's second field)
};

Strana strana(const TDBCustomEdit *box, const DvojicePoli &p)
{
    if (box->DataField().compare(p.zaznam2, Qt::CaseInsensitive) == 0)
        return {p.zaznam2, p.zaznam1, p.tabulka2, p.tabulka1, true};
    return {p.zaznam1, p.zaznam2, p.tabulka1, p.tabulka2, false};
}

QString hodnota(const TDataSet *ds, const QString &pole) { return ds->FieldByName(pole)->AsString().trimmed(); }

bool edituje(const TDataSet *ds)
{
    return ds->GetState() == TDataSet::State::Edit || ds->GetState() == TDataSet::State::Insert;
}

// The table's current pair into the record.
void zapisDvojici(TDataSet *ds, TDataSet *tabulka, const DvojicePoli &p)
{
    if (ds->GetState() == TDataSet::State::Browse)
        ds->Edit();
    ds->FieldByName(p.zaznam1)->SetAsString(hodnota(tabulka, p.tabulka1));
    ds->FieldByName(p.zaznam2)->SetAsString(hodnota(tabulka, p.tabulka2));
}

bool vyberZNabidky(TDBCustomEdit *box, TDataSet *tabulka, const DvojicePoli &p, Qt::Alignment zarovnani)
{
    TFNabidkaPsc nabidka(tabulka, box->window());
    SetFormXY(box, &nabidka, zarovnani);
    if (nabidka.exec() != QDialog::Accepted || tabulka->IsEmpty())
        return false;
    zapisDvojici(box->DataLink().DataSet(), tabulka, p);
    return true;
}

// How many rows of the table hold the value (0, 1 or 2 meaning several); the table ends on the first.
int pocetRadku(TDataSet *tabulka, const QString &pole, const QString &hodnotaPole)
{
    if (!tabulka->Locate(pole, hodnotaPole, kBezVelikosti))
        return 0;
    const TDataSet::Bookmark prvni = tabulka->GetBookmark();
    const bool dalsi = tabulka->LocateNext(pole, {hodnotaPole}, kBezVelikosti);
    tabulka->GotoBookmark(prvni);
    return dalsi ? 2 : 1;
}

} // namespace

bool ButtonClick(TDBCustomEdit *box, TDataSet *tabulka, const DvojicePoli &pole, const QString &hledat,
                 Qt::Alignment zarovnani)
{
    TDataSet *ds = box ? box->DataLink().DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty() || !tabulka || !tabulka->Active() || !box->CanModify())
        return false;
    if (!box->UpdateRecord())
        return false;
    const Strana s = strana(box, pole);
    const QString mesto = hodnota(ds, pole.zaznam1), psc = Psc::ulozene(hodnota(ds, pole.zaznam2));
    const QString text = box->text().trimmed();
    if (!tabulka->Locate(pole.tabulka1 + QLatin1Char(';') + pole.tabulka2, {mesto, psc}, kBezVelikosti) && !text.isEmpty())
        tabulka->Locate(hledat.isEmpty() ? s.mojeTabulka : hledat, text, kBezVelikosti | TDataSet::PartialKey);
    return vyberZNabidky(box, tabulka, pole, zarovnani);
}

void Change(TDBCustomEdit *box, TDataSet *tabulka, const DvojicePoli &pole, bool &vybranyText, QString &posledniHodnota)
{
    if (vybranyText) {
        vybranyText = false;
        return;
    }
    TDataSet *ds = box->DataLink().DataSet();
    const QString text = box->text();
    if (text.toUpper() == posledniHodnota.toUpper())
        return;
    posledniHodnota = text;
    if (text.isEmpty() || !ds || !edituje(ds) || !tabulka || !tabulka->Active())
        return;
    const Strana s = strana(box, pole);
    if (!tabulka->Locate(s.mojeTabulka, text, kBezVelikosti | TDataSet::PartialKey))
        return;
    const QString navrh = hodnota(tabulka, s.mojeTabulka);
    ds->FieldByName(s.moje)->SetAsString(navrh);
    ds->FieldByName(s.jine)->SetAsString(hodnota(tabulka, s.jinaTabulka));
    box->setSelection(int(text.size()), int(navrh.size() - text.size()));
}

bool ExitEdit(TDBCustomEdit *box, TDataSet *tabulka, const DvojicePoli &pole, const QString &hledat, bool kontrola,
              Qt::Alignment zarovnani)
{
    TDataSet *ds = box ? box->DataLink().DataSet() : nullptr;
    if (!kontrola || !ds || !ds->Active() || !edituje(ds) || !tabulka || !tabulka->Active())
        return true;
    const Strana s = strana(box, pole);
    // "266 01" is stored as the table has it, whichever box is left.
    TField *pscPole = ds->FieldByName(pole.zaznam2);
    if (const QString psc = Psc::ulozene(pscPole->AsString()); Psc::platne(psc) && psc != pscPole->AsString())
        pscPole->SetAsString(psc);
    const QString moje = hodnota(ds, s.moje);
    if (moje.isEmpty())
        return true; // a missing value is the required-field check's business at saving
    if (s.psc && !Psc::platne(moje)) {
        dialogs().error(QStringLiteral("PSČ „%1“ není platné: poštovní směrovací číslo má pět číslic, "
                                       "například 26601.").arg(moje));
        return false;
    }
    const QString jine = hodnota(ds, s.jine);
    const QString klic = pole.tabulka1 + QLatin1Char(';') + pole.tabulka2;
    const QString mesto = hodnota(ds, pole.zaznam1), psc = hodnota(ds, pole.zaznam2);
    if (!jine.isEmpty() && tabulka->Locate(klic, {mesto, psc}, kBezVelikosti)) {
        if (hodnota(tabulka, pole.tabulka1) != mesto || hodnota(tabulka, pole.tabulka2) != psc)
            zapisDvojici(ds, tabulka, pole); // the table's letter case
        return true;
    }
    const int radku = pocetRadku(tabulka, s.mojeTabulka, moje);
    if (jine.isEmpty() && radku > 0) {
        // The partner is filled in when the table gives one; otherwise it is still to be typed.
        if (radku == 1)
            zapisDvojici(ds, tabulka, pole);
        return true;
    }
    if (radku == 0)
        tabulka->Locate(hledat.isEmpty() ? s.mojeTabulka : hledat, moje.left(1), kBezVelikosti | TDataSet::PartialKey);
    if (vyberZNabidky(box, tabulka, pole, zarovnani))
        return true;
    const QString vypnout =
        QStringLiteral("\r\n\r\nVyberte správnou dvojici z nabídky, nebo vypněte kontrolu Obce a PSČ tlačítkem vedle pole Obec.");
    if (radku == 0)
        dialogs().error((s.psc ? QStringLiteral("PSČ %1 není v tabulce PSČ.").arg(moje)
                               : QStringLiteral("Obec „%1“ není v tabulce PSČ.").arg(moje))
                        + vypnout);
    else
        dialogs().error(QStringLiteral("Obec „%1“ a PSČ %2 nejsou dvojicí z tabulky PSČ.").arg(mesto, psc) + vypnout);
    return false;
}
