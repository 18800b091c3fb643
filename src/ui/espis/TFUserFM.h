#pragma once

#include "espis/TURLArray.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QString>

class QLabel;
class QPushButton;
class TESpis;
struct TFunkcniMisto;
struct TPracovnik;

// Who is logged in to eSpis, from which functional place, and which installation and addresses.
class TFUserFM final : public QDialog
{
    Q_OBJECT
public:
    explicit TFUserFM(QWidget *parent = nullptr);

    void SetUser_nazev(const QString &v);
    void SetUser_sid(qint64 v);
    void SetUser_kod(const QString &v);
    void SetUser_osobni_cislo(const QString &v);
    void SetUser_default_fm(qint64 v);
    void SetUser_konec_platnosti(const QDateTime &v);

    void SetFunkcni_misto_nazev(const QString &v);
    void SetFunkcni_misto_sid(qint64 v);
    void SetFunkcni_misto_kod(const QString &v);
    void SetFunkcni_misto_typ_prvku(int v);
    void SetFunkcni_misto_zarazeni(const QString &v);
    void SetFunkcni_misto_platne_od(const QDateTime &v);
    void SetFunkcni_misto_platne_do(const QDateTime &v);
    void SetFunkcni_misto_konec_platnosti(const QDateTime &v);

    void SetURL_nazev(const QString &v);
    void SetURL(const QString &v);

    void NastavPracovnika(const TPracovnik &p);
    void NastavFunkcniMisto(const TFunkcniMisto &m);

    // The URLs one per line, the first marked as the one that answered last.
    static QString TextUrls(const TURLArray &urls);
    static QString NazevVerze(bool skolniVerze);

    // Opens the window for the client's worker and place and waits until it is closed.
    static void Zobrazit(const TESpis &espis, bool skolniVerze, QWidget *parent = nullptr);

    // A value label by its name (lUser_nazev, lURL, ...); null for an unknown name.
    QLabel *label(const QString &name) const { return m_hodnoty.value(name); }
    QPushButton *bOK() const { return m_ok; }

private:
    void nastavit(const char *name, const QString &text);

    QHash<QString, QLabel *> m_hodnoty;
    QPushButton *m_ok;
};
