#include "ui/dialogs/TFAbout.h"

#include "app/VersionInfo.h"
#include "ui/dialogs/VerzePopisky.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int kSirka = 390;
constexpr int kVyska = 378;
constexpr int kBevelTop = 262;
} // namespace

TFAbout::TFAbout(const VersionInfo &version, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("O programu ..."));
    BilePozadi(this);
    IkonaProgramu(this)->setGeometry(14, 14, 48, 48);
    NazevProgramu(this, version.ProductName, 32)->setGeometry(76, 12, kSirka - 90, 52);

    auto *texty = new QWidget(this);
    texty->setGeometry(14, 76, kSirka - 28, 128);
    auto *grid = new QGridLayout(texty);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    PridejVerzePopisky(grid, texty, version, true);

    DetailsBtn = new QPushButton(QStringLiteral("&Podrobnosti >>"), this);
    DetailsBtn->setObjectName(QStringLiteral("DetailsBtn"));
    DetailsBtn->setAutoDefault(false);
    DetailsBtn->setGeometry(14, 220, 140, 28);
    connect(DetailsBtn, &QPushButton::clicked, this, &TFAbout::DetailsBtnClick);

    JvImgBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    JvImgBtn1->setObjectName(QStringLiteral("JvImgBtn1"));
    JvImgBtn1->setDefault(true);
    JvImgBtn1->setGeometry(kSirka - 14 - 90, 220, 90, 28);
    connect(JvImgBtn1, &QPushButton::clicked, this, &QDialog::accept);

    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    Bevel2->setGeometry(8, kBevelTop, kSirka - 16, 2);

    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DetailsMemo->setGeometry(8, kBevelTop + 8, kSirka - 16, kVyska - kBevelTop - 8 - 3);

    setFixedWidth(kSirka);
    resize(kSirka, kVyska);
    FVyskaPlna = kVyska;
    ZobrazDetaily(false);
    JvImgBtn1->setFocus();
    if (const QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFAbout::Zobrazit(QWidget *owner)
{
    TFAbout about(VersionInfo::ofProgram(), owner);
    about.exec();
}

void TFAbout::DetailsBtnClick()
{
    ZobrazDetaily(!FDetaily);
}

void TFAbout::ZobrazDetaily(bool on)
{
    const QString bare = DetailsBtn->text().remove(QLatin1Char('<')).remove(QLatin1Char('>')).trimmed();
    if (!on) {
        if (FDetaily)
            FVyskaPlna = height();
        DetailsBtn->setText(bare + QStringLiteral(" >>"));
        if (FVyskaZkracena == 0)
            FVyskaZkracena = Bevel2->y();
        setMinimumHeight(FVyskaZkracena);
        setMaximumHeight(FVyskaZkracena);
        resize(width(), FVyskaZkracena);
    } else {
        DetailsBtn->setText(QStringLiteral("<< ") + bare);
        const QScreen *s = screen();
        setMaximumHeight(s ? s->availableGeometry().height() : QWIDGETSIZE_MAX);
        setMinimumHeight(FVyskaZkracena + 100);
        resize(width(), FVyskaPlna);
    }
    FDetaily = on;
    DetailsMemo->setVisible(on);
}

void TFAbout::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (FDetaily)
        DetailsMemo->resize(DetailsMemo->width(), qMax(0, height() - DetailsMemo->y() - 3));
}
