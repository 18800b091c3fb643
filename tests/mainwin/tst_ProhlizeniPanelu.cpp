// A browsed invoice with long texts: every box shows the start of its text, not its end.
#include "MainWinFixture.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

} // namespace

class tst_ProhlizeniPanelu : public QObject
{
    Q_OBJECT

private slots:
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
        const QString dlouhy = S("Začátek ") + QString(qMax(size, 40) - 8, QLatin1Char('x'));
        f->Edit();
        f->FieldByName(field)->SetAsString(dlouhy.left(size > 0 ? size : dlouhy.size()));
        f->Post();
        QVERIFY(f->Locate(S("CisloFaktury"), S("A")));
        QVERIFY(f->Locate(S("CisloFaktury"), S("H")));
        auto *c = w.findChild<QWidget *>(control);
        QVERIFY(c);
        QLineEdit *e = qobject_cast<QLineEdit *>(c);
        if (!e)
            e = qobject_cast<QComboBox *>(c)->lineEdit();
        QVERIFY(e);
        QVERIFY(e->text().startsWith(S("Začátek")));
        QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) > e->width(), "the text fits: nothing to show");
        QCOMPARE(e->cursorPosition(), 0);
    }
};

QTEST_MAIN(tst_ProhlizeniPanelu)
#include "tst_ProhlizeniPanelu.moc"
