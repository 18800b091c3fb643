#include "ui/dialogs/TFSplashTisk.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// One frame of the hourglass-like spinner: twelve spokes, one of them dark.
QPixmap frame(int index)
{
    QPixmap pm(40, 40);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(20, 20);
    for (int i = 0; i < 12; ++i) {
        const int age = (index - i + 15) % 15;
        p.setPen(QPen(QColor::fromHsv(210, 160, 255 - qMin(age, 11) * 18), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(0, -8, 0, -16);
        p.rotate(30);
    }
    return pm;
}

} // namespace

TFSplashTisk::TFSplashTisk(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_animation(new QLabel(this)), Text(new QLabel(this)), m_timer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Čekej ..."));
    setFixedSize(240, 54);
    setCursor(Qt::WaitCursor);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_animation->setFixedSize(80, 54);
    m_animation->setAlignment(Qt::AlignCenter);
    m_animation->setPixmap(frame(0));
    Text->setObjectName(QStringLiteral("Text"));
    Text->setAlignment(Qt::AlignCenter);
    Text->setWordWrap(true);
    Text->setTextFormat(Qt::PlainText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(m_animation);
    layout->addWidget(Text, 1);
    m_timer->setInterval(150);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 15;
        m_animation->setPixmap(frame(m_frame));
    });
    m_timer->start();
}

void TFSplashTisk::setCancelable(bool on)
{
    if (on && !m_storno) {
        m_storno = new QPushButton(QStringLiteral("&Storno"), this);
        m_storno->setObjectName(QStringLiteral("Storno"));
        m_storno->setCursor(Qt::ArrowCursor);
        layout()->addWidget(m_storno);
        connect(m_storno, &QPushButton::clicked, this, [this] { m_canceled = true; });
        setFixedSize(320, 54);
    }
    if (m_storno)
        m_storno->setVisible(on);
    setModal(on);
}

void TFSplashTisk::setText(const QString &text) { Text->setText(text); }
QString TFSplashTisk::text() const { return Text->text(); }

void TFSplashTisk::showAndPaint()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
