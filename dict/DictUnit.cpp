#include "dict/DictUnit.h"
TDict* Dict = nullptr;
TDict::TDict() { setObjectName(QStringLiteral("Dict")); }
