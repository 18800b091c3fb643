#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The check of an installed book: who may do what (the clerks with their rights and centres, the
// grants of the clerks' group), and every departure from the safe form as a problem: a clerk who
// can get past the policies, a table without row-level security, a history writable by anybody
// but its owner, a SECURITY DEFINER routine without a fixed search_path or run by PUBLIC, a schema
// where others may create.
class KontrolaInstalace
{
public:
    KontrolaInstalace(QSqlDatabase kniha, QString skupina);

    void Provest();
    const QStringList &Prehled() const { return m_prehled; }
    const QStringList &Problemy() const { return m_problemy; }

private:
    QList<QStringList> radky(const QString &sql, const QVariantList &hodnoty = {});
    void prehledReferentu();
    void prehledPrav();
    void kontrolaRoli();
    void kontrolaTabulek();
    void kontrolaFunkci();

    QSqlDatabase m_kniha;
    QString m_skupina;
    QString m_vlastnik;
    QStringList m_prehled;
    QStringList m_problemy;
};
