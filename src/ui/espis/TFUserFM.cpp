#include "ui/espis/TFUserFM.h"

#include "app/FormatSettings.h"
#include "espis/TESpis.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kModra = QStringLiteral("color: #0000c0;");

QString datum(const QDateTime &v)
{
    return v.isValid() && v > QDateTime(QDate(1899, 12, 30), QTime(0, 0)) ? formatSettings().formatDateTime(v)
                                                                          : QString();
}

QString cislo(qint64 v)
{
    return v > 0 ? QString::number(v) : QString();
}

QFrame *cara(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

TFUserFM::TFUserFM(QWidget *parent) : QDialog(parent), m_ok(new QPushButton(QStringLiteral("&OK"), this))
{
    setObjectName(QStringLiteral("FUserFM"));
    setWindowTitle(QStringLiteral("Přihlášený pracovník v programu eSpis"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(649, 566);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *layout = new QVBoxLayout(this);
    auto *uvod = new QLabel(
        QStringLiteral("Pokud v programu <b>Ledvora</b> zapíšete novou fakturu bude do programu <b>eSpis</b> "
                       "založen nový záznam<br>\r\n"
                       "došlé pošty. Tento záznam založí níže zapsaný pracovník, ze zobrazeného funkčního místa."),
        this);
    uvod->setObjectName(QStringLiteral("lPopis"));
    uvod->setTextFormat(Qt::RichText);
    uvod->setWordWrap(true);
    layout->addWidget(uvod);

    auto *mrizka = new QGridLayout;
    mrizka->setColumnStretch(1, 1);
    mrizka->setHorizontalSpacing(8);
    int radek = 0;
    const auto sekce = [&](const QString &nadpis) {
        mrizka->addWidget(cara(this), radek++, 0, 1, 2);
        auto *l = new QLabel(nadpis, this);
        l->setStyleSheet(kModra + QStringLiteral(" font-weight: bold;"));
        mrizka->addWidget(l, radek++, 0, 1, 2);
    };
    const auto hodnota = [&](const QString &titulek, const char *jmeno, bool vice = false) {
        auto *t = new QLabel(titulek, this);
        t->setStyleSheet(kModra);
        t->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto *v = new QLabel(this);
        v->setObjectName(QLatin1String(jmeno));
        v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setTextFormat(Qt::PlainText);
        v->setWordWrap(vice);
        mrizka->addWidget(t, radek, 0);
        mrizka->addWidget(v, radek++, 1);
        m_hodnoty.insert(v->objectName(), v);
    };

    sekce(QStringLiteral("Pracovník:"));
    hodnota(QStringLiteral("Název:"), "lUser_nazev");
    hodnota(QStringLiteral("sid:"), "lUser_sid");
    hodnota(QStringLiteral("Kód:"), "lUser_kod");
    hodnota(QStringLiteral("Osobní číslo:"), "lUser_osobni_cislo");
    hodnota(QStringLiteral("Defaultní funční místo:"), "lUser_default_fm");
    hodnota(QStringLiteral("Datum ukončení platnosti:"), "lUser_konec_platnosti");

    sekce(QStringLiteral("Nastavené funkční místo:"));
    hodnota(QStringLiteral("Název:"), "lfunkcni_misto_nazev");
    hodnota(QStringLiteral("sid:"), "lfunkcni_misto_sid");
    hodnota(QStringLiteral("Kód:"), "lfunkcni_misto_kod");
    hodnota(QStringLiteral("Typ prvku:"), "lfunkcni_misto_typ_prvku");
    hodnota(QStringLiteral("Zařazení:"), "lfunkcni_misto_zarazeni");
    hodnota(QStringLiteral("Platné od:"), "lfunkcni_misto_platne_od");
    hodnota(QStringLiteral("Platné do:"), "lfunkcni_misto_platne_do");
    hodnota(QStringLiteral("Datum ukončení platnosti:"), "lfunkcni_misto_konec_platnosti");

    sekce(QStringLiteral("eSpis:"));
    hodnota(QStringLiteral("URL název:"), "lURL_nazev");
    hodnota(QStringLiteral("URL:"), "lURL", true);
    mrizka->addWidget(cara(this), radek++, 0, 1, 2);

    layout->addLayout(mrizka);
    layout->addStretch(1);
    auto *tlacitka = new QHBoxLayout;
    tlacitka->addStretch(1);
    m_ok->setObjectName(QStringLiteral("bOK"));
    m_ok->setDefault(true);
    tlacitka->addWidget(m_ok);
    layout->addLayout(tlacitka);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TFUserFM::nastavit(const char *name, const QString &text)
{
    if (QLabel *l = label(QLatin1String(name)))
        l->setText(text);
}

void TFUserFM::SetUser_nazev(const QString &v) { nastavit("lUser_nazev", v); }
void TFUserFM::SetUser_sid(qint64 v) { nastavit("lUser_sid", cislo(v)); }
void TFUserFM::SetUser_kod(const QString &v) { nastavit("lUser_kod", v); }
void TFUserFM::SetUser_osobni_cislo(const QString &v) { nastavit("lUser_osobni_cislo", v); }
void TFUserFM::SetUser_default_fm(qint64 v) { nastavit("lUser_default_fm", cislo(v)); }
void TFUserFM::SetUser_konec_platnosti(const QDateTime &v) { nastavit("lUser_konec_platnosti", datum(v)); }

void TFUserFM::SetFunkcni_misto_nazev(const QString &v) { nastavit("lfunkcni_misto_nazev", v); }
void TFUserFM::SetFunkcni_misto_sid(qint64 v) { nastavit("lfunkcni_misto_sid", cislo(v)); }
void TFUserFM::SetFunkcni_misto_kod(const QString &v) { nastavit("lfunkcni_misto_kod", v); }
void TFUserFM::SetFunkcni_misto_typ_prvku(int v) { nastavit("lfunkcni_misto_typ_prvku", QString::number(v)); }
void TFUserFM::SetFunkcni_misto_zarazeni(const QString &v) { nastavit("lfunkcni_misto_zarazeni", v); }
void TFUserFM::SetFunkcni_misto_platne_od(const QDateTime &v) { nastavit("lfunkcni_misto_platne_od", datum(v)); }
void TFUserFM::SetFunkcni_misto_platne_do(const QDateTime &v) { nastavit("lfunkcni_misto_platne_do", datum(v)); }
void TFUserFM::SetFunkcni_misto_konec_platnosti(const QDateTime &v)
{
    nastavit("lfunkcni_misto_konec_platnosti", datum(v));
}

void TFUserFM::SetURL_nazev(const QString &v) { nastavit("lURL_nazev", v); }
void TFUserFM::SetURL(const QString &v) { nastavit("lURL", v); }

void TFUserFM::NastavPracovnika(const TPracovnik &p)
{
    SetUser_nazev(p.nazev);
    SetUser_sid(p.sid);
    SetUser_kod(p.kod);
    SetUser_osobni_cislo(p.osobni_cislo);
    SetUser_default_fm(p.default_fm);
    SetUser_konec_platnosti(p.konec_platnosti);
}

void TFUserFM::NastavFunkcniMisto(const TFunkcniMisto &m)
{
    SetFunkcni_misto_nazev(m.nazev);
    SetFunkcni_misto_sid(m.sid);
    SetFunkcni_misto_kod(m.kod);
    SetFunkcni_misto_typ_prvku(m.typ_prvku);
    SetFunkcni_misto_zarazeni(m.zarazeni);
    SetFunkcni_misto_platne_od(m.platne_od);
    SetFunkcni_misto_platne_do(m.platne_do);
    SetFunkcni_misto_konec_platnosti(m.konec_platnosti);
}

QString TFUserFM::TextUrls(const TURLArray &urls)
{
    if (urls.isEmpty())
        return {};
    QStringList lines = urls;
    lines.first() += QStringLiteral("«");
    return lines.join(QStringLiteral("\r\n"));
}

QString TFUserFM::NazevVerze(bool skolniVerze)
{
    return skolniVerze ? QStringLiteral("školní verze") : QStringLiteral("produkční verze");
}

void TFUserFM::Zobrazit(const TESpis &espis, bool skolniVerze, QWidget *parent)
{
    TFUserFM okno(parent);
    okno.SetURL_nazev(NazevVerze(skolniVerze));
    okno.SetURL(TextUrls(espis.Urls));
    okno.NastavPracovnika(espis.Pracovnik);
    okno.NastavFunkcniMisto(espis.FunkcniMisto);
    okno.exec();
}
