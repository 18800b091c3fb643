#pragma once

#include "espis/TFunkcniMisto.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDomElement>
#include <QList>
#include <QMetaType>
#include <QVariant>

// The worker's functional places as a table (one row per place, columns named like the reply
// elements). An empty cell is a null value. Keeps a current row for the picker to move.
class TFunkcniMistaTabulka : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Sloupec
    {
        const char *jmeno;
        QMetaType::Type typ;
        const char *popisek; // display label; empty: the column name
    };
    static const QList<Sloupec> &sloupce();
    static int sloupec(const QString &jmeno); // -1 when unknown

    explicit TFunkcniMistaTabulka(QObject *parent = nullptr);

    // Appends the place read from a <funkcni_misto> element; returns its row.
    int pridat(const QDomElement &funkcniMisto);
    void pridat(const QList<QVariant> &radek);
    // Drops the rows not valid on the given day.
    void odebratNeplatne(const QDate &dnes);
    static bool jePlatne(const QList<QVariant> &radek, const QDate &dnes);

    int pocet() const { return int(m_radky.size()); }
    bool jePrazdna() const { return m_radky.isEmpty(); }
    void odebrat(int radek);
    QVariant hodnota(int radek, const QString &jmeno) const;
    // The columns of a row that are not empty, as a record (the rest at their initial values).
    TFunkcniMisto misto(int radek) const;

    int aktualniRadek() const { return m_aktualni; }
    void nastavitAktualniRadek(int radek);
    TFunkcniMisto aktualni() const { return misto(m_aktualni); }

    // Text of the filter a picker applied (only told in messages).
    QString Filtr;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QList<QVariant>> m_radky;
    int m_aktualni = -1;
};
