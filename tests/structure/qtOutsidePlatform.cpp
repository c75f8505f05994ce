// Must not compile: Qt belongs to platform/.
#include "views/gridArray.h"

#include <QString>

int probeQtOutside() { return static_cast<int>(QString("x").size()); }
