#include "ui/main/TFKontrolaRegistrace.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/KontrolaRegistrace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFKontrolaRegistrace::TFKontrolaRegistrace(Tdm &dm, int rok, QWidget *parent)
    : QDialog(parent), m_kontrola(new KontrolaRegistrace(dm, rok, this))
{
    setObjectName(QStringLiteral("FKontrolaRegistrace"));
    setWindowTitle(QStringLiteral("Kontrola registrace v eSpisu"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 420);
    auto *l = new QVBoxLayout(this);
    m_stav = new QLabel(this);
    m_stav->setObjectName(QStringLiteral("lStav"));
    m_stav->setWordWrap(true);
    l->addWidget(m_stav);
    m_prubeh = new QProgressBar(this);
    m_prubeh->setObjectName(QStringLiteral("pbPrubeh"));
    l->addWidget(m_prubeh);
    m_vysledky = new QTableWidget(0, 6, this);
    m_vysledky->setObjectName(QStringLiteral("twVysledky"));
    m_vysledky->setHorizontalHeaderLabels({QStringLiteral("Evid. č. faktury"), QStringLiteral("Číslo faktury"),
                                           QStringLiteral("Dodavatel"), QStringLiteral("Číslo jednací"),
                                           QStringLiteral("Sid"), QStringLiteral("Zjištění")});
    m_vysledky->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vysledky->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vysledky->setSelectionMode(QAbstractItemView::SingleSelection);
    m_vysledky->horizontalHeader()->setStretchLastSection(true);
    m_vysledky->verticalHeader()->hide();
    l->addWidget(m_vysledky, 1);
    auto *tlacitka = new QHBoxLayout;
    m_zaregistrovat = new QPushButton(QStringLiteral("&Zaregistrovat znovu"), this);
    m_zaregistrovat->setObjectName(QStringLiteral("btnZaregistrovat"));
    m_storno = new QPushButton(QStringLiteral("&Storno"), this);
    m_storno->setObjectName(QStringLiteral("btnStorno"));
    m_zavrit = new QPushButton(QStringLiteral("Za&vřít"), this);
    m_zavrit->setObjectName(QStringLiteral("btnZavrit"));
    tlacitka->addWidget(m_zaregistrovat);
    tlacitka->addStretch();
    tlacitka->addWidget(m_storno);
    tlacitka->addWidget(m_zavrit);
    l->addLayout(tlacitka);
    m_zaregistrovat->setEnabled(false);
    m_zavrit->setEnabled(false);

    connect(m_kontrola, &KontrolaRegistrace::postup, this, &TFKontrolaRegistrace::Postup);
    connect(m_kontrola, &KontrolaRegistrace::skonceno, this, &TFKontrolaRegistrace::Skonceno);
    connect(m_storno, &QPushButton::clicked, m_kontrola, &KontrolaRegistrace::Zastavit);
    connect(m_zavrit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_zaregistrovat, &QPushButton::clicked, this, &TFKontrolaRegistrace::Zaregistrovat);
    connect(m_vysledky, &QTableWidget::itemSelectionChanged, this, &TFKontrolaRegistrace::VyberZmenen);
}

void TFKontrolaRegistrace::Spustit()
{
    m_stav->setText(QStringLiteral("Kontroluji faktury roku %1 ...").arg(m_kontrola->Rok()));
    bool spusteno = false;
    try {
        spusteno = m_kontrola->Spustit();
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
    if (spusteno)
        return;
    if (!m_kontrola->Chyba().isEmpty())
        dialogs().error(m_kontrola->Chyba());
    Skonceno();
}

void TFKontrolaRegistrace::Postup(int hotovo, int celkem)
{
    m_prubeh->setMaximum(qMax(celkem, 1));
    m_prubeh->setValue(hotovo);
    m_stav->setText(QStringLiteral("Kontroluji faktury roku %1: %2 z %3").arg(m_kontrola->Rok()).arg(hotovo).arg(celkem));
}

void TFKontrolaRegistrace::Skonceno()
{
    const KontrolaRegistrace &k = *m_kontrola;
    m_storno->setEnabled(false);
    m_zavrit->setEnabled(true);
    Vypsat();
    const QString kolik = QStringLiteral("Zkontrolováno %1 z %2 faktur roku %3, k řešení %4.")
                              .arg(k.Hotovo())
                              .arg(k.Celkem())
                              .arg(k.Rok())
                              .arg(k.Nalezy().size());
    if (!k.Chyba().isEmpty() && k.Celkem() > 0) {
        m_stav->setText(QStringLiteral("Kontrola byla přerušena, eSpis neodpovídá. ") + kolik);
        dialogs().error(QStringLiteral("Kontrola registrace v eSpisu byla přerušena:\r\n%1\r\n\r\n%2\r\nV knize faktur "
                                       "se nic nezměnilo.")
                            .arg(k.Chyba(), kolik));
    } else if (k.Zastaveno()) {
        m_stav->setText(QStringLiteral("Kontrola byla zastavena. ") + kolik);
    } else {
        m_stav->setText(kolik);
    }
}

void TFKontrolaRegistrace::Vypsat()
{
    const QList<KontrolaRegistrace::Nalez> &nalezy = m_kontrola->Nalezy();
    m_vysledky->setRowCount(int(nalezy.size()));
    for (int r = 0; r < nalezy.size(); ++r) {
        const KontrolaRegistrace::Nalez &n = nalezy.at(r);
        const QStringList bunky{n.evidencniCislo, n.cisloFaktury, n.dodavatel, n.cisloJednaci,
                                n.sid ? QString::number(n.sid) : QString(),
                                n.popis() + (n.odeslana ? QStringLiteral(" Faktura je odeslaná.") : QString())};
        for (int c = 0; c < bunky.size(); ++c)
            m_vysledky->setItem(r, c, new QTableWidgetItem(bunky.at(c)));
    }
    m_vysledky->resizeColumnsToContents();
    VyberZmenen();
}

void TFKontrolaRegistrace::VyberZmenen()
{
    const int r = m_vysledky->currentRow();
    const auto &nalezy = m_kontrola->Nalezy();
    m_zaregistrovat->setEnabled(r >= 0 && r < nalezy.size() && m_vysledky->selectionModel()->hasSelection()
                                && m_kontrola->LzeZaregistrovat(nalezy.at(r)));
}

void TFKontrolaRegistrace::Zaregistrovat()
{
    const int r = m_vysledky->currentRow();
    try {
        if (!m_kontrola->ZaregistrovatZnovu(r))
            dialogs().error(QStringLiteral("Fakturu nelze znovu zaregistrovat: od kontroly se v knize změnila. "
                                           "Spusťte kontrolu znovu."));
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
    VyberZmenen();
}
