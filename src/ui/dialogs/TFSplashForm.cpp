#include "ui/dialogs/TFSplashForm.h"

#include "app/VersionInfo.h"
#include "ui/dialogs/VerzePopisky.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFSplashForm *FSplashForm = nullptr;

namespace {

// A row of blocks along the bottom edge; one lit block walks from left to right.
class Animace final : public QWidget
{
public:
    explicit Animace(QWidget *parent) : QWidget(parent) { setFixedHeight(10); }
    void dalsi()
    {
        m_frame = (m_frame + 1) % kBloky;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const qreal w = qreal(width()) / kBloky;
        for (int i = 0; i < kBloky; ++i) {
            const int age = (m_frame - i + kBloky) % kBloky;
            p.fillRect(QRectF(i * w + 1, 1, w - 2, height() - 2),
                       age < 3 ? QColor::fromHsv(215, 200 - age * 60, 230) : QColor(0xE6, 0xEC, 0xF5));
        }
    }

private:
    static constexpr int kBloky = 20;
    int m_frame = 0;
};

} // namespace

TFSplashForm::TFSplashForm(const VersionInfo &version, QWidget *parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_text(new QLabel(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("FSplashForm"));
    setWindowTitle(version.ProductName);
    setFixedSize(390, 238);
    setCursor(Qt::WaitCursor);
    setFrameStyle(QFrame::Panel | QFrame::Raised); // Bevel1
    setLineWidth(2);
    BilePozadi(this);

    QLabel *name = NazevProgramu(this, version.ProductName, 48);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    auto *shadow = new QGraphicsDropShadowEffect(name);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(2);
    shadow->setColor(QColor(0x80, 0x80, 0xA0));
    name->setGraphicsEffect(shadow);

    QLabel *icon = IkonaProgramu(this);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);
    PridejVerzePopisky(grid, this, version, false);

    auto *hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("JvHTLabel1"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::RichText);
    hint->setText(QStringLiteral("<span style=\"color:#ff0000\">Co je v programu nového, popisuje položka menu "
                                 "<b>Nové vlastnosti</b>.</span>"));

    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setAlignment(Qt::AlignCenter);
    QFont tf = m_text->font();
    tf.setPointSizeF(tf.pointSizeF() * 0.9);
    m_text->setFont(tf);
    m_text->setStyleSheet(QStringLiteral("color: #606060"));

    auto *animace = new Animace(this);
    animace->setObjectName(QStringLiteral("AnimatedImage1"));

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(name, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(hint);
    layout->addWidget(m_text);
    layout->addWidget(animace);

    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, animace, [animace] { animace->dalsi(); });
    m_timer->start();

    if (const QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    FSplashForm = this;
}

TFSplashForm::~TFSplashForm()
{
    if (FSplashForm == this)
        FSplashForm = nullptr;
}

void TFSplashForm::setText(const QString &text)
{
    m_text->setText(text);
}

QString TFSplashForm::text() const
{
    return m_text->text();
}

void TFSplashForm::showAndPaint()
{
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
