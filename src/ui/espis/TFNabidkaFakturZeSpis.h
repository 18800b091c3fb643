#pragma once

#include "ui/dialogs/TFVzorNabidka.h"

#include <QDateTime>
#include <QDomElement>

class DataSetModel;
class TDataSet;
class TESpis;

// "Nabídka faktur z eSpisu": the active documents of an eSpis search, with their senders and
// delivery dates; after OK the accessors give the chosen document's values.
class TFNabidkaFakturZeSpis final : public TFVzorNabidka
{
    Q_OBJECT
public:
    TFNabidkaFakturZeSpis(const QDomElement &odpoved, TESpis *espis, QWidget *parent = nullptr);

    // Places the window at the control that opened it.
    void NastavPolohu(QWidget *control);

    QString CisloJednaci() const { return Text("CisloJednaci"); }
    QDateTime DatumVystaveni() const { return Datum("DatumVystaveni"); }
    QDateTime DatumPrijeti() const { return Datum("DatumPrijeti"); }
    QDateTime DatumSplatnosti() const { return Datum("DatumSplatnosti"); }
    QString Predmet() const { return Text("Predmet"); }
    QString Dodavatel() const { return Text("Dodavatel"); }
    QString Obec() const { return Text("Obec"); }
    QString Ulice() const { return Text("Ulice"); }
    QString Psc() const { return Text("Psc"); }
    QString IC() const { return Text("IC"); }
    QString Poznamka() const { return Text("Poznamka"); }
    QString UID() const { return Text("UID"); }
    qint64 sid() const;

    TDataSet *Pisemnosti() const { return mtPisemnosti; }

protected:
    void done(int result) override;

private:
    QString Text(const char *pole) const;
    QDateTime Datum(const char *pole) const;

    TDataSet *mtPisemnosti;
    DataSetModel *m_model;
};
