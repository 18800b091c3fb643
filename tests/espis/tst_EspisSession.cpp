#include <QTest>
class tst_EspisSession : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(tst_EspisSession)
#include "tst_EspisSession.moc"
