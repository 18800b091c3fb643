#include <QTest>
class tst_EspisTransport : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(tst_EspisTransport)
#include "tst_EspisTransport.moc"
