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
    text("CisloObjednavky", d.cisloObjednavky);
    text("CisloSmlouvy", d.cisloSmlouvy);
    QStringList poznamka;
    const auto symbol = [&](const char *caption, const QString &value) {
        if (!value.isEmpty())
            poznamka << QStringLiteral("%1 %2").arg(QString::fromUtf8(caption), value);
    };
    symbol("variabilní symbol", d.variabilniSymbol);
    symbol("konstantní symbol", d.konstantniSymbol);
    symbol("specifický symbol", d.specifickySymbol);
    poznamka << d.doPoznamky;
    QString p = poznamka.join(QStringLiteral("; "));
    if (!p.isEmpty())
        p[0] = p.at(0).toUpper();
    text("Poznamka", p);
    if (d.maCastku)
        faktury.FieldByName(QStringLiteral("Castka"))->SetAsCurrency(d.castka);
    return bezMista;
}

QString PredvyplneniFaktury::zprava(const QStringList &bezMista, const QStringList &upozorneni)
{
    QStringList casti;
    if (!upozorneni.isEmpty())
        casti << upozorneni.join(QStringLiteral("\r\n"));
    if (!bezMista.isEmpty())
        casti << QStringLiteral("Tyto údaje ze souboru nemají na faktuře své místo, zapište je podle potřeby jinam:\r\n\r\n")
                + bezMista.join(QStringLiteral("\r\n"));
    return casti.join(QStringLiteral("\r\n\r\n"));
}
