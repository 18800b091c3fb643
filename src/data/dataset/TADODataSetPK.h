#pragma once

#include "data/dataset/TSqlDataSet.h"

// A keyed dataset that re-reads its row through the resync routine after every post, so that
// the columns the server fills show at once.
class TADODataSetPK : public TSqlDataSet
{
    Q_OBJECT
public:
    explicit TADODataSetPK(QObject *parent = nullptr);

protected:
    void InternalAfterPost(int row) override;
};
