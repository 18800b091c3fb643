#include <QtTest>
class tst_LocalDirectory : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(tst_LocalDirectory)
#include "tst_LocalDirectory.moc"
