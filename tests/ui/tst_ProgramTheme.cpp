// The themes drawn readably: the frames of unchecked boxes, edits, memos, combo boxes and date boxes
// stand out from the window in every theme, and the about box's texts from its white background.
#include "app/VersionInfo.h"
#include "ui/dialogs/TFAbout.h"
#include "ui/dialogs/TFNoveVlastnosti.h"
#include "ui/main/ProgramTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast ratio of two colours (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The highest contrast to `background` along the two outer pixel rings of `r` in `image`.
double ringContrast(const QImage &image, const QRect &r, const QColor &background)
{
    double best = 1;
    for (int ring = 0; ring < 2; ++ring) {
        const QRect q = r.adjusted(ring, ring, -ring, -ring);
        for (int x = q.left(); x <= q.right(); ++x)
            for (int y : {q.top(), q.bottom()})
                best = qMax(best, contrast(image.pixelColor(x, y), background));
        for (int y = q.top(); y <= q.bottom(); ++y)
            for (int x : {q.left(), q.right()})
                best = qMax(best, contrast(image.pixelColor(x, y), background));
    }
    return best;
}

} // namespace

class tst_ProgramTheme : public QObject
{
    Q_OBJECT

private slots:
    void framesStandOut_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("control");
        for (const ProgramTheme &t : ProgramThemes())
            for (const char *c : {"unchecked box", "unchecked radio", "edit", "memo", "combo box", "date box"})
                QTest::newRow(qPrintable(t.name + QLatin1Char(' ') + QLatin1String(c))) << t.name << QString::fromLatin1(c);
    }
    void framesStandOut()
    {
        QFETCH(QString, theme);
        QFETCH(QString, control);
        ApplyTheme(theme);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *w = nullptr;
        if (control == QLatin1String("unchecked box"))
            w = new QCheckBox(QStringLiteral("Faktura je už v eSpisu"));
        else if (control == QLatin1String("unchecked radio"))
            w = new QRadioButton(QStringLiteral("Ručně"));
        else if (control == QLatin1String("edit"))
            w = new QLineEdit;
        else if (control == QLatin1String("memo"))
            w = new QPlainTextEdit;
        else if (control == QLatin1String("combo box")) {
            auto *c = new QComboBox;
            c->setEditable(true);
            w = c;
        } else
            w = new QDateEdit;
        layout->addWidget(w);
        window.resize(240, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = w->grab().toImage();
        QRect frame = image.rect();
        if (auto *box = qobject_cast<QCheckBox *>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(box);
            frame = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
        }
        if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(radio);
            frame = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, radio);
        }
        const QColor background = window.palette().color(QPalette::Window);
        const double c = ringContrast(image, frame, background);
        // 3:1, the least contrast asked of the outline of a control.
        QVERIFY2(c >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(c)));
    }

    void aboutBoxReadable_data()
    {
        QTest::addColumn<QString>("theme");
        for (const ProgramTheme &t : ProgramThemes())
            QTest::newRow(qPrintable(t.name)) << t.name;
    }
    void aboutBoxReadable()
    {
        QFETCH(QString, theme);
        ApplyTheme(theme);
        VersionInfo v;
        v.ProductName = QStringLiteral("Ledvora");
        v.FileDescription = QStringLiteral("Kniha přijatých faktur");
        TFAbout about(v);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        for (const char *name : {"TitleFileDescription", "LFileDescription"}) {
            auto *label = about.findChild<QLabel *>(QLatin1String(name));
            QVERIFY(label);
            const QPalette p = label->palette();
            const double c = contrast(p.color(QPalette::WindowText), about.palette().color(QPalette::Window));
            QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("%1: contrast %2").arg(QLatin1String(name)).arg(c)));
        }
    }

    // The text of the new-features window: its words in blue, green and red and its plain text
    // stand out from the text's background in every theme.
    void newFeaturesReadable_data() { aboutBoxReadable_data(); }
    void newFeaturesReadable()
    {
        QFETCH(QString, theme);
        ApplyTheme(theme);
        TFNoveVlastnosti w;
        auto *text = w.findChild<QLabel *>(QStringLiteral("JvHTLabel1"));
        QVERIFY(text);
        const QColor base = text->palette().color(QPalette::Base);
        QVERIFY(contrast(text->palette().color(QPalette::WindowText), base) >= 4.5);
        for (const QColor &c : {QColor(0x00, 0x00, 0xc0), QColor(0x00, 0x80, 0x00), QColor(0xff, 0x00, 0x00)})
            QVERIFY2(contrast(c, base) >= 3.0, qPrintable(c.name())); // bold words
    }
};

QTEST_MAIN(tst_ProgramTheme)
#include "tst_ProgramTheme.moc"
