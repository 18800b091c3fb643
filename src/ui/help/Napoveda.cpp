#include "ui/help/Napoveda.h"

#include "ui/help/TFNapoveda.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QTabWidget>
#include <QWhatsThis>
#include <QWidget>

// The pages live in a resource of this static library; referencing it keeps it linked.
static void nactiStranky()
{
    static const bool hotovo = [] {
        Q_INIT_RESOURCE(napoveda);
        return true;
    }();
    Q_UNUSED(hotovo);
}

namespace {

const char kHelpContext[] = "HelpContext";

QUrl stranka(const char *page)
{
    nactiStranky();
    return QUrl(QStringLiteral("qrc:/napoveda/") + QLatin1String(page));
}

// Windows without a context of their own open the page of their class.
const QHash<QString, const char *> &strankyOken()
{
    static const QHash<QString, const char *> pages{
        {QStringLiteral("TFMain"), "kniha.html"},
        {QStringLiteral("TFDialogJednoduchyFiltr"), "filtry.html#jednoduchy"},
        {QStringLiteral("TFDialogJednoduchyFiltrLocal"), "filtry.html#jednoduchy"},
        {QStringLiteral("TFDialogJednoduchyFiltrDveCisla"), "filtry.html#rozsah"},
        {QStringLiteral("TFFormFiltr"), "filtry.html#slozity"},
        {QStringLiteral("TFFormFiltrQ"), "filtry.html#slozity"},
        {QStringLiteral("TFDialogNajdi"), "filtry.html#hledani"},
        {QStringLiteral("TFDialogDuvodSmazani"), "oprava.html#smazani"},
        {QStringLiteral("TFNabidkaStredisek"), "okno.html#stredisko"},
        {QStringLiteral("TFNabidkaZamestnancuKraje"), "faktura.html#pole"},
        {QStringLiteral("TFNabidkaFakturZeSpis"), "espis.html#dokument"},
        {QStringLiteral("TFNabidkaFunkcnichMist"), "espis.html#prihlaseni"},
        {QStringLiteral("TFUserFM"), "espis.html#prihlaseni"},
        {QStringLiteral("TFNahledTisku"), "kniha.html#nahled"},
        {QStringLiteral("TFKonfiguraceNew"), "konfigurace.html"},
        {QStringLiteral("TFKontaktniAdresy"), "adresy.html"},
        {QStringLiteral("TFNoveVlastnosti"), "index.html#nove"},
    };
    return pages;
}

// Controls worth explaining, by their window's class and their object name: the place on a page.
const QHash<QString, const char *> &strankyPoli()
{
    static const QHash<QString, const char *> pages = [] {
        QHash<QString, const char *> p;
        const auto pridej = [&p](const char *okno, std::initializer_list<const char *> pole, const char *stranka) {
            for (const char *nazev : pole)
                p.insert(QLatin1String(okno) + QLatin1Char('/') + QLatin1String(nazev), stranka);
        };
        pridej("TFMain", {"apFaktury"}, "faktura.html#pole");
        pridej("TFMain", {"DBCisloFaktury", "bCisloFaktury"}, "faktura.html#cislo");
        pridej("TFMain", {"DBDatumPrijeti", "DBVystaveniFaktury", "DBDatumSplatnostiFaktury"}, "faktura.html#datumy");
        pridej("TFMain", {"DBDodavatel", "DBUliceDodavatele", "DBIdent"}, "faktura.html#dodavatel");
        pridej("TFMain", {"DBMestoDodavatele", "DBVyberPSC"}, "faktura.html#obec");
        pridej("TFMain", {"cbUlozAdresuFaktury"}, "adresy.html");
        pridej("TFMain", {"DBPredmet", "DBCastka"}, "faktura.html#predmet");
        pridej("TFMain", {"eCisloVerejneZakazky", "DBCisloVerejneZakazky"}, "faktura.html#zakazka");
        pridej("TFMain", {"DBCisloObjednavky", "DBCisloAkceISU", "DBCisloSmlouvy"}, "faktura.html#objednavka");
        pridej("TFMain", {"DBPredano", "DBPocetPriloh"}, "faktura.html#prilohy");
        pridej("TFMain", {"ePoznamkaFa"}, "faktura.html#poznamka");
        pridej("TFMain", {"DBVyrizovalOSC", "bVyrizovalOSC"}, "faktura.html#vyrizoval");
        pridej("TFMain", {"eCisloJednaci", "eDokumentUID", "cbESpis"}, "espis.html#zaznam");
        pridej("TFMain", {"DBFakturaObsahujePozastavku"}, "faktura.html#pozastavka");
        pridej("TFMain", {"DBDatumOdeslani"}, "pruvodni-list.html#odeslani");
        pridej("TFMain", {"eOdF", "eDoF", "cbZapF"}, "strom.html#interval");
        pridej("TFMain", {"apUcetniPolozky"}, "polozky.html#ucetni");
        pridej("TFMain", {"apRozpoctovePolozky"}, "polozky.html#rozpoctove");
        pridej("TFKonfiguraceNew", {"rgUlozAdresu", "cbMaxPocKontaktu", "cbMaxPocNepouzitychDnu"},
               "konfigurace.html#adresy");
        pridej("TFKonfiguraceNew", {"cbTheme"}, "konfigurace.html#tema");
        pridej("TFPruvodcePruvodnListFaktura", {"Podminka", "Datum"}, "pruvodni-list.html#datumy");
        pridej("TFPruvodcePruvodnListFaktura", {"Seznam"}, "pruvodni-list.html#seznam");
        pridej("TFPruvodcePruvodnListFaktura", {"Podepisuje"}, "pruvodni-list.html#podpisy");
        pridej("TFPruvodcePruvodnListFaktura", {"Tisk", "Konec"}, "pruvodni-list.html#tisk");
        return p;
    }();
    return pages;
}

// The page of a widget's own place: its entry among the controls, else its help context.
QUrl strankaMista(const QWidget *w, const QString &okno)
{
    if (!w->objectName().isEmpty())
        if (const auto it = strankyPoli().constFind(okno + QLatin1Char('/') + w->objectName());
            it != strankyPoli().constEnd())
            return stranka(it.value());
    if (const int c = w->property(kHelpContext).toInt())
        return StrankaNapovedy(c);
    return {};
}

class NapovedaFiltr final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (!w || w->window()->objectName() == QLatin1String("FNapoveda"))
                return false;
            napovedaK(QApplication::focusWidget() ? QApplication::focusWidget() : w);
            return true;
        }
        if (event->type() == QEvent::WhatsThis) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && HelpContextOf(w) != 0 && w->whatsThis().isEmpty()) {
                ZobrazNapovedu(HelpContextOf(w), w);
                return true;
            }
        }
        return false;
    }

private:
    static void napovedaK(QWidget *w)
    {
        if (const int context = HelpContextOf(w); context >= 1 && context <= 24) {
            ZobrazNapovedu(context, w);
            return;
        }
        TFNapoveda::Okno().Otevri(StrankaNapovedyPro(w));
    }
};

} // namespace

void SetHelpContext(QWidget *widget, int context)
{
    widget->setProperty(kHelpContext, context);
}

int HelpContextOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const int c = w->property(kHelpContext).toInt())
            return c;
        if (w->isWindow())
            break;
    }
    return 0;
}

QUrl StrankaNapovedyPro(const QWidget *widget)
{
    const QWidget *okno = widget->window();
    const QString trida = QLatin1String(okno->metaObject()->className());
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (const QUrl page = strankaMista(w, trida); !page.isEmpty())
            return page;
    // Focus outside the tabs (a button of the window): the page of the tab shown.
    for (const QTabWidget *tabs : okno->findChildren<QTabWidget *>())
        if (tabs->isVisible() && tabs->currentWidget())
            if (const QUrl page = strankaMista(tabs->currentWidget(), trida); !page.isEmpty())
                return page;
    // The page of the window's kind, or of the window it was opened from.
    for (const QWidget *o = okno; o; o = o->parentWidget() ? o->parentWidget()->window() : nullptr) {
        const auto it = strankyOken().constFind(QLatin1String(o->metaObject()->className()));
        if (it != strankyOken().constEnd())
            return stranka(it.value());
    }
    return StrankaNapovedy(0);
}

QList<QUrl> MistaNapovedy()
{
    QList<QUrl> mista;
    for (const char *page : strankyPoli())
        mista << stranka(page);
    for (const char *page : strankyOken())
        mista << stranka(page);
    for (int context : {HelpContext::StromLet, HelpContext::FiltrFaktur, HelpContext::KonfiguraceParametry,
                        HelpContext::KonfiguraceBarvy, HelpContext::MrizkaFaktur, HelpContext::EvidencniCislo,
                        HelpContext::PruvodniList})
        mista << StrankaNapovedy(context);
    return mista;
}

QUrl StrankaNapovedy(int context)
{
    switch (context) {
    case HelpContext::StromLet:
    case HelpContext::StromLetZmena: return stranka("strom.html");
    case HelpContext::FiltrFaktur: return stranka("filtry.html#slozity");
    case HelpContext::KonfiguraceParametry: return stranka("konfigurace.html#parametry");
    case HelpContext::KonfiguraceBarvy: return stranka("konfigurace.html#barvy");
    case HelpContext::MrizkaFaktur: return stranka("kniha.html");
    case HelpContext::EvidencniCislo: return stranka("faktura.html#evidencni");
    case HelpContext::PruvodniList: return stranka("pruvodni-list.html");
    default: return stranka("index.html");
    }
}

QString PopisNapovedy(int context)
{
    if (context < 1 || context > 24)
        return {};
    nactiStranky();
    QFile f(QStringLiteral(":/napoveda/posta.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = QString::number(context) + QLatin1Char('=');
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return {};
}

void ZobrazNapovedu(int context, QWidget *owner)
{
    if (context >= 1 && context <= 24) {
        QWhatsThis::showText(QCursor::pos(), PopisNapovedy(context), owner);
        return;
    }
    TFNapoveda::Okno().Otevri(StrankaNapovedy(context));
}

void ObsahNapovedy(QWidget *)
{
    TFNapoveda::Okno().Otevri(StrankaNapovedy(0));
}

void PraceSNapovedou(QWidget *)
{
    TFNapoveda::Okno().Otevri(stranka("rejstrik.html"));
}

void InstalujNapovedu(QApplication &app)
{
    static NapovedaFiltr *filtr = nullptr;
    if (!filtr) {
        filtr = new NapovedaFiltr(&app);
        app.installEventFilter(filtr);
    }
}
