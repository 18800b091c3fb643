#include <QTest>
class tst_EspisServerList : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(tst_EspisServerList)
#include "tst_EspisServerList.moc"
