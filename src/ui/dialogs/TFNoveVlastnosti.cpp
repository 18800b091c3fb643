#include "ui/dialogs/TFNoveVlastnosti.h"

#include "app/ProgramSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFNoveVlastnosti::TFNoveVlastnosti(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FNoveVlastnosti"));
    setWindowTitle(QStringLiteral("Nové vlastnosti programu"));
    resize(624, 465);

    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("JvHTLabel1"));
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text->setAutoFillBackground(true);
    text->setBackgroundRole(QPalette::Base);
    // The coloured words are meant for white paper: dark text on white whatever the theme.
    QPalette papir = text->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        papir.setColor(group, QPalette::Base, Qt::white);
        papir.setColor(group, QPalette::WindowText, Qt::black);
        papir.setColor(group, QPalette::Text, Qt::black);
    }
    text->setPalette(papir);
    text->setMargin(12);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral(
        "<p>Program <b style=\"color:#0000c0\">Ledvora</b> slouží k evidenci přijatých faktur na "
        "<b>územních pracovištích</b> a jejich <b>pobočkách</b>.</p>"
        "<p>Na rozdíl od předchozího programu eviduje k faktuře také <b style=\"color:#0000c0\">rozpočtové</b> "
        "a <b style=\"color:#0000c0\">účetní položky</b>.</p>"
        "<p>Program nahrazuje předchozí program pro evidenci faktur. Do předchozího programu se již faktury "
        "<b>nezapisují</b>; slouží jen k prohlížení starých faktur.</p>"
        "<p>Program spolupracuje s <b style=\"color:#008000\">eSpisem</b>: zápis nové faktury vytvoří v eSpisu "
        "záznam pošty a smazání faktury se zeptá na důvod a související záznam v eSpisu stornuje.</p>"
        "<p style=\"color:#ff0000\"><b>Pozor:</b> pozdější změny již uložené faktury se do záznamu pošty "
        "v eSpisu nepřenášejí.</p>"));

    cbZobrazovatNoveVlastnosti = new QCheckBox(QStringLiteral("&Zobrazovat při spuštění programu"), this);
    cbZobrazovatNoveVlastnosti->setObjectName(QStringLiteral("cbZobrazovatNoveVlastnosti"));
    cbZobrazovatNoveVlastnosti->setChecked(Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST);
    connect(cbZobrazovatNoveVlastnosti, &QCheckBox::clicked, this, [](bool on) {
        Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST = on;
        WriteSettings();
    });

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *dole = new QHBoxLayout;
    dole->addWidget(cbZobrazovatNoveVlastnosti);
    dole->addStretch();
    dole->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text, 1);
    layout->addLayout(dole);
}

void ShowNoveVlastnosti(QWidget *owner)
{
    TFNoveVlastnosti w(owner);
    w.exec();
}
