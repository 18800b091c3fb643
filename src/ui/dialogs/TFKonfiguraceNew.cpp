#include "ui/dialogs/TFKonfiguraceNew.h"

#include "app/ProgramSettings.h"
#include "ui/dialogs/BarvaComboBox.h"
#include "ui/help/Napoveda.h"
#include "ui/main/TFMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

TFKonfiguraceNew *FKonfiguraceNew = nullptr;

namespace {

TemataNastroju &temata()
{
    static TemataNastroju t;
    return t;
}

QCheckBox *zaskrtavatko(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QPushButton *tlacitko(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

void SetTemataNastroju(TemataNastroju t)
{
    temata() = std::move(t);
}

TFKonfiguraceNew::TFKonfiguraceNew(TFMain &main)
    : QDialog(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint),
      m_main(main)
{
    setObjectName(QStringLiteral("FKonfiguraceNew"));
    setWindowTitle(QStringLiteral("Konfigurace programu"));
    setAttribute(Qt::WA_DeleteOnClose);

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    tsParametry = VytvorParametry();
    tsBarvy = VytvorBarvy();
    pc->addTab(tsParametry, QStringLiteral("Parametry"));
    pc->addTab(tsBarvy, QStringLiteral("Barvy"));
    SetHelpContext(tsParametry, HelpContext::KonfiguraceParametry);
    SetHelpContext(tsBarvy, HelpContext::KonfiguraceBarvy);

    QPushButton *ok = tlacitko(this, "OKBtn", QStringLiteral("&OK"), QStringLiteral("Uloží nastavení na disk a ukončí formulář"));
    ok->setDefault(true);
    QPushButton *storno = tlacitko(this, "CancelBtn", QStringLiteral("&Storno"), QStringLiteral("Stornuje provedené změny"));
    QPushButton *vychozi =
        tlacitko(this, "DefaultBtn", QStringLiteral("&Výchozí"), QStringLiteral("Nastaví výchozí nastavení"));
    QPushButton *pouzij = tlacitko(this, "ApplyBtn", QStringLiteral("&Použij"),
                                   QStringLiteral("Provedéné změny aplikuje a uloží nastavení na disk"));
    QPushButton *napoveda = tlacitko(this, "Button1", QStringLiteral("&Nápověda"), QString());
    connect(ok, &QPushButton::clicked, this, &TFKonfiguraceNew::OKBtnClick);
    connect(storno, &QPushButton::clicked, this, &TFKonfiguraceNew::CancelBtnClick);
    connect(vychozi, &QPushButton::clicked, this, &TFKonfiguraceNew::DefaultBtnClick);
    connect(pouzij, &QPushButton::clicked, this, &TFKonfiguraceNew::ApplyBtnClick);
    connect(napoveda, &QPushButton::clicked, this, &TFKonfiguraceNew::Button1Click);

    auto *tlacitka = new QHBoxLayout;
    for (QPushButton *b : {ok, storno, vychozi, pouzij, napoveda})
        tlacitka->addWidget(b);
    tlacitka->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pc, 1);
    layout->addLayout(tlacitka);

    NactiColor();
    resize(588, 393);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

TFKonfiguraceNew::~TFKonfiguraceNew()
{
    if (FKonfiguraceNew == this)
        FKonfiguraceNew = nullptr;
}

TFKonfiguraceNew *TFKonfiguraceNew::Zobrazit(TFMain &main)
{
    if (!FKonfiguraceNew)
        FKonfiguraceNew = new TFKonfiguraceNew(main);
    FKonfiguraceNew->show();
    FKonfiguraceNew->raise();
    FKonfiguraceNew->activateWindow();
    return FKonfiguraceNew;
}

QWidget *TFKonfiguraceNew::VytvorParametry()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsParametry"));
    cbAutoEdit = zaskrtavatko(page, "cbAutoEdit", QStringLiteral("Při zápisu dat automaticky přecházet do režimu &editace"));
    cbHistoryCaseSensitive = zaskrtavatko(page, "cbHistoryCaseSensitive",
                                          QStringLiteral("Při nabídce z &historie polí rozlišovat velké a malé znaky"));
    cbPredvyplnitVyrizovalFaktura = zaskrtavatko(
        page, "cbPredvyplnitVyrizovalFaktura",
        QStringLiteral("Při zápisu nové &faktury předvyplnit pole vyřizoval jménem pracovníka, který fakturu zapisuje"));
    cbZobrazovatNoveVlastnosti = zaskrtavatko(page, "cbZobrazovatNoveVlastnosti",
                                              QStringLiteral("&Zobrazovat Nové vlastnosti při spuštění programu"));

    auto *skupina = new QGroupBox(QStringLiteral("Ukládat adresy Dodavatelů"), page);
    skupina->setObjectName(QStringLiteral("rgUlozAdresu"));
    rgUlozAdresu = new QButtonGroup(skupina);
    auto *radio = new QVBoxLayout(skupina);
    const QStringList polozky{QStringLiteral("&Ručně"), QStringLiteral("&Automaticky při vložení nové faktury"),
                              QStringLiteral("Automaticky při vložení nové faktury &i při opravě některé z položek adresy")};
    for (int i = 0; i < polozky.size(); ++i) {
        auto *r = new QRadioButton(polozky[i], skupina);
        r->setObjectName(QStringLiteral("rgUlozAdresu%1").arg(i));
        rgUlozAdresu->addButton(r, i);
        radio->addWidget(r);
    }

    cbPredvyplnitOdesilatelePrijemce = zaskrtavatko(page, "cbPredvyplnitOdesilatelePrijemce",
                                                    QStringLiteral("Předvyplňovat &Dodavatele z uložených adres"));
    cbMaxPocKontaktu = new QSpinBox(page);
    cbMaxPocKontaktu->setObjectName(QStringLiteral("cbMaxPocKontaktu"));
    cbMaxPocKontaktu->setRange(1, 1000);
    cbMaxPocNepouzitychDnu = new QSpinBox(page);
    cbMaxPocNepouzitychDnu->setObjectName(QStringLiteral("cbMaxPocNepouzitychDnu"));
    cbMaxPocNepouzitychDnu->setRange(10, 10000);

    auto *kontakty = new QHBoxLayout;
    auto *lKontakty =
        new QLabel(QStringLiteral("Zapnout automatické &mazání kontaktů pokud počet kontaktů překročí "), page);
    lKontakty->setBuddy(cbMaxPocKontaktu);
    kontakty->addWidget(lKontakty);
    kontakty->addWidget(cbMaxPocKontaktu);
    kontakty->addStretch();
    auto *dny = new QHBoxLayout;
    auto *lDny = new QLabel(
        QStringLiteral("Automaticky mazat &kontakty v kontaktních adresách, které nebyly použity déle než "), page);
    lDny->setBuddy(cbMaxPocNepouzitychDnu);
    dny->addWidget(lDny);
    dny->addWidget(cbMaxPocNepouzitychDnu);
    dny->addWidget(new QLabel(QStringLiteral("dnů."), page));
    dny->addStretch();

    auto *layout = new QVBoxLayout(page);
    for (QCheckBox *c : {cbAutoEdit, cbHistoryCaseSensitive, cbPredvyplnitVyrizovalFaktura, cbZobrazovatNoveVlastnosti})
        layout->addWidget(c);
    layout->addWidget(skupina);
    layout->addWidget(cbPredvyplnitOdesilatelePrijemce);
    layout->addLayout(kontakty);
    layout->addLayout(dny);
    layout->addStretch();
    return page;
}

QWidget *TFKonfiguraceNew::VytvorBarvy()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsBarvy"));
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    cbTheme = new QComboBox(page);
    cbTheme->setObjectName(QStringLiteral("cbTheme"));
    form->addRow(QStringLiteral("Barevné &téma"), cbTheme);
    connect(cbTheme, &QComboBox::activated, this, [this] {
        if (temata().Pouzij)
            temata().Pouzij(cbTheme->currentText());
    });
    cbToolBarCaption = zaskrtavatko(page, "cbToolBarCaption", QStringLiteral("Zobrazovat popisky v nástrojové &lišti"));
    form->addRow(QString(), cbToolBarCaption);

    auto barva = [&](const char *name, const QString &label) {
        auto *c = new BarvaComboBox(page);
        c->setObjectName(QLatin1String(name));
        form->addRow(label, c);
        return c;
    };
    cbGrid = barva("cbGrid", QStringLiteral("Barva plochy &datové mřížky"));
    cbTreeView = barva("cbTreeView", QStringLiteral("Barva plochy stromu složek &faktur"));
    cbEditForm = barva("cbEditForm", QStringLiteral("Barva polochy &editačního panelu"));
    cbNormalPolozekE = barva("cbNormalPolozekE", QStringLiteral("&Barva plochy normálních položek při editaci"));
    cbNormalPolozekD = barva("cbNormalPolozekD", QStringLiteral("B&arva plochy normálních položek při prohlížení"));
    cbZvyrazPolozekE = barva("cbZvyrazPolozekE", QStringLiteral("Barva plochy &zvýrazněních položek při editaci"));
    cbZvyrazPolozekD = barva("cbZvyrazPolozekD", QStringLiteral("Ba&rva plochy zvýrazněných položek při prohlížení"));
    return page;
}

void TFKonfiguraceNew::NactiColor()
{
    const ProgramSettings &k = Konfigurace;
    QStringList nazvy = temata().Nazvy ? temata().Nazvy() : QStringList();
    if (!nazvy.contains(k.THEME))
        nazvy.append(k.THEME);
    nazvy.sort(Qt::CaseInsensitive);
    cbTheme->clear();
    cbTheme->addItems(nazvy);
    cbTheme->setCurrentText(k.THEME);

    cbToolBarCaption->setChecked(k.TOOLBAR_CAPTION);
    cbGrid->SetBarva(k.COLOR_GRID);
    cbTreeView->SetBarva(k.COLOR_TREEVIEW);
    cbEditForm->SetBarva(k.COLOR_EDITFORM);
    cbNormalPolozekE->SetBarva(k.COLOR_POLOZKA_ENABLED);
    cbNormalPolozekD->SetBarva(k.COLOR_POLOZKA_DISABLED);
    cbZvyrazPolozekE->SetBarva(k.COLOR_ZVYRAZ_POLOZKA_ENABLED);
    cbZvyrazPolozekD->SetBarva(k.COLOR_ZVYRAZ_POLOZKA_DISABLED);
    cbAutoEdit->setChecked(k.AUTOEDIT);
    cbHistoryCaseSensitive->setChecked(k.HISTORYCASESENSITIVE);
    cbPredvyplnitVyrizovalFaktura->setChecked(k.PREDVYPLNIT_VYRIZOVAL_FAKTURA);
    cbZobrazovatNoveVlastnosti->setChecked(k.ZOBRAZOVAT_NOVE_VLASTNOST);
    // A stored value outside the three items selects none of them.
    rgUlozAdresu->setExclusive(false);
    for (QAbstractButton *b : rgUlozAdresu->buttons())
        b->setChecked(rgUlozAdresu->id(b) == k.ULOZADRESU);
    rgUlozAdresu->setExclusive(true);
    cbPredvyplnitOdesilatelePrijemce->setChecked(k.PREDVYPLNOVATODESILATELEPRIJEMCE);
    cbMaxPocKontaktu->setValue(k.MAXPOCKONTAKTU);
    cbMaxPocNepouzitychDnu->setValue(k.MAXPOCNEPOUZITYCHKONTAKTU);
}

void TFKonfiguraceNew::ApplyBtnClick()
{
    ProgramSettings &k = Konfigurace;
    k.THEME = cbTheme->currentText();
    k.TOOLBAR_CAPTION = cbToolBarCaption->isChecked();
    k.COLOR_GRID = cbGrid->Barva();
    k.COLOR_TREEVIEW = cbTreeView->Barva();
    k.COLOR_EDITFORM = cbEditForm->Barva();
    k.COLOR_POLOZKA_ENABLED = cbNormalPolozekE->Barva();
    k.COLOR_POLOZKA_DISABLED = cbNormalPolozekD->Barva();
    k.COLOR_ZVYRAZ_POLOZKA_ENABLED = cbZvyrazPolozekE->Barva();
    k.COLOR_ZVYRAZ_POLOZKA_DISABLED = cbZvyrazPolozekD->Barva();
    k.AUTOEDIT = cbAutoEdit->isChecked();
    k.HISTORYCASESENSITIVE = cbHistoryCaseSensitive->isChecked();
    k.PREDVYPLNIT_VYRIZOVAL_FAKTURA = cbPredvyplnitVyrizovalFaktura->isChecked();
    k.ZOBRAZOVAT_NOVE_VLASTNOST = cbZobrazovatNoveVlastnosti->isChecked();
    if (rgUlozAdresu->checkedId() >= 0)
        k.ULOZADRESU = quint8(rgUlozAdresu->checkedId());
    k.PREDVYPLNOVATODESILATELEPRIJEMCE = cbPredvyplnitOdesilatelePrijemce->isChecked();
    k.MAXPOCKONTAKTU = qint16(cbMaxPocKontaktu->value());
    k.MAXPOCNEPOUZITYCHKONTAKTU = qint16(cbMaxPocNepouzitychDnu->value());
    m_main.SetColor();
    m_main.PrebarviOkna();
}

void TFKonfiguraceNew::OKBtnClick()
{
    ApplyBtnClick();
    m_main.SetColor();
    WriteSettings();
    close();
}

void TFKonfiguraceNew::CancelBtnClick()
{
    close();
}

void TFKonfiguraceNew::DefaultBtnClick()
{
    DefaultSettings();
    NactiColor();
}

void TFKonfiguraceNew::Button1Click()
{
    ZobrazNapovedu(HelpContextOf(pc->currentWidget()), this);
}

bool TFKonfiguraceNew::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves to the next control as Tab does; on a button it presses the button.
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier && w
            && w->window() == this && !qobject_cast<QPushButton *>(w)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
