/*
 * Resyncs a posted row, except while updates are cached.
 */
#include "data/dataset/TADODataSetPK.h"

TADODataSetPK::TADODataSetPK(QObject *parent) : TSqlDataSet(parent)
{
    SetReadBackOnPost(true);
}

void TADODataSetPK::InternalAfterPost(int)
{
    if (!CachedUpdates())
        ResyncPosted();
}
