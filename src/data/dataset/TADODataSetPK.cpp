#include "data/dataset/TADODataSetPK.h"

TADODataSetPK::TADODataSetPK(QObject *parent) : TSqlDataSet(parent) {}

void TADODataSetPK::InternalAfterPost(int)
{
    if (!CachedUpdates())
        Resync();
}
