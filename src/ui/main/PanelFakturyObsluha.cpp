#include "ui/main/PanelFakturyObsluha.h"

#include "app/AppErrorHandler.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "data/KontaktniAdresy.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "espis/TESpis.h"
#include "ui/controls/TDBDateTimeEditEhMinMax.h"
#include "ui/controls/TDBEdit.h"
#include "ui/controls/TDBGrid.h"
#include "ui/controls/TDBMemo.h"
#include "ui/controls/TDBNavigator.h"
#include "ui/dialogs/TFKontaktniAdresy.h"
#include "ui/dialogs/TFNabidkaZamestnancuKraje.h"
#include "ui/espis/TFNabidkaFakturZeSpis.h"
#include "ui/filter/DataSetFilter.h"
#include "ui/forms/DvojicePoli.h"
#include "ui/forms/FormRoutines.h"
#include "ui/forms/PriOdchodu.h"
#include "ui/main/TFMain.h"
#include "ui/main/TPanelFaktura.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTimer>
#include <QToolButton>
#include <utility>

namespace {

QString pole(const TDataSet *f, const char *name)
{
    return f->FieldByName(QLatin1String(name))->AsString();
}

// A letter of the Windows-1250 code page (the bytes the handler's box reacts to).
bool jePismeno(QChar c)
{
    QStringEncoder enc("windows-1250");
    const QByteArray b = enc.encode(QString(c));
    if (b.size() != 1 || enc.hasError())
        return false;
    const auto x = quint8(b[0]);
    auto mezi = [x](int od, int po) { return x >= od && x <= po; };
    return mezi(0x41, 0x5A) || mezi(0x61, 0x7A) || x == 0x8A || mezi(0x8C, 0x8F) || x == 0x9A || mezi(0x9C, 0x9F)
        || x == 0xA3 || x == 0xA5 || x == 0xAA || x == 0xAF || x == 0xB9 || x == 0xBA || x == 0xBC
        || mezi(0xBE, 0xDE) || mezi(0xE0, 0xF6) || mezi(0xF8, 0xFE);
}

} // namespace

PanelFakturyObsluha::PanelFakturyObsluha(Tdm &dm, TFMain &window, TPanelFaktura *panel, TDBGrid *gridFaktury)
    : QObject(&window), m_dm(dm), m_window(window), m_panel(panel), m_grid(gridFaktury)
{
    TPanelFaktura *p = m_panel;
    auto proved = [](auto f) { return [f] { AppErrorHandler::guard(f); }; };

    connect(p->DBDodavatel, &QLineEdit::textEdited, this,
            [this](const QString &t) { AppErrorHandler::guard([&] { DBDodavatelChange(t); }); });
    p->DBDodavatel->installEventFilter(this);
    p->ePoznamkaFa->installEventFilter(this);
    p->DBVyrizovalOSC->installEventFilter(this);

    // City and postal code: completion, picker buttons and the check against the postal-code table.
    for (TDBEdit *box : {p->DBMestoDodavatele, p->DBVyberPSC}) {
        box->installEventFilter(this);
        // Checked after the box's own writing, when the clerk goes to another box.
        new PriOdchodu(box, [this, box] {
            if (FKontrolaObcePsc)
                QTimer::singleShot(0, box, [this, box] { AppErrorHandler::guard([&] { MestoPscExit(box); }); });
        });
        connect(box, &QLineEdit::textEdited, this, [this, box] { AppErrorHandler::guard([&] { MestoPscChange(box); }); });
        const bool mesto = box == p->DBMestoDodavatele;
        auto *b = new QAction(p->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                              mesto ? QStringLiteral("Nabídka obcí") : QStringLiteral("Nabídka PSČ"), box);
        b->setObjectName(mesto ? QStringLiteral("bMestoDodavatele") : QStringLiteral("bVyberPSC"));
        box->addAction(b, QLineEdit::TrailingPosition);
        connect(b, &QAction::triggered, this, proved([this, box] { MestoPscButtonClick(box); }));
    }
    connect(p->tbKontrolaF, &QToolButton::clicked, this, [this] { NastavKontroluObcePsc(!FKontrolaObcePsc); });
    NastavKontroluObcePsc(true);

    // The supplier box's button and context menu.
    auto *bAdresy = new QAction(p->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                QStringLiteral("&Kontaktní adresy..."), p->DBDodavatel);
    bAdresy->setObjectName(QStringLiteral("bDodavatelAdresy"));
    bAdresy->setToolTip(QStringLiteral("Vybere adresu Dodavatele z uložených adres"));
    p->DBDodavatel->addAction(bAdresy, QLineEdit::TrailingPosition);
    connect(bAdresy, &QAction::triggered, this, proved([this] { VyberAdresu(); }));
    p->DBDodavatel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(p->DBDodavatel, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *standard = m_panel->DBDodavatel->createStandardContextMenu();
        standard->setObjectName(QStringLiteral("popmenuDodavatel"));
        standard->addSeparator();
        standard->addAction(m_panel->DBDodavatel->findChild<QAction *>(QStringLiteral("bDodavatelAdresy")));
        standard->addAction(m_window.Akce(QStringLiteral("aUlozAdresuFaktury")));
        standard->addAction(m_window.Akce(QStringLiteral("aPredvyplnovatDodavatele")));
        standard->setAttribute(Qt::WA_DeleteOnClose);
        standard->popup(m_panel->DBDodavatel->mapToGlobal(pos));
    });

    connect(m_window.Akce(QStringLiteral("aUlozAdresuFaktury")), &QAction::triggered, this,
            proved([this] { aUlozAdresuFakturyExecute(); }));
    connect(m_window.Akce(QStringLiteral("aUlozAdresyFaktura")), &QAction::triggered, this,
            proved([this] { aUlozAdresyFakturaExecute(); }));
    connect(m_window.Akce(QStringLiteral("aPredvyplnovatDodavatele")), &QAction::triggered, this,
            proved([this] { aPredvyplnovatDodavateleExecute(); }));

    // The navigator's refresh is the data module's invoice refresh.
    p->Navigator->Action(TDBNavToolBtn::Button::Refresh)->BeforeAction = [this](TDBNavToolBtn &, bool &suppress) {
        suppress = true;
        m_dm.Faktury().RefreshFaktura();
    };

    connect(p->bDatumOdeslani, &QToolButton::clicked, this, proved([this] { DBDatumOdeslaniEditButtons0Click(); }));
    for (QToolButton *b : {p->bCisloJednaci, p->bDokumentUID})
        connect(b, &QToolButton::clicked, this, proved([this] { eCisloJednaciEditButtons0Click(); }));
    connect(p->cbESpis, &QCheckBox::clicked, this, proved([this] { cbESpisClick(); }));
    connect(p->DBVyrizovalOSC->findChild<QAction *>(QStringLiteral("bVyrizovalOSC")), &QAction::triggered, this,
            proved([this] { VyberPracovnika(QChar()); }));
    connect(p->tbZoomFa, &QToolButton::clicked, this, [this](bool dole) {
        // Posted, as the window messages were.
        QTimer::singleShot(0, this, [this, dole] { dole ? ZvetsiPoznamku(true) : ZmensiPoznamku(true); });
    });
    connect(m_dm.dsDfpFaktury, &TDataSource::stateChanged, this, [this] { NastavHledaniESpis(); });
    NastavHledaniESpis();
}

bool PanelFakturyObsluha::Aktivni() const
{
    const TDataSet *f = m_dm.qrDfpFaktury;
    return f->Active() && f->CanModify();
}

bool PanelFakturyObsluha::Upravuje() const
{
    const TDataSet::State s = m_dm.qrDfpFaktury->GetState();
    return s == TDataSet::State::Edit || s == TDataSet::State::Insert;
}

void PanelFakturyObsluha::DBDodavatelChange(const QString &)
{
    if (!Konfigurace.PREDVYPLNOVATODESILATELEPRIJEMCE || !Aktivni())
        return;
    TDBEdit *box = m_panel->DBDodavatel;
    const QString text = box->text();
    const bool navrh = std::exchange(m_navrh, false);
    if (FVybranyText) {
        // The proposal erased: its address goes with it.
        FVybranyText = false;
        if (navrh && Upravuje() && text.toUpper() == FPosledniHodnota.toUpper())
            VymazAdresu();
        return;
    }
    if (text.toUpper() == FPosledniHodnota.toUpper())
        return;
    FPosledniHodnota = text;
    if (text.isEmpty())
        return;
    const std::optional<KontaktniAdresy::Adresa> a = m_dm.Adresy().PrvniPodlePrefixu(text);
    if (!Upravuje())
        return;
    if (a) {
        ZapisAdresu(*a);
        box->setSelection(int(FPosledniHodnota.size()), int(a->nazev.size() - FPosledniHodnota.size()));
        m_navrh = box->hasSelectedText();
    } else {
        VymazAdresu();
    }
}

void PanelFakturyObsluha::VymazAdresu()
{
    TDataSet *f = m_dm.qrDfpFaktury;
    for (const char *n : {"UliceDodavatele", "MestoDodavatele", "PscDodavatele"})
        f->FieldByName(QLatin1String(n))->Clear();
    // The IČ only when a proposal put it there; one the clerk typed stays.
    TField *ident = f->FieldByName(QStringLiteral("Ident"));
    if (!m_identZAdresy.isEmpty() && ident->AsString() == m_identZAdresy)
        ident->Clear();
    m_identZAdresy.clear();
}

bool PanelFakturyObsluha::DBDodavatelKeyDown(const QKeyEvent *key)
{
    TDBEdit *box = m_panel->DBDodavatel;
    // A character typed over the proposed rest completes again; a key that only erases the
    // selection (Backspace, Delete, cutting) keeps the typed text as it is.
    const bool znak = key->text().size() == 1 && key->text().at(0).isPrint();
    FVybranyText = box->hasSelectedText() && !znak;
    const bool nahoru = key->key() == Qt::Key_Up, dolu = key->key() == Qt::Key_Down;
    if (!Aktivni() || FVybranyText || !(nahoru || dolu) || key->modifiers() != Qt::NoModifier
        || box->text().isEmpty())
        return false;
    TDataSet *f = m_dm.qrDfpFaktury;
    TDataSet *a = m_dm.qrDfpKontaktniAdresy;
    if (!a->Active())
        a->Open();
    const bool prohlizi = f->GetState() == TDataSet::State::Browse;
    if (prohlizi) {
        auto v = [f](const char *n) { return f->FieldByName(QLatin1String(n))->Value(); };
        a->Locate(QStringLiteral("Nazev;Obec;Ulice;Psc"),
                  {v("Dodavatel"), v("MestoDodavatele"), v("UliceDodavatele"), v("PscDodavatele")});
    }
    if (a->IsEmpty())
        return true;
    if (dolu && a->RecNo() < a->RecordCount())
        a->Next();
    else if (nahoru && a->RecNo() > 1)
        a->Prior();
    if (prohlizi)
        f->Edit();
    ZapisAdresu(KontaktniAdresy::AktualniAdresa(*a));
    return true;
}

void PanelFakturyObsluha::ZapisAdresu(const KontaktniAdresy::Adresa &a)
{
    TDataSet *f = m_dm.qrDfpFaktury;
    auto nastav = [f](const char *n, const QString &v) {
        TField *x = f->FieldByName(QLatin1String(n));
        v.isEmpty() ? x->Clear() : x->SetAsString(v);
    };
    nastav("Dodavatel", a.nazev);
    nastav("UliceDodavatele", a.ulice);
    nastav("MestoDodavatele", a.obec);
    nastav("PscDodavatele", a.psc);
    // The saved IČ comes with the name; an address without one takes away only the IČ an
    // earlier address brought.
    TField *ident = f->FieldByName(QStringLiteral("Ident"));
    if (!a.ico.isEmpty())
        ident->SetAsString(a.ico);
    else if (!m_identZAdresy.isEmpty() && ident->AsString() == m_identZAdresy)
        ident->Clear();
    m_identZAdresy = a.ico;
}

void PanelFakturyObsluha::VyberAdresu()
{
    TDataSet *a = m_dm.qrDfpKontaktniAdresy;
    TDataSet *f = m_dm.qrDfpFaktury;
    if (!f->Active() || TFKontaktniAdresy::Instance())
        return;
    const QString razeni = a->Sort();
    const QString filtr = a->FilterText();
    const bool filtrovano = a->Filtered();
    if (!a->Active())
        a->Open();
    TFKontaktniAdresy okno(m_dm.dsDfpKontaktniAdresy, &m_window);
    okno.SetNavigatorStyle(TFBrowse::nsNabidka);
    okno.SetFormStyle(TFBrowse::fsVyber);
    auto obnov = qScopeGuard([&] {
        // The book as it was: its own filter and order, open.
        AppErrorHandler::guard([&] {
            if (a->GetState() != TDataSet::State::Browse && a->Active())
                a->Cancel();
            if (filtr.isEmpty())
                DataSetFilter::ClearLocalFilter(*a);
            else
                DataSetFilter::SetLocalFilter(*a, filtr, ConditionDialect::Local, filtrovano);
            a->SetSort(razeni);
            if (!a->Active())
                a->Open();
        });
    });
    TDBEdit *box = m_panel->DBDodavatel;
    const QString text = box->text();
    if (!text.isEmpty()) {
        QString prefix = text.left(box->cursorPosition());
        if (prefix.isEmpty())
            prefix = text;
        QString literal = prefix;
        literal.replace(QLatin1Char('\''), QStringLiteral("\'\'"));
        DataSetFilter::SetLocalFilter(*a, QStringLiteral("Nazev LIKE '%1%'").arg(literal), ConditionDialect::Local);
        a->SetSort(QStringLiteral("Nazev,Obec,Ulice,Psc"));
        a->Locate(QStringLiteral("Nazev;Obec;Ulice;Psc"),
                  {text, f->FieldByName(QStringLiteral("MestoDodavatele"))->Value(),
                   f->FieldByName(QStringLiteral("UliceDodavatele"))->Value(),
                   f->FieldByName(QStringLiteral("PscDodavatele"))->Value()});
    }
    SetFormXY(box, &okno, Qt::AlignLeft);
    if (okno.exec() != QDialog::Accepted || !a->Active() || a->IsEmpty())
        return;
    const KontaktniAdresy::Adresa vybrana = KontaktniAdresy::AktualniAdresa(*a);
    if (f->GetState() == TDataSet::State::Browse)
        f->Edit();
    ZapisAdresu(vybrana);
}

void PanelFakturyObsluha::aUlozAdresuFakturyExecute()
{
    const TDataSet *f = m_dm.qrDfpFaktury;
    if (!f->Active() || f->IsEmpty())
        return;
    KontaktniAdresy::Adresa a{pole(f, "Dodavatel"), pole(f, "UliceDodavatele"), pole(f, "MestoDodavatele"),
                              pole(f, "PscDodavatele"), pole(f, "Ident"), {}, {}};
    if (!m_zname.guid.isEmpty() && m_zname.guid == pole(f, "FakturaGuid")) {
        a.dic = m_zname.dic;
        a.ucet = m_zname.ucet;
    }
    m_dm.Adresy().UlozAdresu(a);
}

void PanelFakturyObsluha::ZnameUdajeDodavatele(const QString &dic, const QString &ucet)
{
    m_zname = {pole(m_dm.qrDfpFaktury, "FakturaGuid"), dic, ucet};
}

void PanelFakturyObsluha::aUlozAdresyFakturaExecute()
{
    const QList<int> vybrane = m_grid->SelectedRows();
    if (vybrane.isEmpty()) {
        aUlozAdresuFakturyExecute();
        return;
    }
    TDataSet *f = m_dm.qrDfpFaktury;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TDataSet::Bookmark zpet = f->GetBookmark();
    f->DisableControls();
    for (int radek : vybrane) {
        try {
            const int pozice = f->PositionOf(radek);
            if (pozice < 0)
                continue;
            f->SetRecNo(pozice + 1);
            aUlozAdresuFakturyExecute();
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            dialogs().error(e.Message());
        } catch (const std::exception &e) {
            dialogs().error(QString::fromLocal8Bit(e.what()));
        }
    }
    if (f->BookmarkValid(zpet))
        f->GotoBookmark(zpet);
    f->EnableControls();
    QApplication::restoreOverrideCursor();
}

void PanelFakturyObsluha::aPredvyplnovatDodavateleExecute()
{
    Konfigurace.PREDVYPLNOVATODESILATELEPRIJEMCE = m_window.Akce(QStringLiteral("aPredvyplnovatDodavatele"))->isChecked();
    WriteSettings();
    m_window.SetColor();
}

void PanelFakturyObsluha::DBDatumOdeslaniEditButtons0Click()
{
    if (!dialogs().questionYesNo(
            QStringLiteral("Pokud vymažete Datum odeslání bude faktura braná jako neodeslaná.\r\nTo znamená, že ji "
                           "půjde znovu upravovat a tisknou průvodní list faktury'\r\n\r\nOpravdu si přejete "
                           "vymazat Datum odeslání?")))
        return;
    TDataSet *f = m_dm.qrDfpFaktury;
    m_dm.Faktury().PovolitUpravuOdeslane();
    if (f->GetState() == TDataSet::State::Browse)
        f->Edit();
    f->FieldByName(QStringLiteral("DatumOdeslani"))->Clear();
    f->Post();
}

void PanelFakturyObsluha::NastavHledaniESpis()
{
    const bool vkladani = m_dm.qrDfpFaktury->GetState() == TDataSet::State::Insert;
    const bool zapis = vkladani && m_panel->cbESpis->isChecked();
    m_panel->bCisloJednaci->setEnabled(zapis);
    m_panel->bDokumentUID->setEnabled(zapis);
}

void PanelFakturyObsluha::cbESpisClick()
{
    if (m_dm.qrDfpFaktury->GetState() != TDataSet::State::Insert)
        return;
    const bool zapis = m_panel->cbESpis->isChecked();
    m_panel->eCisloJednaci->SetReadOnly(!zapis);
    m_panel->eDokumentUID->SetReadOnly(!zapis);
    for (TDBEdit *e : {m_panel->eCisloJednaci, m_panel->eDokumentUID})
        e->setFocusPolicy(zapis ? Qt::StrongFocus : Qt::ClickFocus);
    NastavHledaniESpis();
    ChangeColorDBControls(m_panel, m_dm.qrDfpFaktury);
}

void PanelFakturyObsluha::eCisloJednaciEditButtons0Click()
{
    const QString cj = m_panel->eCisloJednaci->text();
    if (cj.isEmpty()) {
        dialogs().error(QStringLiteral("Není zapsáno číslo jednací pošty nebo vyhledávací řetězec."));
        return;
    }
    TESpis *espis = m_dm.Espis.ESpis.get();
    if (!espis)
        throw Exception(QStringLiteral("Nejste přihlášeni k eSpis."));
    const QString uid = m_panel->eDokumentUID->text();
    const QString autentizace = AutentizaceXmlPro(QStringLiteral("espisapi"), QStringLiteral("API_ESPIS"));
    int pocet = 0;
    QDomElement koren;
    bool nalezeno = false;
    if (!uid.isEmpty())
        nalezeno = espis->NajitPodleEspisUid(autentizace, uid, pocet, koren) && pocet > 0;
    if (!nalezeno)
        espis->NajitPodleEvidencnihoCisla(autentizace, cj, pocet, koren);

    TFNabidkaFakturZeSpis nabidka(koren, espis, &m_window);
    nabidka.NastavPolohu(m_panel->eCisloJednaci);
    if (nabidka.Pisemnosti()->IsEmpty()) {
        dialogs().information(QStringLiteral("V eSpisu nebyla nalezena žádná aktivní písemnost podle zadaného čísla "
                                             "jednacího nebo UID pošty."));
        return;
    }
    if (nabidka.exec() != QDialog::Accepted || m_dm.qrDfpFaktury->GetState() != TDataSet::State::Insert)
        return;
    TDataSet *f = m_dm.qrDfpFaktury;
    auto text = [f](const char *n, const QString &v) {
        if (!v.isEmpty())
            f->FieldByName(QLatin1String(n))->SetAsString(v);
    };
    auto datum = [f](const char *n, const QDateTime &v) {
        if (v.isValid())
            f->FieldByName(QLatin1String(n))->SetAsDateTime(v);
    };
    text("CisloJednaciPosty", nabidka.CisloJednaci());
    datum("DatumVystaveniFaktury", nabidka.DatumVystaveni());
    datum("DatumPrijeti", nabidka.DatumPrijeti());
    datum("DatumSplatnostiFaktury", nabidka.DatumSplatnosti());
    text("Predmet", nabidka.Predmet());
    text("Dodavatel", nabidka.Dodavatel());
    text("MestoDodavatele", nabidka.Obec());
    text("UliceDodavatele", nabidka.Ulice());
    text("PscDodavatele", nabidka.Psc());
    text("Ident", nabidka.IC());
    text("Poznamka", nabidka.Poznamka());
    if (nabidka.sid() != 0)
        f->FieldByName(QStringLiteral("DokumentSID"))->SetAsLargeInt(nabidka.sid());
    text("DokumentUID", nabidka.UID());
}

void PanelFakturyObsluha::VyberPracovnika(QChar prvni)
{
    TDataSet *f = m_dm.qrDfpFaktury;
    if (!f->Active() || f->IsEmpty() || !f->CanModify())
        return;
    const int osc = f->FieldByName(QStringLiteral("VyrizovalOSC"))->AsInteger();
    TFNabidkaZamestnancuKraje nabidka(m_dm.PfpZamestnanciKraje, pole(f, "Vyrizoval"), osc, prvni, &m_window);
    SetFormXY(m_panel->DBVyrizovalOSC, &nabidka, Qt::AlignLeft);
    if (nabidka.exec() != QDialog::Accepted || nabidka.Osc() == osc)
        return;
    if (f->GetState() == TDataSet::State::Browse)
        f->Edit();
    f->FieldByName(QStringLiteral("VyrizovalOSC"))->SetAsInteger(nabidka.Osc());
}

void PanelFakturyObsluha::ZvetsiPoznamku(bool priznak)
{
    TDBMemo *m = m_panel->ePoznamkaFa;
    if (!priznak)
        m_panel->tbZoomFa->setChecked(true);
    if (m->parentWidget() == m_panel)
        return;
    const QRect navrh(m->mapTo(m_panel, QPoint(0, 0)), m->size());
    m_panel->FPoznamkaBounds = navrh;
    m_panel->FPoznamkaRodic = m->parentWidget();
    m->setParent(m_panel);
    m->setMinimumHeight(0);
    m->setMaximumHeight(QWIDGETSIZE_MAX);
    m->setGeometry(0, 0, m_panel->width(), qMax(navrh.top() + navrh.height(), 3 * navrh.height()));
    m->show();
    m->raise();
    if (!m->hasFocus())
        m->setFocus();
    m->moveCursor(QTextCursor::End);
    m_panel->tbZoomFa->setIcon(m_panel->style()->standardIcon(QStyle::SP_TitleBarNormalButton));
}

void PanelFakturyObsluha::ZmensiPoznamku(bool priznak)
{
    TDBMemo *m = m_panel->ePoznamkaFa;
    if (!priznak)
        m_panel->tbZoomFa->setChecked(false);
    m_panel->tbZoomFa->setIcon(m_panel->style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    if (m->parentWidget() != m_panel || !m_panel->FPoznamkaRodic)
        return;
    m->setParent(m_panel->FPoznamkaRodic);
    m->setFixedHeight(m_panel->FPoznamkaBounds.height());
    if (auto *l = qobject_cast<QBoxLayout *>(m_panel->FPoznamkaRodic->layout()))
        l->insertWidget(0, m, 1);
    m->show();
}

namespace {

const DvojicePoli kObecPsc{QStringLiteral("MestoDodavatele"), QStringLiteral("PscDodavatele"),
                           QStringLiteral("NazevObce"), QStringLiteral("SPSC")};

QString hledanePole(bool psc) { return psc ? QStringLiteral("SPSC") : QString(); }

} // namespace

void PanelFakturyObsluha::NastavKontroluObcePsc(bool zapnout)
{
    FKontrolaObcePsc = zapnout;
    QToolButton *b = m_panel->tbKontrolaF;
    b->setChecked(zapnout);
    b->setToolTip(zapnout ? QStringLiteral("Vypni kontrolu Obce a PSČ") : QStringLiteral("Zapni kontrolu Obce a PSČ"));
    b->setIcon(m_panel->style()->standardIcon(zapnout ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton));
}

void PanelFakturyObsluha::MestoPscChange(TDBEdit *box)
{
    if (!FKontrolaObcePsc || !Upravuje())
        return;
    Change(box, m_dm.qrCPsc, kObecPsc, FVybranyText, FPosledniHodnota);
}

void PanelFakturyObsluha::MestoPscButtonClick(TDBEdit *box)
{
    if (box->ReadOnly())
        return;
    ButtonClick(box, m_dm.qrCPsc, kObecPsc, hledanePole(box == m_panel->DBVyberPSC));
}

void PanelFakturyObsluha::MestoPscExit(TDBEdit *box)
{
    if (!FKontrolaObcePsc || m_kontrolaBezi)
        return;
    m_kontrolaBezi = true;
    const auto konec = qScopeGuard([this] { m_kontrolaBezi = false; });
    if (!ExitEdit(box, m_dm.qrCPsc, kObecPsc, hledanePole(box == m_panel->DBVyberPSC), true)) {
        // Back into the box once the picker's or message's window has given the focus back.
        QTimer::singleShot(0, box, [box] {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
        });
    }
}

namespace {

// The next (or previous) control of the window's tab order after the focused one.
void focusNext(bool next)
{
    if (QWidget *w = QApplication::focusWidget())
        (next ? w->nextInFocusChain() : w->previousInFocusChain())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

} // namespace

bool PanelFakturyObsluha::ePoznamkaFaKeyDown(const QKeyEvent *key)
{
    FEnterPoznamka = false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mod = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Down && mod == Qt::AltModifier) {
        m_panel->tbZoomFa->click();
        return true;
    }
    if (enter && mod == Qt::ShiftModifier) {
        focusNext(false);
        return true;
    }
    if (enter && mod == Qt::ControlModifier) {
        m_panel->ePoznamkaFa->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    if (enter && mod == Qt::NoModifier) {
        FEnterPoznamka = true;
        focusNext(true);
        return true;
    }
    return false;
}

bool PanelFakturyObsluha::eventFilter(QObject *watched, QEvent *event)
{
    TPanelFaktura *p = m_panel;
    if (watched == p->DBDodavatel) {
        if (event->type() == QEvent::FocusIn) {
            FPosledniHodnota.clear();
            m_identZAdresy.clear();
        }
        if (event->type() == QEvent::KeyPress) {
            bool hotovo = false;
            AppErrorHandler::guard([&] { hotovo = DBDodavatelKeyDown(static_cast<QKeyEvent *>(event)); });
            return hotovo;
        }
    } else if ((watched == p->DBMestoDodavatele || watched == p->DBVyberPSC) && FKontrolaObcePsc) {
        auto *box = static_cast<TDBEdit *>(watched);
        if (event->type() == QEvent::FocusIn)
            FPosledniHodnota.clear();
        else if (event->type() == QEvent::KeyPress)
            FVybranyText = box->hasSelectedText();
    } else if (watched == p->ePoznamkaFa) {
        if (event->type() == QEvent::KeyPress)
            return ePoznamkaFaKeyDown(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusOut && p->ePoznamkaFa->parentWidget() == p) {
            QTimer::singleShot(0, this, [this] { ZmensiPoznamku(false); });
            p->ePoznamkaFa->moveCursor(QTextCursor::Start);
        }
    } else if (watched == p->DBVyrizovalOSC && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->text().size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar c = key->text().at(0);
            if (jePismeno(c))
                AppErrorHandler::guard([&] { VyberPracovnika(c); });
            return c.isPrint();
        }
    }
    return QObject::eventFilter(watched, event);
}
