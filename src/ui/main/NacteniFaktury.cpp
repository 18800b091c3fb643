#include "ui/main/NacteniFaktury.h"

#include "app/AppErrorHandler.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "data/Tdm.h"
#include "import/IsdocSoubor.h"
#include "import/KontrolaIco.h"
#include "import/PredvyplneniFaktury.h"
#include "import/QrPlatba.h"
#include "import/RegistrSubjektu.h"
#include "app/SiteSettings.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/forms/PriOdchodu.h"
#include "ui/main/PanelFakturyObsluha.h"
#include "ui/main/TFMain.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QDropEvent>
#include <QStyle>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <atomic>

namespace {

bool jeSoubor(const QMimeData *m)
{
    return m && m->hasUrls() && m->urls().size() == 1 && m->urls().first().isLocalFile();
}

} // namespace

NacteniFaktury::NacteniFaktury(Tdm &dm, TFMain &window) : QObject(&window), m_dm(dm), m_window(window)
{
    setObjectName(QStringLiteral("NacteniFaktury"));
    const auto pripojit = [this](const char *akce, const QString &titulek, const QString &filtr, auto cteni) {
        QAction *a = m_window.Akce(QLatin1String(akce));
        connect(a, &QAction::triggered, this, [this, akce, titulek, filtr, cteni] {
            const QString path = FileDialogs::getOpenFileName(&m_window, QLatin1String(akce), titulek, filtr);
            if (!path.isEmpty())
                (this->*cteni)(path);
        });
        if (auto *menu = m_window.findChild<QMenu *>(QStringLiteral("mServis")))
            menu->insertAction(menu->actions().value(0), a);
    };
    pripojit("aNacistQrPlatbu", QStringLiteral("Načíst QR Platbu"),
             QStringLiteral("Obrázky a PDF (*.png *.jpg *.jpeg *.bmp *.gif *.pdf);;Všechny soubory (*)"),
             &NacteniFaktury::nacistQrPlatbu);
    pripojit("aNacistFakturu", QStringLiteral("Načíst fakturu ze souboru"),
             QStringLiteral("Faktury ISDOC (*.isdoc *.isdocx *.pdf *.xml);;Všechny soubory (*)"), &NacteniFaktury::nacistFakturu);
    if (auto *menu = m_window.findChild<QMenu *>(QStringLiteral("mServis")))
        menu->insertSeparator(menu->actions().value(2));

    QAction *registr = m_window.Akce(QStringLiteral("aDodavatelZRegistru"));
    m_registrUrl = siteSettings().RegistryUrl;
    m_registrTimeout = siteSettings().ConnectTimeout;
    registr->setVisible(!m_registrUrl.isEmpty());
    registr->setIcon(m_window.style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(registr, &QAction::triggered, this, [this] { AppErrorHandler::guard([this] { dodavatelZRegistru(); }); });

    m_window.setAcceptDrops(true);
    m_window.installEventFilter(this);
    // The IČ box is a history combo box: its text is its line edit's, its focus the box's.
    QWidget *box = m_window.findChild<QWidget *>(QStringLiteral("DBIdent"));
    auto *combo = qobject_cast<QComboBox *>(box);
    m_ident = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(box);
    m_identBox = box;
    if (m_ident) {
        new PriOdchodu(m_identBox, [this] { zkontrolovatIdent(); });
        if (m_identBox != m_ident)
            new PriOdchodu(m_ident, [this] { zkontrolovatIdent(); });
        if (registr->isVisible())
            m_ident->addAction(registr, QLineEdit::TrailingPosition);
    }
}

template <typename Cteni>
bool NacteniFaktury::nacist(Cteni cteni)
{
    bool hotovo = false;
    AppErrorHandler::guard([&] {
        TDataSet *f = m_dm.qrDfpFaktury;
        if (f->GetState() != TDataSet::State::Browse)
            throw Exception(QStringLiteral("Rozepsanou fakturu nejprve uložte nebo zrušte."));
        const DokladFaktury doklad = cteni();
        QAction *nova = m_window.Akce(QStringLiteral("NovaFaktura2"));
        if (!nova->isEnabled())
            throw Exception(QStringLiteral("Novou fakturu teď nelze založit."));
        nova->trigger();
        if (f->GetState() != TDataSet::State::Insert)
            return; // the new-invoice rules refused it and said why
        const QString zprava = PredvyplneniFaktury::zprava(PredvyplneniFaktury::vyplnit(*f, doklad), doklad.upozorneni);
        // The file read is the invoice itself: "Faktura" among the attachments.
        TField *prilohy = f->FieldByName(QStringLiteral("Prilohy"));
        prilohy->SetAsInteger(prilohy->AsInteger() | 1);
        if (auto *panel = m_window.findChild<PanelFakturyObsluha *>())
            panel->ZnameUdajeDodavatele(doklad.dic, doklad.cisloUctu);
        m_varovanoPro = doklad.ico.trimmed(); // a failing check digit is among the notices already
        hotovo = true;
        if (!zprava.isEmpty())
            dialogs().information(zprava);
    });
    return hotovo;
}

bool NacteniFaktury::nacistFakturu(const QString &path)
{
    return nacist([&] { return IsdocSoubor::nacist(path); });
}

namespace {

// The QR Platby of a file, looked for on a thread of their own while a wait window offers Storno
// (a PDF of many pages takes a while). Storno ends it silently.
QStringList hledatPlatby(const QString &path)
{
    std::atomic_bool storno = false;
    QStringList platby;
    std::exception_ptr chyba;
    QEventLoop loop;
    std::unique_ptr<QThread> vlakno(QThread::create([&] {
        try {
            platby = QrPlatbaObrazek::platby(path, &storno);
        } catch (...) {
            chyba = std::current_exception();
        }
    }));
    QObject::connect(vlakno.get(), &QThread::finished, &loop, &QEventLoop::quit);
    const std::unique_ptr<ProgressWindow> okno(createProgressWindow());
    okno->setText(QStringLiteral("Hledá se QR Platba v souboru „%1”…").arg(QFileInfo(path).fileName()));
    okno->setCancelable(true);
    okno->showAndPaint();
    QTimer hlidac;
    QObject::connect(&hlidac, &QTimer::timeout, &loop, [&] {
        if (okno->cancelRequested())
            storno = true;
    });
    hlidac.start(50);
    vlakno->start();
    loop.exec();
    vlakno->wait();
    okno->hide();
    if (chyba)
        std::rethrow_exception(chyba);
    if (storno)
        throw EAbort();
    return platby;
}

} // namespace

bool NacteniFaktury::nacistQrPlatbu(const QString &path)
{
    return nacist([&] {
        const QStringList platby = hledatPlatby(path);
        if (platby.size() == 1)
            return QrPlatba::rozebrat(platby.first());
        // Several different payments: the clerk picks one, each checked before it is offered.
        for (int i = 0; i < platby.size(); ++i) {
            const DokladFaktury d = QrPlatba::rozebrat(platby.at(i));
            const QString otazka = QStringLiteral("V souboru „%1” je více různých QR Plateb (%2). Načíst tuto, %3. z nich?\r\n\r\n%4")
                                       .arg(QFileInfo(path).fileName())
                                       .arg(platby.size())
                                       .arg(i + 1)
                                       .arg(QrPlatba::popis(d));
            if (dialogs().questionYesNo(otazka))
                return d;
        }
        throw EAbort();
    });
}

void NacteniFaktury::dodavatelZRegistru()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    if (f->GetState() == TDataSet::State::Browse)
        return;
    const QString ico = m_ident ? m_ident->text().trimmed() : f->FieldByName(QStringLiteral("Ident"))->AsString();
    // A wait window with Storno; it keeps the input while the register is asked.
    const std::unique_ptr<ProgressWindow> okno(createProgressWindow());
    const DokladFaktury d = RegistrSubjektu(m_registrUrl, m_registrTimeout).dodavatel(ico, okno.get());
    const QString adresa = QStringList{d.dodavatel, d.ulice, (d.psc + QLatin1Char(' ') + d.mesto).trimmed()}.join(QStringLiteral("\r\n"));
    if (!dialogs().questionYesNo(QStringLiteral("V registru ekonomických subjektů je IČ %1 zapsáno:\r\n\r\n%2\r\n\r\n"
                                                "Převzít název a adresu dodavatele na fakturu?")
                                     .arg(ico, adresa)))
        return;
    if (f->GetState() == TDataSet::State::Browse)
        return;
    // What the invoice's fields cannot hold whole is told, not cut silently.
    const QString zprava = PredvyplneniFaktury::zprava(PredvyplneniFaktury::vyplnit(*f, d));
    if (!zprava.isEmpty())
        dialogs().information(zprava);
}

void NacteniFaktury::zkontrolovatIdent()
{
    const TDataSet::State stav = m_dm.qrDfpFaktury->GetState();
    if (stav != TDataSet::State::Edit && stav != TDataSet::State::Insert)
        return;
    const QString text = m_ident->text().trimmed();
    const QString varovani = KontrolaIco::varovani(text);
    if (varovani.isEmpty() || text == m_varovanoPro)
        return;
    m_varovanoPro = text; // once per value: the clerk may keep a foreign number
    dialogs().warning(varovani);
}

bool NacteniFaktury::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *e = static_cast<QDropEvent *>(event);
        if (jeSoubor(e->mimeData())) {
            e->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto *e = static_cast<QDropEvent *>(event);
        if (jeSoubor(e->mimeData())) {
            e->acceptProposedAction();
            nacistFakturu(e->mimeData()->urls().first().toLocalFile());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
