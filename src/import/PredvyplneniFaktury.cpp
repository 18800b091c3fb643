#include "import/PredvyplneniFaktury.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"

#include <QDateTime>

QStringList PredvyplneniFaktury::vyplnit(TDataSet &faktury, const DokladFaktury &d)
{
    QStringList bezMista = d.bezMista;
    const auto text = [&](const char *name, const QString &value) {
        if (value.isEmpty())
            return;
        TField *f = faktury.FieldByName(QLatin1String(name));
        if (f->Size() > 0 && value.size() > f->Size()) {
            bezMista << QStringLiteral("%1 (celý text): %2").arg(f->DisplayLabel(), value);
            f->SetAsString(value.left(f->Size()));
        } else {
            f->SetAsString(value);
        }
    };
    const auto datum = [&](const char *name, const QDate &value) {
        if (value.isValid())
            faktury.FieldByName(QLatin1String(name))->SetAsDateTime(QDateTime(value, QTime(0, 0)));
    };
    text("CisloFaktury", d.cisloFaktury);
    datum("DatumVystaveniFaktury", d.datumVystaveni);
    datum("DatumSplatnostiFaktury", d.datumSplatnosti);
    text("Dodavatel", d.dodavatel);
    text("Ident", d.ico);
    text("UliceDodavatele", d.ulice);
    text("MestoDodavatele", d.mesto);
    text("PscDodavatele", d.psc);
    text("Predmet", d.predmet);
    if (!d.variabilniSymbol.isEmpty())
        text("Poznamka", QStringLiteral("Variabilní symbol %1").arg(d.variabilniSymbol));
    if (d.maCastku)
        faktury.FieldByName(QStringLiteral("Castka"))->SetAsCurrency(d.castka);
    return bezMista;
}

QString PredvyplneniFaktury::zprava(const QStringList &bezMista)
{
    if (bezMista.isEmpty())
        return {};
    return QStringLiteral("Tyto údaje ze souboru nemají na faktuře své místo, zapište je podle potřeby jinam:\r\n\r\n")
        + bezMista.join(QStringLiteral("\r\n"));
}
