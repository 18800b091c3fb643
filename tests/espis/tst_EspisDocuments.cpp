#include <QTest>
class tst_EspisDocuments : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(tst_EspisDocuments)
#include "tst_EspisDocuments.moc"
