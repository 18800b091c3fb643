#include "ui/help/Napoveda.h"

#include "ui/help/TFNapoveda.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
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
        {QStringLiteral("TFNahledTisku"), "kniha.html#tisk"},
        {QStringLiteral("TFNoveVlastnosti"), "index.html#nove"},
    };
    return pages;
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
        if (const int context = HelpContextOf(w)) {
            ZobrazNapovedu(context, w);
            return;
        }
        for (const QWidget *o = w->window(); o; o = o->parentWidget() ? o->parentWidget()->window() : nullptr) {
            const auto it = strankyOken().constFind(QLatin1String(o->metaObject()->className()));
            if (it != strankyOken().constEnd()) {
                TFNapoveda::Okno().Otevri(stranka(it.value()));
                return;
            }
        }
        ObsahNapovedy(w);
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
