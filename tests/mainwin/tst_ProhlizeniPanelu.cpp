// A browsed invoice with long texts: every box shows the start of its text, not its end.
#include "MainWinFixture.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "support/ScriptedDialogs.h"
#include "app/ProgramSettings.h"
#include "app/WindowsColor.h"
#include "ui/main/ProgramTheme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTest>

namespace {

// The literals in this file are UTF-8, so Czech letters such as those in "Začátek" come out right;
// a plain Latin-1 conversion would break the comparisons.
QString S(const char *s) { return QString::fromUtf8(s); }

} // namespace

class tst_ProhlizeniPanelu : public QObject
{
    Q_OBJECT

    // The colour a rich-text link of the label is drawn in.
    static QColor barvaOdkazu(const QLabel *l)
    {
        // Takes the first "color:#rrggbb" found in the label's rich text. Text without one gives
        // an invalid QColor, which linksReadable reports before it trusts the sign-on link's
        // contrast.
        const QRegularExpressionMatch m = QRegularExpression(S("color:(#[0-9a-fA-F]{6})")).match(l->text());
        return m.hasMatch() ? QColor(m.captured(1)) : QColor();
    }

private slots:
    // The links of the main window (the eSpis sign-on, whether the amount is split) stand out from
    // what they lie on in every theme, also when the theme changes while the program runs.
    void linksReadable_data()
    {
        QTest::addColumn<QString>("theme");
        for (const ProgramTheme &t : ProgramThemes())
            QTest::newRow(qPrintable(t.name)) << t.name;
    }
    void linksReadable()
    {
        QFETCH(QString, theme);
        ScriptedDialogs d;
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        Konfigurace.THEME = theme;
        w.SetColor();
        // The shared setting goes back to the first theme before any check can leave the function,
        // so a failing row does not hand its theme name to the next one. The window keeps the
        // colours SetColor has just given it.
        Konfigurace.THEME = ProgramThemes().first().name;
        QVERIFY(x.m->qrDfpFaktury->Locate(S("CisloFaktury"), S("A")));
        auto *prihlaseni = w.findChild<QLabel *>(S("lPrihlaseni"));
        auto *rozepsano = w.findChild<QLabel *>(S("llUcetniPolozky"));
        QVERIFY(prihlaseni && rozepsano);
        const QColor p = barvaOdkazu(prihlaseni), r = barvaOdkazu(rozepsano);
        QVERIFY2(p.isValid(), qPrintable(prihlaseni->text()));
        // The label lies on the menu bar in the theme's window colour.
        const double cp = ContrastRatio(p, QApplication::palette(prihlaseni).color(QPalette::Window));
        const double cr = ContrastRatio(r, w.findChild<QWidget *>(S("apFaktury"))->palette().color(QPalette::Window));
        QVERIFY2(cp >= 4.5, qPrintable(QStringLiteral("sign-on link %1").arg(cp)));
        QVERIFY2(cr >= 4.5, qPrintable(QStringLiteral("split link %1").arg(cr)));
        ApplyTheme(ProgramThemes().first().name);
    }

    void longTextsShowTheirStart_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("control");
        QTest::newRow("supplier (edit)") << S("Dodavatel") << S("DBDodavatel");
        QTest::newRow("subject (history box)") << S("Predmet") << S("DBPredmet");
        QTest::newRow("street (history box)") << S("UliceDodavatele") << S("DBUliceDodavatele");
        QTest::newRow("order number (edit)") << S("CisloObjednavky") << S("DBCisloObjednavky");
    }
    void longTextsShowTheirStart()
    {
        QFETCH(QString, field);
        QFETCH(QString, control);
        ScriptedDialogs d;
        d.answerAlways(Dialogs::Answer::No);
        MainWinFixture x;
        if (!x.start(S("sqlite")))
            QFAIL("start-up failed");
        TFMain &w = *x.w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TDataSet *f = x.m->qrDfpFaktury;
        QVERIFY(f->Locate(S("CisloFaktury"), S("H")));
        const int size = f->FieldByName(field)->Size();
        // "Začátek " is 8 characters long, so a field of size 100 gets 8 + 92 = 100 of them. A
        // size under 40 still builds 40, and left() below cuts them to the field; a size of 0
        // keeps all 40.
        const QString dlouhy = S("Začátek ") + QString(qMax(size, 40) - 8, QLatin1Char('x'));
        f->Edit();
        f->FieldByName(field)->SetAsString(dlouhy.left(size > 0 ? size : dlouhy.size()));
        f->Post();
        // Going to another invoice and back makes the box load the stored value as it does in
        // browsing, instead of keeping what the edit left in it.
        QVERIFY(f->Locate(S("CisloFaktury"), S("A")));
        QVERIFY(f->Locate(S("CisloFaktury"), S("H")));
        auto *c = w.findChild<QWidget *>(control);
        QVERIFY(c);
        QLineEdit *e = qobject_cast<QLineEdit *>(c);
        // A history box is a combo box, so the line edit to be measured is the one inside it.
        if (!e)
            e = qobject_cast<QComboBox *>(c)->lineEdit();
        QVERIFY(e);
        QVERIFY(e->text().startsWith(S("Začátek")));
        // A text that fits would be visible from its start wherever the cursor stood, and the next
        // check would prove nothing.
        QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) > e->width(), "the text fits: nothing to show");
        // QLineEdit scrolls to keep its cursor visible, and setting a text leaves the cursor at
        // the end. Position 0 is what brings the start into view.
        QCOMPARE(e->cursorPosition(), 0);
    }
};

QTEST_MAIN(tst_ProhlizeniPanelu)
#include "tst_ProhlizeniPanelu.moc"
