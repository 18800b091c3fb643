#pragma once

#include <QStringList>

// Candidate service URLs of eSpis, tried in order.
using TURLArray = QStringList;
